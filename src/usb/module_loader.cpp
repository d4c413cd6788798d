/*
 * Thin wrappers over dlopen, dlclose, dlsym and dlinfo that keep a library in a caller-owned slot
 * and report failure through a reason string or a sticky flag.
 */
#include "usb/module_loader.h"

#include <dlfcn.h>
#include <link.h>

namespace zelbus {

bool LoadLibraryOnce(LibraryHandle& slot, const std::string& fileName, std::string& reason) {
  if (slot) return true;
  // RTLD_NOW resolves every reference during the load, so an unresolved name fails here rather
  // than at first call.
  slot = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (slot) return true;
  const char* text = dlerror();
  reason = text ? text : "";
  return false;
}

void ReleaseLibrary(LibraryHandle& slot) {
  if (slot) dlclose(slot);
  slot = nullptr;
}

void* LookupSymbol(LibraryHandle library, const char* name, bool& ok) {
  void* address = library ? dlsym(library, name) : nullptr;
  if (!address) ok = false;
  return address;
}

std::string LoadedFile(LibraryHandle library) {
  link_map* map = nullptr;
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

}  // namespace zelbus
