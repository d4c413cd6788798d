/*
 * Binds a D2XX library file at run time and resolves every name in kD2xxNames into entries_, so
 * that ZELBUS_D2XX calls reach the library only while it is bound. The file comes from
 * setD2xxLibrary, else the environment, else a default name. A failed binding leaves the object
 * unbound, with LoadError() saying why. DeviceList and ListBoxes enumerate devices through the
 * bound entries. ListBoxes binds only for its own duration if nothing was bound before.
 */
#include "usb/ftdi_object.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "platform/texts.h"

namespace zelbus {

std::string FTStatusText(FT_STATUS status) {
  static constexpr const char* kTexts[] = {
      "Ok",
      "Invalid handle",
      "Device not found",
      "Device not opened",
      "IO error",
      "Insufficient resources",
      "Invalid parameter",
      "Invalid baud rate",
      "Device not opened for erase",
      "Device not opened for write",
      "Failed to write device",
      "EEPROM read failed",
      "EEPROM write failed",
      "EEPROM erase failed",
      "EEPROM not present",
      "EEPROM not programmed",
      "invalid args",
      "not supported",
      "unknown error",
  };
  // Codes past the end of the table, for example 19 or more, fall back to the last text.
  return status < std::size(kTexts) ? kTexts[status] : "unknown error";
}

namespace {
std::string& chosenLibrary() {
  // A function-local static, so the choice exists before any static TFTDIObject reads it.
  static std::string fileName;
  return fileName;
}
}  // namespace

void setD2xxLibrary(const std::string& fileName) {
  chosenLibrary() = fileName;
}

std::string defaultD2xxLibrary() {
  if (!chosenLibrary().empty()) return chosenLibrary();
  const char* fromEnvironment = std::getenv("MAINTIX_FTD2XX");
  // An empty environment variable counts as unset.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "libzelftd2xx.so";
}

TFTDIObject::TFTDIObject() : FT_DLL_Name(defaultD2xxLibrary()) {}

TFTDIObject::~TFTDIObject() {
  UnbindLibrary();
}

bool TFTDIObject::BindLibrary() {
  loadError_.clear();
  std::string reason;
  if (!LoadLibraryOnce(library_, FT_DLL_Name, reason)) {
    loadError_ = fmt::format(fmt::runtime(ZT("Bibliothèque D2XX « {} » non chargée : {}")),
                             FT_DLL_Name, reason);
    // Releases whatever the failed load left, so bound() reads false.
    UnbindLibrary();
    return false;
  }
  // Every name is looked up, also after one was missing: all or nothing.
  bool ok = true;
  for (std::size_t i = 0; i < kD2xxNames.size(); ++i) {
    // ok is shared by every lookup and stays false once one fails. loadError_ is filled only while
    // empty, so it names the first missing entry.
    entries_[i] = LookupSymbol(library_, std::string(kD2xxNames[i]).c_str(), ok);
    if (!ok && loadError_.empty())
      loadError_ = fmt::format(fmt::runtime(ZT("Bibliothèque D2XX « {} » incomplète : {} absent")),
                               FT_DLL_Name, kD2xxNames[i]);
  }
  // Any missing name unbinds the whole library, clearing every entry.
  if (!ok) UnbindLibrary();
  return ok;
}

std::string TFTDIObject::LibraryFile() const {
  return LoadedFile(library_);
}

std::uint32_t TFTDIObject::LibraryVersion() {
  DWORD version = 0;
  const auto getVersion = ZELBUS_D2XX(FT_GetLibraryVersion);
  // A null entry, meaning unbound, gives 0 instead of a call through a null pointer.
  if (!getVersion || getVersion(&version) != FT_OK) return 0;
  return version;
}

void TFTDIObject::UnbindLibrary() {
  ReleaseLibrary(library_);
  entries_.fill(nullptr);
}

std::vector<TFTDIObject::DeviceInfo> TFTDIObject::DeviceList() {
  std::vector<DeviceInfo> devices;
  DWORD count = 0;
  // Checking bound() first keeps the null entries of an unbound object from being called.
  if (!bound() || ZELBUS_D2XX(FT_CreateDeviceInfoList)(&count) != FT_OK) return devices;
  const auto detail = ZELBUS_D2XX(FT_GetDeviceInfoDetail);
  for (DWORD index = 0; index < count; ++index) {
    DWORD flags = 0, type = 0, id = 0, location = 0;
    char serialNumber[16] = {};
    char description[64] = {};
    FT_HANDLE handle = nullptr;
    // A device whose details cannot be read is skipped, not listed empty.
    if (detail(index, &flags, &type, &id, &location, serialNumber, description, &handle) != FT_OK)
      continue;
    devices.push_back(
        {d2xxText(serialNumber, sizeof serialNumber), d2xxText(description, sizeof description)});
  }
  return devices;
}

std::vector<std::string> TFTDIObject::ListBoxes() {
  // The object's bound state on entry is restored on the way out.
  const bool wasBound = bound();
  if (!wasBound && !BindLibrary()) return {};
  // Descriptions match case-insensitively but with equal length, so "box OZM" matches and "Box ozm
  // 2" does not.
  const auto same = [](const std::string& a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  std::vector<std::string> names;
  for (const auto& device : DeviceList()) {
    if (same(device.description, "Zelbus USB Interface"))
      names.push_back("Interface USB " + device.serialNumber);
    else if (same(device.description, "Box ozm"))
      names.push_back("Box ozm " + device.serialNumber);
  }
  if (!wasBound) UnbindLibrary();
  return names;
}

}  // namespace zelbus
