/*
 * Converts between the raw words of the box's spies and what the box page shows: MAC, IP and
 * version texts, texts stored two bytes per word, protocol bit flags, NMEA times, SD-card usage
 * and the confirmations of box commands. Each combo box is a Choice built from an item list, a
 * function from a raw value to an item index (nullopt when the value has none), its inverse from
 * item to raw value, and a hint function. The text writers also check the SSID and key lengths,
 * and ParseDuration turns typed minutes into a clamped word.
 */
#include "box/box_parameters.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

#include "formula/conversion.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus::box {

namespace {

// High byte first: 0x1A2B gives "1A.2B".
std::string hexWord(std::int32_t word) {
  const auto value = static_cast<std::uint32_t>(word);
  return fmt::format("{:02X}.{:02X}", (value >> 8) & 0xFF, value & 0xFF);
}

std::string macWord(std::int32_t word, bool last) {
  // The dots join the three words into "AA.BB.CC.DD.EE.FF"; only the last word has none after it.
  const std::string text = word == 0 ? std::string("??.??") : hexWord(word);
  return last ? text : text + ".";
}

std::string_view noHint(std::int32_t) {
  return {};
}

// Item = value within the items.
template <std::size_t Count>
std::optional<int> directItem(std::int32_t value) {
  // For DHCP's five items, raw 0 to 4 are items 0 to 4 and raw 5 has no item.
  if (value < 0 || value >= static_cast<std::int32_t>(Count)) return std::nullopt;
  return value;
}
std::int32_t directValue(int item) {
  return item;
}

constexpr const char* kDhcpItems[] = {"DHCP off", "DHCP on", "IP automatic", "DHCP cache mode",
                                      "DHCP serveur"};
constexpr const char* kJoinItems[] = {"Manual", "SSID", "Key", "Soft AP"};
constexpr const char* kAuthItems[] = {"Open",          "WEP-128",  "WPA1",
                                      "WPA1+WPA2-PSK", "WPA2-PSK", "WEP-64"};
constexpr const char* kChannelItems[] = {"Auto", "1", "2", "3",  "4",  "5",  "6",
                                         "7",    "8", "9", "10", "11", "12", "13"};
constexpr const char* kBaudItems[] = {"4800", "9600", "19200", "38400", "57600"};
constexpr const char* kSourceItems[] = {"Bus Zelbus", "NMEA Out", "NMEA In", "WiFi", "USB"};
constexpr const char* kFormatItems[] = {"OFF", "NMEA", "NMEA (TimeStamp)", "ZELBUS (Binary)"};
constexpr const char* kProtocolNames[] = {" UDP", " TCP serveur et client", " Mode secure",
                                          " TCP client", " HTTP client"};

std::string_view dhcpHint(std::int32_t value) {
  switch (value) {
    case 0: return "Turns DHCP off. The ozm WiFi Box uses its stored static IP address.";
    case 1:
      return "Turns DHCP on. The ozm WiFi Box attempts to obtain an IP address and gateway "
             "from the access point.";
    case 2:
      return "Enables automatic IP, which is generally used on networks that do not have a "
             "DHCP server.";
    case 3:
      return "Turns on DHCP cache mode. The ozm WiFi Box uses a previously set IP address if "
             "the lease is not expired (or the lease survives reboot).";
    case 4: return "Enables DHCP server in Soft AP mode.";
    default: return {};
  }
}

// Raw 0 to 2 are items 0 to 2 and raw 7 is item 3, "Soft AP"; joinValue maps item 3 back to 7.
std::optional<int> joinItem(std::int32_t value) {
  if (value >= 0 && value <= 2) return value;
  if (value == 7) return 3;
  return std::nullopt;
}
std::int32_t joinValue(int item) {
  return item == 3 ? 7 : item;
}
std::string_view joinHint(std::int32_t value) {
  switch (value) {
    case 0: return "Do not try to associate with a network automatically.";
    case 1:
      return "Try to associate with the access point that matches the stored SSID, pass key, "
             "and channel.\r\nIf the channel is set to AUTO, the ozm WiFi Box will scan for the "
             "access point.";
    case 2:
      return "Associate with ANY access point that has security matching the stored "
             "authentication mode.\r\nThe ozm WiFi Box ignores the stored SSID and searches for "
             "the access point with the strongest signal.";
    case 7:
      return "Create a Soft Access Point network using the stored SSID, IP address, netmask, "
             "channel, etc";
    default: return {};
  }
}

// Raw 0 to 4 are items 0 to 4 and raw 8 is item 5, "WEP-64"; authValue maps it back.
std::optional<int> authItem(std::int32_t value) {
  if (value >= 0 && value <= 4) return value;
  if (value == 8) return 5;
  return std::nullopt;
}
std::int32_t authValue(int item) {
  return item == 5 ? 8 : item;
}
std::string_view authHint(std::int32_t value) {
  switch (value) {
    case 0: return "Open (no security)";
    case 1:
    // Raw 1 and 8 share one hint.
    case 8: return "Open mode only, not Shared mode";
    case 2: return "WPA1-PSK (TKIP only)";
    case 3: return "WPA-PSK mixed mode (some access points, not all are supported)";
    case 4: return "WPA2-PSK (AES only)";
    default: return {};
  }
}

constexpr std::int32_t kBaudBase = 0xCA00;
// Raw 0xCA00 to 0xCA04 are items 0 to 4: 0xCA02 gives "19200".
std::optional<int> baudItem(std::int32_t value) {
  if (value < kBaudBase || value > kBaudBase + 4) return std::nullopt;
  return value - kBaudBase;
}
std::int32_t baudValue(int item) {
  return kBaudBase + item;
}

std::optional<int> sourceItem(std::int32_t value) {
  // The raw value is a bit mask; the item is the index of its highest set bit: 8 gives item 3,
  // "WiFi", and 6 gives item 2. Zero, negative and values of 32 and over have no item.
  if (value <= 0 || value >= 32) return std::nullopt;
  int item = 0;
  while (value >>= 1) ++item;
  return item;
}
std::int32_t sourceValue(int item) {
  // Item 3 gives 1 << 3 = 8.
  return static_cast<std::uint8_t>(1u << item);
}

// Each Choice takes its items, then value to item, item to value, and the hint.
const Choice kDhcp{kDhcpItems, directItem<std::size(kDhcpItems)>, directValue, dhcpHint};
const Choice kJoin{kJoinItems, joinItem, joinValue, joinHint};
const Choice kAuth{kAuthItems, authItem, authValue, authHint};
const Choice kChannel{kChannelItems, directItem<std::size(kChannelItems)>, directValue, noHint};
const Choice kBaud{kBaudItems, baudItem, baudValue, noHint};
const Choice kSource{kSourceItems, sourceItem, sourceValue, noHint};
const Choice kFormat{kFormatItems, directItem<std::size(kFormatItems)>, directValue, noHint};

// Each address has a label and two spies, its high word then its low word.
constexpr IpAddressSpy kIpAddresses[] = {
    {"IP address :", "WiFi_IP_High", "WiFi_IP_Low"},
    {"Backup :", "WiFi_IP_BackUp_High", "WiFi_IP_BackUp_Low"},
    {"Gateway :", "WiFi_IP_GateWay_High", "WiFi_IP_GateWay_Low"},
    {"Host   :", "WiFi_IP_Host_High", "WiFi_IP_Host_Low"},
    {"Netmask :", "WiFi_IP_NetMask_High", "WiFi_IP_NetMask_Low"},
    {"Broadcast :", "WiFi_IP_Broadcast_High", "WiFi_IP_Broadcast_Low"},
};

// Each port has a label, its spy and a description.
constexpr PortSpy kPorts[] = {
    {"Local port :", "WiFi_IP_Local_Port", "Port de réception UDP"},
    {"Remote port :", "WiFi_IP_Remote_Port", "Port d'émission UDP"},
    {"Broadcast port :", "WiFi_IP_Broadcast_Port", "Port de broadcast UDP"},
};

// Each instance has its spy, a label and a number.
constexpr InstanceSpy kInstances[] = {
    {"N2K_Device_Instance", "Device instance", 7},
    {"N2K_System_Instance", "System instance", 15},
    {"N2K_Source_Address", "Source address", 252},
};

}  // namespace

std::string MacAddressText(std::int32_t low, std::int32_t medium, std::int32_t high) {
  // The low word comes first in the text, the high word last.
  return "Adresse MAC : " + macWord(low, false) + macWord(medium, false) + macWord(high, true);
}

std::string VersionText(std::int32_t box, std::int32_t wifiHigh, std::int32_t wifiLow) {
  const std::string boxVersion =
      box == 0 ? std::string("x.x") : fmt::format("{}.{}", box / 10, box % 10);
  return fmt::format("Version Box V{}      Version WiFi  V{}.{}", boxVersion, wifiHigh, wifiLow);
}

std::string_view TextPrefix(BoxText text) {
  switch (text) {
    case BoxText::kDeviceId: return "WiFi_DeviceID_";
    case BoxText::kSsid: return "WiFi_SSID_";
    case BoxText::kWpaKey: return "WiFi_WPA_";
  }
  // Reached only for a value outside the enumerators.
  return {};
}

int TextWordCount(BoxText text) {
  // The SSID spans 16 words (32 bytes), the device ID and the key 32 words.
  return text == BoxText::kSsid ? 16 : 32;
}

std::string TextSpyName(BoxText text, int n) {
  return fmt::format("{}{}", TextPrefix(text), n);
}

// Each word gives its low byte, then its high byte. A -1 word adds no byte but still counts in
// wordsRead; a zero word ends the loop. The text stops at the first NUL: words 0x6261, 0x0063 and
// 0 give "abc".
TextReading ReadText(const std::function<std::int32_t(int n)>& word, int count) {
  TextReading reading;
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    const std::int32_t value = word(n);
    ++reading.wordsRead;
    if (value != -1) {
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>((value >> 8) & 0xFF);
    }
    if (value == 0) break;
  }
  reading.text = bytes.substr(0, bytes.find('\0'));
  return reading;
}

const char* SsidLengthWarning() {
  return ZT("Vous devez saisir un SSID compris entre 4 et 31 caractères.");
}

const char* KeyLengthWarning() {
  return ZT("Vous devez saisir une clé comprise entre 8 et 63 caractères.");
}

// Throws before building any word when an SSID is not 4 to 31 bytes or a key not 8 to 63; the
// device ID is not checked. Words are numbered from 1, two bytes each, low byte first. An odd
// length ends with a word holding the last byte and a zero high byte; an even length gets an extra
// zero word: "abcd" gives words 1 and 2, then word 3 = 0.
std::vector<WordWrite> TextWords(BoxText text, std::string_view text1252) {
  const std::size_t length = text1252.size();
  if (text == BoxText::kSsid && (length < 4 || length > 31))
    throw BoxInputError(SsidLengthWarning());
  if (text == BoxText::kWpaKey && (length < 8 || length > 63))
    throw BoxInputError(KeyLengthWarning());
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text1252[i]); };
  std::vector<WordWrite> words;
  for (std::size_t i = 1; i <= length / 2; ++i)
    words.push_back(
        {static_cast<int>(i), static_cast<std::uint16_t>(byte(2 * i - 2) + byte(2 * i - 1) * 256)});
  if (length % 2 == 1)
    words.push_back({static_cast<int>((length + 1) / 2), byte(length - 1)});
  else
    words.push_back({static_cast<int>(length / 2 + 1), 0});
  return words;
}

std::string IpAddressText(std::int32_t high, std::int32_t low) {
  const auto h = static_cast<std::uint32_t>(high);
  const auto l = static_cast<std::uint32_t>(low);
  return fmt::format("{}.{}.{}.{}", h & 0xFF, (h >> 8) & 0xFF, l & 0xFF, (l >> 8) & 0xFF);
}

std::span<const IpAddressSpy> IpAddressSpies() {
  return kIpAddresses;
}

std::span<const PortSpy> PortSpies() {
  return kPorts;
}

std::span<const char* const> ProtocolNames() {
  return kProtocolNames;
}

std::array<bool, kProtocolCount> ProtocolFlags(std::int32_t value) {
  std::array<bool, kProtocolCount> flags{};
  // ProtocolValue below rebuilds the word from these flags with the same bit order.
  for (std::size_t bit = 0; bit < kProtocolCount; ++bit) flags[bit] = (value >> bit) & 1;
  return flags;
}

std::int32_t ProtocolValue(const std::array<bool, kProtocolCount>& flags) {
  std::int32_t value = 0;
  for (std::size_t bit = 0; bit < kProtocolCount; ++bit)
    if (flags[bit]) value |= 1 << bit;
  return value;
}

bool RadioOn(std::int32_t status) {
  // Bit 0 clear means the radio is on.
  return (status & 1) == 0;
}

std::string_view PowerCaption(bool on) {
  return on ? "Power On" : "Power Off";
}

const Choice& DhcpChoice() {
  return kDhcp;
}
const Choice& JoinChoice() {
  return kJoin;
}
const Choice& AuthChoice() {
  return kAuth;
}
const Choice& ChannelChoice() {
  return kChannel;
}
const Choice& BaudChoice() {
  return kBaud;
}
const Choice& SourceChoice() {
  return kSource;
}
const Choice& FormatChoice() {
  return kFormat;
}

std::string FrequencyText(std::optional<int> channelItem) {
  if (!channelItem) return "-.--- GHz";
  // Five MHz per channel from 2.407 GHz: item 1 gives "2.412 GHz", item 13 "2.472 GHz".
  return fmt::format("{:.3f} GHz", 2.407 + 0.005 * *channelItem);
}

double NmeaRefreshSeconds(std::int32_t value) {
  // Units of 2.2 seconds for raw 1 to 30; anything else gives 0.
  return value >= 1 && value <= 30 ? value * 2.2 : 0;
}

double NmeaReloadSeconds(std::int32_t value) {
  // Quarter seconds for raw 1 to 240, so 240 gives 60; anything else gives 0.
  return value >= 1 && value <= 240 ? value / 4.0 : 0;
}

// Zeros after the point and then a bare point are trimmed: 27.5 gives "27.5", 60 gives "60".
std::string SecondsText(double seconds) {
  // 10 × 2.2 reads 22 rather than 22.000000000000004.
  std::string text = fmt::format("{:.6f}", seconds);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text;
}

std::string ScaledSize(double bytes) {
  constexpr double kGiga = 1024.0 * 1024 * 1024;
  constexpr double kMega = 1024.0 * 1024;
  // The thresholds are strict: exactly 1024 bytes prints "1024.00 B". The width is 7 with two
  // decimals.
  if (bytes > kGiga) return fmt::format("{:7.2f} GB", bytes / kGiga);
  if (bytes > kMega) return fmt::format("{:7.2f} MB", bytes / kMega);
  if (bytes > 1024) return fmt::format("{:7.2f} KB", bytes / 1024);
  return fmt::format("{:7.2f} B", bytes);
}

SdCardUsage SdCardUsageOf(std::int32_t totalClusters, std::int32_t freeClusters,
                          std::int32_t sectorsPerCluster, std::int32_t bytesPerSector) {
  SdCardUsage usage{kMemorySizeEmpty, kMemoryUsedEmpty, std::nullopt};
  // An unreadable word would make a size out of -1s (255 B for four of them): none is shown.
  for (const std::int32_t value : {totalClusters, freeClusters, sectorsPerCluster, bytesPerSector})
    if (value == -1) return usage;
  // Only the low byte of the sectors-per-cluster word counts.
  const double sectors = sectorsPerCluster & 0xFF;
  // 8 sectors × 1000 clusters × 512 bytes = 4096000 bytes, shown as "   3.91 MB".
  const double total = sectors * totalClusters * bytesPerSector;
  const double used =
      (static_cast<double>(totalClusters) - freeClusters) * sectors * bytesPerSector;
  // A zero or negative total keeps the placeholders; the usage line also needs some used space.
  if (total > 0) usage.size = "Memory size : " + ScaledSize(total);
  if (total > 0 && used > 0) {
    const double percent = used * 100 / total;
    // The progress bar gets the rounded percent, the text two decimals: 750 of 1000 clusters used
    // gives 75 and "75.00%".
    usage.progress = static_cast<int>(std::lround(percent));
    usage.used = fmt::format("Memory used : {} ({:.2f}%)", ScaledSize(used), percent);
  }
  return usage;
}

std::int32_t ClampDuration(std::int64_t minutes) {
  // Above kMaxDuration gives kMaxDuration; zero or less gives 1.
  if (minutes > kMaxDuration) return kMaxDuration;
  if (minutes <= 0) return 1;
  return static_cast<std::int32_t>(minutes);
}

// Outer spaces and one leading '+' are dropped; the rest must parse wholly as a decimal int32, or
// ConversionError quotes the typed text. " +30 " gives 30, "12a" and "" throw, and "-5" parses and
// is clamped to 1.
std::int32_t ParseDuration(std::string_view text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  // std::from_chars accepts a leading '-' but not a '+'.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw ConversionError(formatText(ConversionError::kNotInteger, {std::string(text)}));
  return ClampDuration(value);
}

std::string PgnUseText(std::int32_t used, std::int32_t total) {
  // The label, then used/total, e.g. 12/50.
  return fmt::format("{}{}/{}", kPgnUseEmpty, used, total);
}

std::string N2kDatabaseVersionText(std::int32_t value) {
  if (value == 0) return std::string(kN2kDatabaseVersionEmpty) + "Vx.x";
  // Thousands before the point, the remainder after it: 1203 gives "V1.203".
  return fmt::format("{}V{}.{}", kN2kDatabaseVersionEmpty, value / 1000, value % 1000);
}

std::span<const InstanceSpy> InstanceSpies() {
  return kInstances;
}

std::optional<std::string> CommandConfirmation(BoxCommand command) {
  // The line break stays out of the texts, whose French is their key in the translation files.
  const auto question = [](const char* warning, const char* choice) {
    // The CRLF joins the warning and the choice into one message.
    return fmt::format("{}\r\n{}", warning, choice);
  };
  switch (command) {
    case BoxCommand::kFormatSdCard:
      return question(
          ZT("AVERTISSEMENT : le formatage supprimera toutes les données sur la SD-CARD."),
          ZT("Sélectionnez OK pour formater la SD-CARD ou ANNULER pour abandonner."));
    case BoxCommand::kInitNmea:
      return question(ZT("AVERTISSEMENT : L'initialisation NMEA supprimera la configuration "
                         "actuelle de votre périphérique NMEA."),
                      ZT("Sélectionnez OK pour démarrer l'initialisation NMEA ou ANNULER pour "
                         "abandonner."));
    case BoxCommand::kResetWiFi:
      return question(ZT("AVERTISSEMENT : Cette procédure va recharger la configuration par "
                         "défaut dans le périphérique WiFi."),
                      ZT("Sélectionnez OK pour démarrer l'initialisation ou ANNULER pour "
                         "abandonner."));
    // Switching the WiFi asks for no confirmation, so the result is nullopt.
    case BoxCommand::kSwitchWiFi: break;
  }
  return std::nullopt;
}

}  // namespace zelbus::box
