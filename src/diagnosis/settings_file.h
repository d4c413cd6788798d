#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelbus {

// One zone of a settings file: where it lies in the instrument's memory and the value it held.
// Texts are UTF-8.
struct SettingsZone {
  std::uint16_t address = 0;
  // In 16-bit words: 1 or 2.
  std::int32_t length = 1;
  std::string name;
  std::uint32_t raw = 0;
  // The displayed value when it was saved.
  std::string value;

  bool operator==(const SettingsZone&) const = default;
};

// The settings of one instrument, as saved from it to be put back on it or on the instrument
// that replaces it. Texts are UTF-8.
struct InstrumentSettings {
  std::int32_t id = 0;
  // The firmware version, in tenths: 18 is 1.8.
  std::int32_t version = 0;
  std::string name;
  // When they were read: UTC, "2024-07-09T12:00:00Z".
  std::string date;
  std::vector<SettingsZone> zones;

  bool operator==(const InstrumentSettings&) const = default;
};

// A settings file that cannot be read or does not hold settings: the message names the file
// and, for a damaged one, the field at fault ("zones[2].raw : valeur hors de 0..65535").
class SettingsFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What marks the file as settings, and the version of its layout.
inline constexpr std::string_view kSettingsFormat = "maintix-instrument-settings";
inline constexpr std::int32_t kSettingsVersion = 1;
// The largest file read: the largest instrument's settings fit many times over.
inline constexpr std::size_t kLargestSettingsFile = 1 << 20;

// The settings as JSON: {"format", "version", "instrument": {"id", "version", "name"}, "date",
// "zones": [{"address", "length", "name", "raw", "value"}…]}.
std::string SettingsToJson(const InstrumentSettings& settings);

// Reads what SettingsToJson writes. Every field is required, and no other is allowed; a zone's
// raw value must fit its length, and no two zones may share a word. SettingsFileError
// "field : what" otherwise.
InstrumentSettings SettingsFromJson(std::string_view json);

// The file: replaced whole or not at all; read only up to kLargestSettingsFile bytes. Both raise
// SettingsFileError naming the file.
void SaveSettingsFile(const std::string& path, const InstrumentSettings& settings);
InstrumentSettings LoadSettingsFile(const std::string& path);

}  // namespace zelbus
