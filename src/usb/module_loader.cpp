#include "usb/module_loader.h"

#include <dlfcn.h>

namespace zelbus {

bool LoadLibraryOnce(LibraryHandle& slot, const std::string& fileName) {
  if (!slot) slot = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  return slot != nullptr;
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

}  // namespace zelbus
