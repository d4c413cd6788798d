/*
 * Turns stored text values into ApplicationSettings and back, and checks whether a saved port is
 * still offered. readUserSettings hands each name to the caller's reader and parses the text
 * through the helpers below. Those helpers touch a field only when the text is present and valid,
 * so the struct's defaults stand for the rest. userSettingsToWrite produces texts those helpers
 * read back: flags as 1/0, numbers in decimal. matchPort and savedPortStillThere compare a saved
 * port with the ports listed now.
 */
#include "session/app_settings.h"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <string_view>

namespace zelbus::session {

namespace {

std::optional<long long> wholeNumber(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no leading spaces or plus sign and reports overflow as an error; with the end
  // check, "12x", "" and " 5" all give nothing.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A stored boolean: 0/1 as written, or the words a hand-edited file may hold.
std::optional<bool> boolean(const std::string& text) {
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

template <typename Number>
void readNumber(const SettingsReader& read, const char* name, Number& target, long long low,
                long long high) {
  const auto text = read(name);
  if (!text) return;
  const auto value = wholeNumber(*text);
  // The range is checked on the long long before the cast, so a value such as 300 never wraps into
  // a uint8_t field; it is refused and the field keeps its value.
  if (value && *value >= low && *value <= high) target = static_cast<Number>(*value);
}

void readBoolean(const SettingsReader& read, const char* name, bool& target) {
  if (const auto text = read(name))
    if (const auto value = boolean(*text)) target = *value;
}

void readText(const SettingsReader& read, const char* name, std::string& target) {
  if (const auto text = read(name)) target = *text;
}

}  // namespace

std::string ApplicationSettings::channelPrefix(int channel) const {
  return decimalChannelDisplay ? fmt::format("({:03d}) ", channel)
                               : fmt::format("({:02x}h) ", channel);
}

void readUserSettings(ApplicationSettings& settings, const SettingsReader& read,
                      bool* formatLogAbsent) {
  readText(read, "BoatName", settings.boatName);
  readNumber(read, "BoatSpeedUnit", settings.boatSpeedUnit, 0, 1);
  readNumber(read, "DepthUnit", settings.depthUnit, 0, 1);
  readNumber(read, "WindSpeedUnit", settings.windSpeedUnit, 0, 1);
  readNumber(read, "TempUnit", settings.tempUnit, 0, 1);
  readBoolean(read, "UseNetworkUnits", settings.useNetworkUnits);
  readBoolean(read, "ManageLinkFailure", settings.manageLinkFailure);
  readNumber(read, "PCAffVersion", settings.pcAffVersion, 0, ApplicationSettings::kMaxPcAffVersion);
  // Read as a 0/1 number through an int seeded with the current value, so "true" is refused here,
  // unlike the flags read by readBoolean.
  int decimal = settings.decimalChannelDisplay;
  readNumber(read, "DecimalChannelDisplay", decimal, 0, 1);
  settings.decimalChannelDisplay = decimal == 1;
  readBoolean(read, "DisplayLastValue", settings.displayLastValue);
  if (const auto text = read("LCID")) {
    const auto value = wholeNumber(*text);
    // An unparsable text gives nullopt, which equals neither constant, so only 1036 and 1033
    // replace the default.
    if (value == ApplicationSettings::kFrench || value == ApplicationSettings::kEnglish)
      settings.lcid = static_cast<std::int32_t>(*value);
  }
  readBoolean(read, "FTPUpdateAuto", settings.ftpUpdateAuto);
  readText(read, "LoginFTP", settings.loginFtp);
  readText(read, "HostFTP", settings.hostFtp);
  readText(read, "DirectoryFTP", settings.directoryFtp);
  // Presence is taken before the read: a FormatLog present with a bad value counts as present and
  // keeps the default.
  const bool absent = !read("FormatLog");
  readNumber(read, "FormatLog", settings.formatLog, 0, 1);
  if (formatLogAbsent) *formatLogAbsent = absent;
}

std::vector<std::pair<std::string, std::string>> userSettingsToWrite(
    const ApplicationSettings& settings) {
  const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  return {
      {"BoatName", settings.boatName},
      {"UseNetworkUnits", flag(settings.useNetworkUnits)},
      {"ManageLinkFailure", flag(settings.manageLinkFailure)},
      {"FTPUpdateAuto", flag(settings.ftpUpdateAuto)},
      {"BoatSpeedUnit", std::to_string(settings.boatSpeedUnit)},
      {"DepthUnit", std::to_string(settings.depthUnit)},
      {"WindSpeedUnit", std::to_string(settings.windSpeedUnit)},
      {"TempUnit", std::to_string(settings.tempUnit)},
      {"PCAffVersion", std::to_string(settings.pcAffVersion)},
      {"DecimalChannelDisplay", flag(settings.decimalChannelDisplay)},
      {"DisplayLastValue", flag(settings.displayLastValue)},
      {"LoginFTP", settings.loginFtp},
      {"HostFTP", settings.hostFtp},
      {"DirectoryFTP", settings.directoryFtp},
  };
}

std::optional<std::size_t> matchPort(const std::vector<std::string>& items,
                                     const std::string& port) {
  // An empty port would be found inside every item by the second loop.
  if (port.empty()) return std::nullopt;
  // Exact matches win over earlier partial ones: with items "COM10" and "COM1" and port "COM1",
  // index 1 is chosen, not 0.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == port) return i;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].find(port) != std::string::npos) return i;
  return std::nullopt;
}

std::optional<std::string> savedPortStillThere(const std::optional<std::string>& saved,
                                               const std::vector<std::string>& available) {
  if (!saved) return std::nullopt;
  // A boat file or a snapshot played as a network stays while its file does.
  for (const std::string_view prefix : {"sim:", "play:"})
    if (saved->starts_with(prefix) && saved->size() > prefix.size()) {
      std::error_code error;
      // The error_code overload does not throw; a missing or unreadable file gives nothing without
      // trying the port list.
      if (std::filesystem::is_regular_file(saved->substr(prefix.size()), error)) return saved;
      return std::nullopt;
    }
  if (!matchPort(available, *saved)) return std::nullopt;
  return saved;
}

}  // namespace zelbus::session
