/*
 * Builds the table of named box settings and the functions behind it. Each BoxSetting pairs a
 * reader, which formats the current value got through NamedSpies, with a planner, which parses a
 * typed value into a SettingChange: old and new text, the spy writes in order, and an optional
 * question. Templates keyed by text kind, table index, ChoiceSpy reference or command create one
 * reader and planner per row of kSettings. A caller finds a row with FindBoxSetting and calls its
 * plan, which throws before anything is written when the value is refused. It then passes the
 * change to ApplySettingChange, which makes the writes.
 */
#include "box/box_settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

#include "box/box_page.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus::box {

namespace {

// The cast to unsigned char keeps isspace defined for bytes above 0x7F, which UTF-8 and
// Windows-1252 texts contain.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Compares byte by byte through tolower. The size test comes first, so std::equal never reads past
// the end of b.
bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// std::from_chars refuses a leading '+', so it is dropped here. The whole trimmed text must be
// consumed: " +42 " gives 42, while "12a", "" and anything outside the 64-bit range give nothing.
std::optional<std::int64_t> integer(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The range is checked on the 64-bit value before narrowing, so "70000" for a port is refused
// instead of wrapping. The warning quotes the text as typed, untrimmed.
std::int32_t number(std::string_view text, std::int64_t min, std::int64_t max) {
  const auto value = integer(text);
  if (!value || *value < min || *value > max)
    throw BoxInputError(fmt::format(
        fmt::runtime(ZT("valeur « {} » : un nombre de {} à {} est attendu")), text, min, max));
  return static_cast<std::int32_t>(*value);
}

// Joins the captions with ", " for the warning of a refused combo value.
std::string itemsText(const Choice& choice) {
  std::string text;
  for (const char* item : choice.items) text += (text.empty() ? "" : ", ") + std::string(item);
  return text;
}

// --- box texts ---

template <BoxText Text>
std::string textCurrent(NamedSpies& spies) {
  // Reads the words through ReadBoxText and converts the Windows-1252 bytes to UTF-8 for display.
  return text1252::toUtf8(ReadBoxText(spies, Text).text);
}

// TextWords does the length check and throws BoxInputError before the current text is even read.
// newText is rebuilt from the converted bytes rather than the typed value, so it matches what is
// stored.
template <BoxText Text>
SettingChange textPlan(NamedSpies& spies, std::string_view value) {
  const std::string bytes = text1252::fromUtf8(value);
  SettingChange change;
  // Word n goes to its numbered spy, e.g. n = 3 of the SSID writes "WiFi_SSID_3".
  for (const WordWrite& word : TextWords(Text, bytes))
    change.writes.emplace_back(TextSpyName(Text, word.n), word.value);
  change.oldText = textCurrent<Text>(spies);
  change.newText = text1252::toUtf8(bytes);
  return change;
}

// --- numbers ---

template <std::size_t Index>
std::string portCurrent(NamedSpies& spies) {
  // Shows the raw read, so a spy that could not be read shows "-1".
  return std::to_string(spies.Read(PortSpies()[Index].spy));
}

template <std::size_t Index>
SettingChange portPlan(NamedSpies& spies, std::string_view value) {
  const std::int32_t port = number(value, 0, 65535);
  // Fields in order: oldText, newText, the single write, and no confirmation.
  return {portCurrent<Index>(spies), std::to_string(port), {{PortSpies()[Index].spy, port}}, {}};
}

template <std::size_t Index>
std::string instanceCurrent(NamedSpies& spies) {
  return std::to_string(spies.Read(InstanceSpies()[Index].spy));
}

template <std::size_t Index>
SettingChange instancePlan(NamedSpies& spies, std::string_view value) {
  const InstanceSpy& spy = InstanceSpies()[Index];
  // The upper bound comes from the table row: 7, 15 or 252.
  const std::int32_t instance = number(value, 0, spy.max);
  return {instanceCurrent<Index>(spies), std::to_string(instance), {{spy.spy, instance}}, {}};
}

std::string durationCurrent(NamedSpies& spies) {
  return std::to_string(spies.Read("SDCARD_FILE_DURATION"));
}

SettingChange durationPlan(NamedSpies& spies, std::string_view value) {
  // The integer check, its ConversionError and the 1 to 1440 limit all belong to ParseDuration.
  const std::int32_t minutes = ParseDuration(value);
  return {durationCurrent(spies), std::to_string(minutes), {{"SDCARD_FILE_DURATION", minutes}}, {}};
}

// --- protocols ---

constexpr const char* kProtocolKeys[kProtocolCount] = {"udp", "tcp", "secure", "tcp-client",
                                                       "http"};

// kProtocolKeys is indexed by bit. A value of -1 (unread) shows as is. Otherwise the set keys are
// listed with the value masked to five bits: 3 gives "udp,tcp (3)" and 0 gives "aucun (0)".
std::string protocolText(std::int32_t value) {
  if (value == -1) return "-1";
  std::string text;
  const auto flags = ProtocolFlags(value);
  for (std::size_t bit = 0; bit < kProtocolCount; ++bit)
    if (flags[bit]) text += (text.empty() ? "" : ",") + std::string(kProtocolKeys[bit]);
  return fmt::format("{} ({})", text.empty() ? "aucun" : text, value & 31);
}

std::string protocolCurrent(NamedSpies& spies) {
  return protocolText(spies.Read("WiFi_PROTOCOL"));
}

// Accepts a number from 0 to 31, "aucun" or "none", or comma-separated keys in any case. An empty
// value runs no loop pass and leaves every flag clear, as "aucun" does. A repeated key only sets
// its bit again.
SettingChange protocolPlan(NamedSpies& spies, std::string_view value) {
  std::array<bool, kProtocolCount> flags{};
  if (const auto bits = integer(value)) {
    // Once the text parses as an integer it must lie in 0..31. An out-of-range number throws; it
    // is not retried as keys.
    flags = ProtocolFlags(number(value, 0, 31));
  } else if (!sameText(trimmed(value), "aucun") && !sameText(trimmed(value), "none")) {
    std::string_view rest = value;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view key = trimmed(rest.substr(0, comma));
      // With no comma left, this key is the last one. An empty key between two commas is not found
      // and throws; a trailing comma just ends the loop.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      const auto found = std::find_if(std::begin(kProtocolKeys), std::end(kProtocolKeys),
                                      [&](const char* k) { return sameText(k, key); });
      if (found == std::end(kProtocolKeys))
        throw BoxInputError(fmt::format(
            fmt::runtime(
                ZT("protocole « {} » inconnu : udp, tcp, secure, tcp-client, http, ou 0 à 31")),
            key));
      flags[found - std::begin(kProtocolKeys)] = true;
    }
  }
  // The value is recomputed from the flags, so the text shown and the value written agree.
  const std::int32_t bits = ProtocolValue(flags);
  return {protocolCurrent(spies), protocolText(bits), {{"WiFi_PROTOCOL", bits}}, {}};
}

// --- combo boxes ---

struct ChoiceSpy {
  const char* spy;
  // The Choice is reached through its accessor at call time.
  const Choice& (*choice)();
};

constexpr ChoiceSpy kDhcp{"WiFi_DHCP", DhcpChoice};
constexpr ChoiceSpy kJoin{"WiFi_JOIN", JoinChoice};
constexpr ChoiceSpy kAuth{"WiFi_AUTH", AuthChoice};
constexpr ChoiceSpy kChannel{"WiFi_CHANNEL", ChannelChoice};
constexpr ChoiceSpy kBaud{"Baudrate NMEA OUT", BaudChoice};
constexpr ChoiceSpy kSource{"SDCARD_SOURCE_LOGGER", SourceChoice};
constexpr ChoiceSpy kFormat{"SDCARD_FORMAT_LOGGER", FormatChoice};

// A reference template parameter needs an object with static storage, which is why the ChoiceSpy
// constants are namespace-scope constexpr objects.
template <const ChoiceSpy& Spy>
std::string choiceCurrent(NamedSpies& spies) {
  return ChoiceText(Spy.choice(), spies.Read(Spy.spy));
}

template <const ChoiceSpy& Spy>
SettingChange choicePlan(NamedSpies& spies, std::string_view value) {
  const Choice& choice = Spy.choice();
  // Accepts either the caption or the decimal value that the item writes.
  const std::optional<int> item = ChoiceItemOf(choice, value);
  if (!item)
    throw BoxInputError(
        fmt::format(fmt::runtime(ZT("valeur « {} » : {} attendu")), value, itemsText(choice)));
  // The value to write comes from the item, e.g. baud "9600", item 1, writes 0xCA00 + 1 = 51713,
  // shown as "9600 (51713)".
  const std::int32_t written = choice.value(*item);
  return {choiceCurrent<Spy>(spies), ChoiceText(choice, written), {{Spy.spy, written}}, {}};
}

// --- the radio and the init key ---

std::string powerCurrent(NamedSpies& spies) {
  const std::int32_t status = spies.Read("Status_WiFi");
  // An unreadable status gives "-1", which equals neither "on" nor "off", so powerPlan then always
  // writes the toggle.
  return status == -1 ? std::string("-1") : std::string(RadioOn(status) ? "on" : "off");
}

// The box switches its radio over at each 2700: nothing is written when it already is as asked.
SettingChange powerPlan(NamedSpies& spies, std::string_view value) {
  const std::string_view wanted = trimmed(value);
  bool on;
  // Accepts "on" or "off" in any case, or "1" or "0".
  if (sameText(wanted, "on") || wanted == "1")
    on = true;
  else if (sameText(wanted, "off") || wanted == "0")
    on = false;
  else
    throw BoxInputError(fmt::format(fmt::runtime(ZT("valeur « {} » : on ou off attendu")), value));
  // Whether 2700 is written is decided by comparing the two texts.
  SettingChange change{powerCurrent(spies), on ? "on" : "off", {}, {}};
  if (change.oldText != change.newText)
    change.writes.emplace_back(kInitKeySpy, static_cast<std::int32_t>(BoxCommand::kSwitchWiFi));
  return change;
}

// A command has no current value to show.
template <BoxCommand Command>
std::string commandCurrent(NamedSpies&) {
  return {};
}

// The typed value is ignored. kFormatSdCard, for example, gives the newText "SIMUL_TOUCHE_INIT :=
// 2400" and the format question from CommandConfirmation.
template <BoxCommand Command>
SettingChange commandPlan(NamedSpies&, std::string_view) {
  const auto value = static_cast<std::int32_t>(Command);
  return {"",
          fmt::format("{} := {}", kInitKeySpy, value),
          {{kInitKeySpy, value}},
          CommandConfirmation(Command)};
}

// Fields: name, label, takesValue, readBack, onlyFor, values, current, plan. The indices 0 to 2
// select entries of PortSpies() and InstanceSpies(), so these rows depend on that order.
constexpr BoxSetting kSettings[] = {
    {"ssid", "SSID", true, true, 0, "4 à 31 caractères", textCurrent<BoxText::kSsid>,
     textPlan<BoxText::kSsid>},
    {"wpa", "Clé WPA", true, true, 0, "8 à 63 caractères", textCurrent<BoxText::kWpaKey>,
     textPlan<BoxText::kWpaKey>},
    {"local-port", "Port de réception UDP", true, true, 0, "0 à 65535", portCurrent<0>,
     portPlan<0>},
    {"remote-port", "Port d'émission UDP", true, true, 0, "0 à 65535", portCurrent<1>, portPlan<1>},
    {"broadcast-port", "Port de broadcast UDP", true, true, 0, "0 à 65535", portCurrent<2>,
     portPlan<2>},
    {"protocol", "Protocol IP", true, true, 0, "udp,tcp,secure,tcp-client,http, aucun, ou 0 à 31",
     protocolCurrent, protocolPlan},
    {"dhcp", "DHCP mode", true, true, 0,
     "DHCP off, DHCP on, IP automatic, DHCP cache mode, DHCP serveur (ou 0 à 4)",
     choiceCurrent<kDhcp>, choicePlan<kDhcp>},
    {"join", "Associating", true, true, 0, "Manual, SSID, Key, Soft AP (ou 0, 1, 2, 7)",
     choiceCurrent<kJoin>, choicePlan<kJoin>},
    {"auth", "Authentification", true, true, 0,
     "Open, WEP-128, WPA1, WPA1+WPA2-PSK, WPA2-PSK, WEP-64 (ou 0 à 4, 8)", choiceCurrent<kAuth>,
     choicePlan<kAuth>},
    {"channel", "Channel", true, true, 0, "Auto, 1 à 13", choiceCurrent<kChannel>,
     choicePlan<kChannel>},
    {"power", "Power", true, false, 0, "on, off", powerCurrent, powerPlan},
    {"baud", "Baudrate NMEA Out", true, true, 0, "4800, 9600, 19200, 38400, 57600",
     choiceCurrent<kBaud>, choicePlan<kBaud>},
    {"source", "Data input", true, true, kWiFiBoxId,
     "Bus Zelbus, NMEA Out, NMEA In, WiFi, USB (ou 1, 2, 4, 8, 16)", choiceCurrent<kSource>,
     choicePlan<kSource>},
    {"format", "File format", true, true, kWiFiBoxId,
     "OFF, NMEA, NMEA (TimeStamp), ZELBUS (Binary) (ou 0 à 3)", choiceCurrent<kFormat>,
     choicePlan<kFormat>},
    {"duration", "File duration", true, true, kWiFiBoxId, "minutes, 1 à 1440", durationCurrent,
     durationPlan},
    {"device-instance", "Device instance", true, true, kGatewayId, "0 à 7", instanceCurrent<0>,
     instancePlan<0>},
    {"system-instance", "System instance", true, true, kGatewayId, "0 à 15", instanceCurrent<1>,
     instancePlan<1>},
    {"source-address", "Source address", true, true, kGatewayId, "0 à 252", instanceCurrent<2>,
     instancePlan<2>},
    {"format-sd", " Format SD-Card", false, false, 0, "", commandCurrent<BoxCommand::kFormatSdCard>,
     commandPlan<BoxCommand::kFormatSdCard>},
    {"init-nmea", "Init. NMEA", false, false, 0, "", commandCurrent<BoxCommand::kInitNmea>,
     commandPlan<BoxCommand::kInitNmea>},
    {"reset-wifi", "Reset WiFi", false, false, 0, "", commandCurrent<BoxCommand::kResetWiFi>,
     commandPlan<BoxCommand::kResetWiFi>},
};

}  // namespace

// A view over the static table, valid for the whole run.
std::span<const BoxSetting> BoxSettings() {
  return kSettings;
}

// Case-insensitive linear search; the first match wins, and an unknown name gives null.
const BoxSetting* FindBoxSetting(std::string_view name) {
  for (const BoxSetting& setting : kSettings)
    if (sameText(setting.name, name)) return &setting;
  return nullptr;
}

bool SettingShownFor(const BoxSetting& setting, int instrumentId) {
  return setting.onlyFor == 0 || setting.onlyFor == instrumentId;
}

// Every write is tried even after one fails. A change with no writes, such as power already as
// asked, returns true.
bool ApplySettingChange(NamedSpies& spies, const SettingChange& change) {
  bool written = true;
  for (const auto& [spy, value] : change.writes)
    if (spies.Write(spy, value) == -1) written = false;
  return written;
}

// Captions are tried first, then a decimal value. A value outside int32 is refused before it is
// narrowed.
std::optional<int> ChoiceItemOf(const Choice& choice, std::string_view text) {
  text = trimmed(text);
  for (std::size_t i = 0; i < choice.items.size(); ++i)
    if (sameText(choice.items[i], text)) return static_cast<int>(i);
  const auto value = integer(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  const auto item = choice.item(static_cast<std::int32_t>(*value));
  // Only a value that the item writes back.
  if (!item || choice.value(*item) != *value) return std::nullopt;
  return item;
}

// A value that selects no item still shows its number, e.g. "aucun (9)".
std::string ChoiceText(const Choice& choice, std::int32_t value) {
  const std::optional<int> item = choice.item(value);
  return fmt::format("{} ({})", item ? choice.items[*item] : "aucun", value);
}

}  // namespace zelbus::box
