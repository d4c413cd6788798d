#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The named parameters of the WiFi/NMEA/logger box (ID 55) and the NMEA2000 gateway (ID 71):
// how each value read from the box becomes what the page shows, and how what the user chooses
// becomes the values written. Values come as ReadNamedSpy gives them: the raw
// value, or -1 when the spy is missing or could not be read. Texts of the box (SSID, keys,
// device identifier) are Windows-1252 bytes; every other text is UTF-8.
namespace zelbus::box {

inline constexpr int kWiFiBoxId = 55;
inline constexpr int kGatewayId = 71;

// A value the user typed that the page refuses, with the warning it shows.
class BoxInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// --- Identification ---

// "Adresse MAC : " and the words LOW, MEDIUM, HIGH, each as its high byte then its low byte
// in upper-case hexadecimal: "00.1E.C0.4A.7B.2F". A word of 0 shows "??.??".
std::string MacAddressText(std::int32_t low, std::int32_t medium, std::int32_t high);
inline constexpr const char* kMacAddressEmpty = "Adresse MAC :   .  .  .  .  .  ";
// "Version Box V1.2      Version WiFi  V2.31" ("x.x" for a box version 0).
std::string VersionText(std::int32_t box, std::int32_t wifiHigh, std::int32_t wifiLow);
inline constexpr const char* kVersionEmpty = "Version Box V      Version WiFi  V";
inline constexpr const char* kDeviceIdLabel = "Device Id : ";

// The texts kept in the box two characters per word, low byte first, ended by a zero word.
enum class BoxText { kDeviceId, kSsid, kWpaKey };
// "WiFi_DeviceID_", "WiFi_SSID_", "WiFi_WPA_".
std::string_view TextPrefix(BoxText text);
// How many words: 32, 16, 32.
int TextWordCount(BoxText text);
// The spy name of word n (1-based): "WiFi_SSID_3".
std::string TextSpyName(BoxText text, int n);

// Reads a text: word n = 1 up to `count`; a word of -1 is skipped, the others give their low
// then their high byte, and the reading stops after a word of 0. A zero byte ends the text.
struct TextReading {
  std::string text;
  int wordsRead = 0;
};
TextReading ReadText(const std::function<std::int32_t(int n)>& word, int count);

// The words that writing a text sets: (n, value) for n = 1, 2, …: characters 2n−1 and 2n
// (low byte first), an odd text's last character alone, or a 0 after an even text. The SSID
// must have 4 to 31 characters and the key 8 to 63, else BoxInputError with the warning.
struct WordWrite {
  int n;
  std::uint16_t value;
  bool operator==(const WordWrite&) const = default;
};
std::vector<WordWrite> TextWords(BoxText text, std::string_view text1252);
const char* SsidLengthWarning();
const char* KeyLengthWarning();
// The key edit takes as many characters as the check allows: a WPA passphrase has up to 63,
// which the box's 32 words hold with the last character's zero high byte ending the text.
inline constexpr std::size_t kWpaEditLimit = 63;

// --- Network ---

// An IP address of two words: High low byte, High high byte, Low low byte, Low high byte.
std::string IpAddressText(std::int32_t high, std::int32_t low);
inline constexpr const char* kIpAddressEmpty = "   .   .   .   ";
struct IpAddressSpy {
  const char* label;
  const char* high;
  const char* low;
};
std::span<const IpAddressSpy> IpAddressSpies();

// --- Ports and protocols ---

struct PortSpy {
  const char* label;
  const char* spy;
  const char* hint;
};
std::span<const PortSpy> PortSpies();

// "WiFi_PROTOCOL": bits 0 to 4.
inline constexpr std::size_t kProtocolCount = 5;
std::span<const char* const> ProtocolNames();
std::array<bool, kProtocolCount> ProtocolFlags(std::int32_t value);
std::int32_t ProtocolValue(const std::array<bool, kProtocolCount>& flags);

// --- WiFi radio ---

// "Status_WiFi": bit 0 clear, the radio is on.
bool RadioOn(std::int32_t status);
std::string_view PowerCaption(bool on);  // "Power On", "Power Off"
inline constexpr const char* kPowerCaptionEmpty = "Power";

// Combo boxes: their items, the item a value selects (none for any other value) and the
// value an item writes, and the hint of a value (empty for any other value).
struct Choice {
  std::span<const char* const> items;
  std::optional<int> (*item)(std::int32_t value);
  std::int32_t (*value)(int item);
  std::string_view (*hint)(std::int32_t value);
};
const Choice& DhcpChoice();     // "WiFi_DHCP": item = value, 0..4
const Choice& JoinChoice();     // "WiFi_JOIN": 0, 1, 2, and 7 as the fourth item
const Choice& AuthChoice();     // "WiFi_AUTH": 0..4, and 8 as the sixth item
const Choice& ChannelChoice();  // "WiFi_CHANNEL": "Auto", 1 to 13
const Choice& BaudChoice();     // "Baudrate NMEA OUT": 0xCA00 + item
const Choice& SourceChoice();   // "SDCARD_SOURCE_LOGGER": the highest bit below 32
const Choice& FormatChoice();   // "SDCARD_FORMAT_LOGGER": item = value, 0..3

// "%.3f GHz" = 2.407 + 0.005 × the channel, "-.--- GHz" when nothing is selected.
std::string FrequencyText(std::optional<int> channelItem);

// --- NMEA ---

// "NMEA_TpRefresh": × 2.2 seconds when 1..30, else 0.
double NmeaRefreshSeconds(std::int32_t value);
// "NMEA_LowReload", "NMEA_FastReload": ÷ 4 seconds when 1..240, else 0.
double NmeaReloadSeconds(std::int32_t value);
// A number of seconds as the page shows it: "22", "5.5".
std::string SecondsText(double seconds);

// --- Data logger ---

struct SdCardUsage {
  std::string size;             // "Memory size :    3.81 GB" or "Memory size : ----"
  std::string used;             // "Memory used :    3.62 GB (95.00%)" or "Memory used : ----"
  std::optional<int> progress;  // 0..100 of the progress bar, when used is shown
};
// From the named reads: total clusters (32-bit), free clusters, sectors per cluster (low
// byte), bytes per sector. Real arithmetic; a point as the decimal separator. A value that
// could not be read (-1) leaves both texts at "----".
SdCardUsage SdCardUsageOf(std::int32_t totalClusters, std::int32_t freeClusters,
                          std::int32_t sectorsPerCluster, std::int32_t bytesPerSector);
inline constexpr const char* kMemorySizeEmpty = "Memory size : ----";
inline constexpr const char* kMemoryUsedEmpty = "Memory used : ----";
// "%7.2f" of a size with its unit: GB above 2^30, MB above 2^20, KB above 1024, else B.
std::string ScaledSize(double bytes);

// "SDCARD_FILE_DURATION": minutes, 1 to 1440; a text that is not an integer raises
// ConversionError ("'%s' n'est pas une valeur entière correcte").
inline constexpr std::int32_t kMaxDuration = 1440;
std::int32_t ClampDuration(std::int64_t minutes);
std::int32_t ParseDuration(std::string_view text);

// --- NMEA2000 ---

// "TX PGN use :   12/40".
std::string PgnUseText(std::int32_t used, std::int32_t total);
inline constexpr const char* kPgnUseEmpty = "TX PGN use :   ";
// "Database version :  V2.100", or "Vx.x" for 0.
std::string N2kDatabaseVersionText(std::int32_t value);
inline constexpr const char* kN2kDatabaseVersionEmpty = "Database version :  ";
struct InstanceSpy {
  const char* spy;
  const char* hint;
  int max;
};
// "N2K_Device_Instance" 0..7, "N2K_System_Instance" 0..15, "N2K_Source_Address" 0..252.
std::span<const InstanceSpy> InstanceSpies();

// --- Commands ---

// The spy that simulates the box's init key, and what a value written into it does.
inline constexpr const char* kInitKeySpy = "SIMUL_TOUCHE_INIT";
enum class BoxCommand : std::int32_t {
  kFormatSdCard = 2400,
  kInitNmea = 300,
  kResetWiFi = 900,
  kSwitchWiFi = 2700,
};
// The question asked before the command (CR LF between its lines); none for kSwitchWiFi.
std::optional<std::string> CommandConfirmation(BoxCommand command);

}  // namespace zelbus::box
