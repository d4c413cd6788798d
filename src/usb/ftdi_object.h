#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "usb/d2xx.h"
#include "usb/d2xx_names.h"
#include "usb/module_loader.h"

namespace zelbus {

// The text of a D2XX status code; codes the library does not document read "unknown error".
std::string FTStatusText(FT_STATUS status);

// The text of a fixed-size buffer the library filled, cut at its first NUL.
inline std::string d2xxText(const char* buffer, std::size_t size) {
  std::size_t length = 0;
  while (length < size && buffer[length]) ++length;
  return std::string(buffer, length);
}

// The library file the USB layer binds unless told otherwise: the file chosen by the user
// (setD2xxLibrary, the tool's --ftd2xx option), else the MAINTIX_FTD2XX environment variable,
// else our own library on libftdi1. The vendor's library is bound the same way.
std::string defaultD2xxLibrary();
void setD2xxLibrary(const std::string& fileName);

// The binding of a D2XX library: loaded by file name, every name of the interface resolved or
// none. The typed calls below are the ones this system makes.
class TFTDIObject {
 public:
  TFTDIObject();
  virtual ~TFTDIObject();

  TFTDIObject(const TFTDIObject&) = delete;
  TFTDIObject& operator=(const TFTDIObject&) = delete;

  std::string FT_DLL_Name;
  // Names of the driver services a device watcher would follow; stored settings only.
  std::string Service_KEY_FTDIBUS = "FTDIBUS";
  std::string Service_KEY_FTD2XX = "FTD2XX";

  // On failure LoadError() says why.
  bool BindLibrary();
  void UnbindLibrary();
  bool bound() const { return library_ != nullptr; }
  // Why the last binding failed: the library's file name and the loader's reason, or the first
  // name the library lacks; empty after a binding that succeeded.
  const std::string& LoadError() const { return loadError_; }
  // The file the loader bound, with its folder; empty while unbound.
  std::string LibraryFile() const;
  // The library's own version (FT_GetLibraryVersion); 0 while unbound or when it gives none.
  std::uint32_t LibraryVersion();

  struct DeviceInfo {
    std::string serialNumber;
    std::string description;
  };
  // The devices the bound library lists, in its order; empty while unbound.
  std::vector<DeviceInfo> DeviceList();

  // The port names of the attached boxes: "Interface USB <serial>" for a Zelbus USB
  // Interface, "Box ozm <serial>" for a Box ozm; other devices are not listed.
  std::vector<std::string> ListBoxes();

 protected:
  template <typename Function>
  Function entry(std::string_view name) const {
    for (std::size_t i = 0; i < kD2xxNames.size(); ++i)
      if (kD2xxNames[i] == name) return reinterpret_cast<Function>(entries_[i]);
    return nullptr;
  }

 private:
  LibraryHandle library_ = nullptr;
  std::array<void*, kD2xxNames.size()> entries_{};
  std::string loadError_;
};

// The D2XX entry points by name, typed.
#define ZELBUS_D2XX(name) entry<decltype(&::name)>(#name)

}  // namespace zelbus
