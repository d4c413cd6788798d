#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelbus::session {

// The application's persisted settings, each with its default. A front end reads them from its
// settings files through `readUserSettings` and writes back what `userSettingsToWrite` lists;
// a value of the wrong type or out of range keeps its default, without a message.
struct ApplicationSettings {
  std::string boatName;
  std::uint8_t boatSpeedUnit = 0;  // 0 km/h, 1 knots
  std::uint8_t depthUnit = 0;      // 0 feet, 1 metres
  std::uint8_t windSpeedUnit = 0;  // 0 knots, 1 m/s
  std::uint8_t tempUnit = 0;       // 0 °F, 1 °C
  bool useNetworkUnits = false;
  bool manageLinkFailure = false;
  std::uint16_t pcAffVersion = 0;  // 0..32767, announced on channel 73 when the PC is master
  bool decimalChannelDisplay = false;
  bool displayLastValue = false;
  std::int32_t lcid = kFrench;
  bool ftpUpdateAuto = true;
  std::string loginFtp;
  std::string hostFtp;
  std::string directoryFtp;
  int formatLog = 0;  // 0 zipped trace, 1 scrambled trace

  static constexpr std::int32_t kFrench = 1036;
  static constexpr std::int32_t kEnglish = 1033;
  static constexpr std::uint16_t kMaxPcAffVersion = 32767;

  // "(%2.2xh) " or "(%3.3d) " filled with the channel: how every node caption begins.
  std::string channelPrefix(int channel) const;
  // The same rule as a printf format, as the window's texts carry it.
  const char* channelPrefixFormat() const {
    return decimalChannelDisplay ? "(%3.3d) " : "(%2.2xh) ";
  }
  bool operator==(const ApplicationSettings&) const = default;
};

// A stored value by name, or nothing when absent.
using SettingsReader = std::function<std::optional<std::string>(const std::string& name)>;

// Reads the per-user values present, in the table's order. "FormatLog" is read too; when it is
// absent, `formatLogAbsent` tells the caller to write it as 0.
void readUserSettings(ApplicationSettings& settings, const SettingsReader& read,
                      bool* formatLogAbsent = nullptr);

// The per-user values the preferences write, in their order (not "LCID", "FormatLog" nor the
// password, which have writers of their own).
std::vector<std::pair<std::string, std::string>> userSettingsToWrite(
    const ApplicationSettings& settings);

// The port the preferences select in `items` for `port`: the item equal to it, else the first
// that contains it; nothing when neither is found.
std::optional<std::size_t> matchPort(const std::vector<std::string>& items,
                                     const std::string& port);

// The saved port when it still names a port of `available` (exactly, or contained in one of
// them) or, for a boat file or a snapshot, a file that is still there; else nothing, and the
// engine's default stands.
std::optional<std::string> savedPortStillThere(const std::optional<std::string>& saved,
                                               const std::vector<std::string>& available);

}  // namespace zelbus::session
