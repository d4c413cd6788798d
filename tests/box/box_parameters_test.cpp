/*
 * Tests the parameter layer of the WiFi box: packing text into 16-bit words and reading it back,
 * mapping list items to the values they write, formatting raw readings into display text, and
 * planning and applying setting changes. TableSpies stands in for the box through the NamedSpies
 * interface, with a map of named values and a log of accepted writes. Settings are looked up by
 * key with FindBoxSetting, planned against the current values (plan throws on bad input) and then
 * applied with ApplySettingChange.
 */
#include "box/box_parameters.h"

#include <gtest/gtest.h>

#include <map>

#include "box/box_page.h"
#include "box/box_settings.h"
#include "formula/conversion.h"
#include "support/error_of.h"

namespace zelbus::box {
namespace {

// Named spies kept in a table, with every write recorded; a name that is not there reads -1
// and cannot be written.
class TableSpies final : public NamedSpies {
 public:
  // Only names present here can be read or written.
  std::map<std::string, std::int32_t> values;
  // Accepted writes only, in call order.
  std::vector<std::pair<std::string, std::int32_t>> writes;

  std::int32_t Read(std::string_view name) override {
    const auto it = values.find(std::string(name));
    return it == values.end() ? -1 : it->second;
  }
  // Returns the stored value on success and -1 for an unknown name, which ApplySettingChange
  // treats as a failure, as the last check of ChangesWriteWhatTheControlsWrite shows.
  std::int32_t Write(std::string_view name, std::int32_t value) override {
    const auto it = values.find(std::string(name));
    if (it == values.end()) return -1;
    writes.emplace_back(name, value);
    return it->second = value;
  }
};

using test::errorOf;
using Words = std::vector<WordWrite>;

// Two characters go into each word, low byte first, with words numbered from 1: "ABCDE" gives
// 0x4241 ('A' low, 'B' high), 0x4443, 0x0045. An even length such as "ABCD" adds a zero word to
// end the text.
TEST(BoxText, WordsOfATextAndTheirLengthChecks) {
  EXPECT_EQ(TextWords(BoxText::kSsid, "ABCDE"), (Words{{1, 0x4241}, {2, 0x4443}, {3, 0x0045}}));
  EXPECT_EQ(TextWords(BoxText::kSsid, "ABCD"), (Words{{1, 0x4241}, {2, 0x4443}, {3, 0}}));
  // 31 characters fill 15 words and leave one 'x' in word 16, while 63 key characters end in word
  // 32; lengths of 3 and 32 for the SSID, and 7 and 64 for the key, are refused.
  EXPECT_EQ(TextWords(BoxText::kSsid, std::string(31, 'x')).back(), (WordWrite{16, 'x'}));
  EXPECT_EQ(TextWords(BoxText::kWpaKey, std::string(63, 'k')).back(), (WordWrite{32, 'k'}));
  const std::pair<BoxText, std::size_t> refused[] = {
      {BoxText::kSsid, 3}, {BoxText::kSsid, 32}, {BoxText::kWpaKey, 7}, {BoxText::kWpaKey, 64}};
  // FAIL is reached only when TextWords did not throw.
  for (const auto& [text, length] : refused) {
    try {
      TextWords(text, std::string(length, 'a'));
      FAIL() << length << " characters accepted";
    } catch (const BoxInputError& e) {
      EXPECT_STREQ(e.what(), text == BoxText::kSsid ? SsidLengthWarning() : KeyLengthWarning());
    }
  }
}

// ReadText gets words by 1-based number with a maximum of 16; words beyond the given list read a
// filler that is never zero.
TEST(BoxText, ReadingStopsAfterAZeroWord) {
  const auto read = [](std::vector<std::int32_t> words) {
    return ReadText([&](int n) { return n <= int(words.size()) ? words[n - 1] : 0x5858; }, 16);
  };
  // 0x0043 has a zero high byte but does not end the text; only the all-zero third word does, and
  // it is counted in wordsRead.
  TextReading reading = read({0x4241, 0x0043, 0x0000, 0x4444});
  EXPECT_EQ(reading.text, "ABC");
  EXPECT_EQ(reading.wordsRead, 3);
  reading = read({0x0000, 0x4241});
  EXPECT_EQ(reading.text, "");
  EXPECT_EQ(reading.wordsRead, 1);
  EXPECT_EQ(read({0x4241, -1, 0x4443, 0}).text, "ABCD");  // an unreadable word is skipped
  // With no zero word, all 16 words are read.
  EXPECT_EQ(read({}).wordsRead, 16);
}

// Channel items step by 5 MHz from 2.407 GHz: item 6 gives 2.407 + 6 × 0.005 = 2.437, and item 14
// gets the placeholder.
TEST(BoxChoices, ItemsAndTheValuesTheyWrite) {
  EXPECT_EQ(FrequencyText(ChannelChoice().item(6)), "2.437 GHz");
  EXPECT_EQ(FrequencyText(ChannelChoice().item(0)), "2.407 GHz");
  EXPECT_EQ(FrequencyText(ChannelChoice().item(14)), "-.--- GHz");

  // Soft AP and WEP-64 are the fourth and sixth items, but write 7 and 8.
  EXPECT_EQ(JoinChoice().value(3), 7);
  EXPECT_EQ(JoinChoice().item(7), 3);
  // 3 is an item number, not a written value, so it maps back to no item.
  EXPECT_EQ(JoinChoice().item(3), std::nullopt);
  EXPECT_EQ(AuthChoice().value(5), 8);
  EXPECT_EQ(AuthChoice().item(8), 5);
  EXPECT_EQ(AuthChoice().item(5), std::nullopt);
  EXPECT_EQ(AuthChoice().hint(8), AuthChoice().hint(1));
  EXPECT_EQ(DhcpChoice().hint(5), "");

  // Baud items write 0xCA00 plus the item number: item 4 writes 0xCA04, and 0xCA02 reads back as
  // item 2.
  EXPECT_EQ(BaudChoice().item(0xCA02), 2);
  EXPECT_STREQ(BaudChoice().items[2], "19200");
  EXPECT_EQ(BaudChoice().item(0x1234), std::nullopt);
  EXPECT_EQ(BaudChoice().value(4), 0xCA04);

  // The data source shows its highest bit.
  EXPECT_EQ(SourceChoice().item(4), 2);
  EXPECT_EQ(SourceChoice().item(6), 2);
  EXPECT_STREQ(SourceChoice().items[2], "NMEA In");
  EXPECT_EQ(SourceChoice().item(32), std::nullopt);
  EXPECT_EQ(SourceChoice().item(0), std::nullopt);
  EXPECT_EQ(SourceChoice().value(4), 16);

  // Text is taken as an item caption in any letter case or as a written value in decimal; "5" is
  // an AuthChoice item number, not a value, and "6" for the source is refused even though item(6)
  // reads as item 2.
  EXPECT_EQ(ChoiceItemOf(JoinChoice(), "soft ap"), 3);
  EXPECT_EQ(ChoiceItemOf(JoinChoice(), "7"), 3);
  EXPECT_EQ(ChoiceItemOf(AuthChoice(), "5"), std::nullopt);
  EXPECT_EQ(ChoiceItemOf(SourceChoice(), "6"), std::nullopt);
}

TEST(BoxValues, TimesSizesAndClamps) {
  // Raw 10 gives 22 seconds, and out-of-range raw values (31 for refresh, 241 for reload) give 0.
  EXPECT_EQ(SecondsText(NmeaRefreshSeconds(10)), "22");
  EXPECT_EQ(NmeaRefreshSeconds(31), 0);
  EXPECT_EQ(NmeaReloadSeconds(2), 0.5);
  EXPECT_EQ(NmeaReloadSeconds(241), 0);

  // Durations are clamped to 1..1440, and text that is not a whole number throws.
  EXPECT_EQ(ParseDuration("2000"), 1440);
  EXPECT_EQ(ParseDuration("0"), 1);
  EXPECT_EQ(ParseDuration("-5"), 1);
  EXPECT_EQ(ParseDuration("60"), 60);
  EXPECT_THROW(ParseDuration("1.5"), ConversionError);
  EXPECT_THROW(ParseDuration(""), ConversionError);

  // 1,000,000 × 8 × 512 = 4,096,000,000 bytes shows as 3.81 GB; 50,000 of the 1,000,000 free
  // leaves 95% used, that is 3.62 GB.
  const SdCardUsage card = SdCardUsageOf(1'000'000, 50'000, 8, 512);
  EXPECT_EQ(card.size, "Memory size :    3.81 GB");
  EXPECT_EQ(card.used, "Memory used :    3.62 GB (95.00%)");
  EXPECT_EQ(card.progress, 95);
  // Nothing used shows dashes; 2000 × 512 = 1,024,000 bytes is 1000.00 KB, and any -1 input gives
  // dashes.
  EXPECT_EQ(SdCardUsageOf(2000, 2000, 1, 512).used, "Memory used : ----");
  EXPECT_EQ(SdCardUsageOf(2000, 0, 1, 512).size, "Memory size : 1000.00 KB");
  EXPECT_EQ(SdCardUsageOf(-1, -1, -1, -1).size, "Memory size : ----");
  EXPECT_EQ(SdCardUsageOf(1'000'000, -1, 8, 512).used, "Memory used : ----");

  EXPECT_EQ(MacAddressText(0x001E, 0xC04A, 0x7B2F), "Adresse MAC : 00.1E.C0.4A.7B.2F");
  EXPECT_EQ(MacAddressText(0, -1, 0), "Adresse MAC : ??.??.FF.FF.??.??");
  // IP words print low byte first: 0xA8C0 gives 192.168 and 0x0A01 gives 1.10.
  EXPECT_EQ(IpAddressText(0xA8C0, 0x0A01), "192.168.1.10");
  EXPECT_EQ(IpAddressText(-1, 0x0A01), "255.255.1.10");
  // 12 shows as V1.2 and 2100 as V2.100; 0 shows as Vx.x.
  EXPECT_EQ(VersionText(12, 2, 31), "Version Box V1.2      Version WiFi  V2.31");
  EXPECT_EQ(VersionText(0, 2, 31), "Version Box Vx.x      Version WiFi  V2.31");
  EXPECT_EQ(N2kDatabaseVersionText(2100), "Database version :  V2.100");
  EXPECT_EQ(N2kDatabaseVersionText(0), "Database version :  Vx.x");
  EXPECT_EQ(ProtocolValue(ProtocolFlags(0x15)), 0x15);
}

// Status_WiFi 1 reads as power off, and the raw join and auth values 7 and 8 map back to items 3
// and 5.
TEST(BoxPage, AReadGroupShowsWhatTheBoxHolds) {
  TableSpies spies;
  spies.values = {{"Status_WiFi", 1},
                  {"WiFi_JOIN", 7},
                  {"WiFi_AUTH", 8},
                  {"WiFi_DHCP", 4},
                  {"WiFi_CHANNEL", 6}};
  const WiFiView wifi = ReadWiFi(spies);
  EXPECT_FALSE(wifi.power);
  EXPECT_EQ(wifi.powerCaption, "Power Off");
  EXPECT_EQ(wifi.join, 3);
  EXPECT_EQ(wifi.auth, 5);
  EXPECT_EQ(wifi.dhcpHint, "Enables DHCP server in Soft AP mode.");
  EXPECT_EQ(wifi.frequency, "2.437 GHz");
  // What the page shows before a read.
  EXPECT_EQ(BoxView{}.wifi.frequency, "-.--- GHz");
  EXPECT_EQ(BoxView{}.network.addresses[0], "   .   .   .   ");
}

TEST(BoxSettings, ChangesWriteWhatTheControlsWrite) {
  TableSpies spies;
  // All 16 SSID words start at zero, so the current SSID reads as empty.
  for (int n = 1; n <= 16; ++n) spies.values[TextSpyName(BoxText::kSsid, n)] = 0;
  spies.values.insert(
      {{"WiFi_JOIN", 1}, {"Status_WiFi", 0}, {"SDCARD_FILE_DURATION", 60}, {kInitKeySpy, 0}});

  SettingChange change = FindBoxSetting("ssid")->plan(spies, "ABCDE");
  EXPECT_EQ(change.oldText, "");
  ASSERT_TRUE(ApplySettingChange(spies, change));
  EXPECT_EQ(FindBoxSetting("ssid")->current(spies), "ABCDE");
  // Three characters is below the SSID length the words accept, so plan throws before anything is
  // written.
  EXPECT_THROW(FindBoxSetting("ssid")->plan(spies, "abc"), BoxInputError);

  change = FindBoxSetting("join")->plan(spies, "Soft AP");
  // The old text is built from the current raw value 1, before any write.
  EXPECT_EQ(change.oldText, "SSID (1)");
  EXPECT_EQ(change.writes, (decltype(change.writes){{"WiFi_JOIN", 7}}));

  change = FindBoxSetting("duration")->plan(spies, "2000");
  // The planned text shows the clamped value, not the one typed.
  EXPECT_EQ(change.newText, "1440");

  // The radio switches over at each press of the init key: nothing to press when it is on.
  EXPECT_TRUE(FindBoxSetting("power")->plan(spies, "on").writes.empty());
  EXPECT_EQ(FindBoxSetting("power")->plan(spies, "off").writes,
            (decltype(change.writes){{kInitKeySpy, 2700}}));
  // Formatting writes its own init-key value and asks for confirmation first.
  change = FindBoxSetting("format-sd")->plan(spies, "");
  EXPECT_EQ(change.writes, (decltype(change.writes){{kInitKeySpy, 2400}}));
  EXPECT_TRUE(change.confirmation);

  EXPECT_FALSE(SettingShownFor(*FindBoxSetting("source-address"), kWiFiBoxId));
  EXPECT_EQ(FindBoxSetting("nothing"), nullptr);
  // A write the box does not take is a failure.
  EXPECT_FALSE(ApplySettingChange(spies, {"", "", {{"WiFi_DHCP", 1}}, std::nullopt}));
}

// A number out of its range is refused with the range, never brought into it.
TEST(BoxSettings, NumbersOutOfTheirRangeAreRefused) {
  TableSpies spies;
  // Each case checks that the message quotes the value typed, even when it is not a number,
  // together with the range.
  const struct {
    const char* setting;
    const char* value;
    const char* error;
  } cases[] = {
      {"device-instance", "8", "valeur « 8 » : un nombre de 0 à 7 est attendu"},
      {"device-instance", "-1", "valeur « -1 » : un nombre de 0 à 7 est attendu"},
      {"system-instance", "16", "valeur « 16 » : un nombre de 0 à 15 est attendu"},
      {"source-address", "253", "valeur « 253 » : un nombre de 0 à 252 est attendu"},
      {"source-address", "x", "valeur « x » : un nombre de 0 à 252 est attendu"},
      {"local-port", "70000", "valeur « 70000 » : un nombre de 0 à 65535 est attendu"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(errorOf([&] { FindBoxSetting(c.setting)->plan(spies, c.value); }), c.error)
        << c.setting << " " << c.value;
  // 7 is the top of the 0..7 range and is accepted, writing the value unchanged.
  EXPECT_EQ(FindBoxSetting("device-instance")->plan(spies, "7").writes,
            (std::vector<std::pair<std::string, std::int32_t>>{{"N2K_Device_Instance", 7}}));
}

}  // namespace
}  // namespace zelbus::box
