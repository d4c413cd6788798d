/*
 * Tests reading and writing user settings through readUserSettings and userSettingsToWrite, and
 * the serial-port matching helpers. The read helper gives readUserSettings a lookup over an
 * in-memory map, so each case controls exactly which names exist; a name absent from the map
 * yields nullopt. Range cases compare against a default-constructed ApplicationSettings, so a
 * value counts as kept only when it changed the struct.
 */
#include "session/app_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

// formatLogAbsent is passed straight through; with an empty store the first test expects it set to
// true.
ApplicationSettings read(const std::map<std::string, std::string>& stored,
                         bool* formatLogAbsent = nullptr) {
  ApplicationSettings settings;
  readUserSettings(
      settings,
      [&](const std::string& name) -> std::optional<std::string> {
        const auto it = stored.find(name);
        if (it == stored.end()) return std::nullopt;
        return it->second;
      },
      formatLogAbsent);
  return settings;
}

TEST(ApplicationSettingsTest, ValuesOutOfTypeOrRangeKeepTheirDefaults) {
  bool formatLogAbsent = false;
  EXPECT_EQ(read({}, &formatLogAbsent), ApplicationSettings{});
  EXPECT_TRUE(formatLogAbsent);

  struct Case {
    const char* name;
    const char* value;
    bool kept;  // false: the default stays
  };
  // Each row stores one name alone: PCAffVersion 32767 is kept but 32768 is refused, LCID 1033 is
  // kept while 0 and 1031 are refused, and 1x fails as a number. FTPUpdateAuto=false counts as
  // kept, so its default is not false.
  const Case cases[] = {
      {"BoatSpeedUnit", "1", true},
      {"BoatSpeedUnit", "7", false},
      {"DepthUnit", "-1", false},
      {"TempUnit", "1x", false},
      {"PCAffVersion", "32767", true},
      {"PCAffVersion", "32768", false},
      {"LCID", "1033", true},
      {"LCID", "0", false},
      {"LCID", "1031", false},
      {"DisplayLastValue", "1", true},
      {"DisplayLastValue", "oui", false},
      {"FTPUpdateAuto", "false", true},
      {"DecimalChannelDisplay", "1", true},
      {"DecimalChannelDisplay", "2", false},
      {"FormatLog", "1", true},
      {"FormatLog", "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    // Comparing the whole struct with the defaults catches any field the value changed, without
    // naming that field.
    EXPECT_EQ(read({{c.name, c.value}}) != ApplicationSettings{}, c.kept);
  }
  EXPECT_EQ(read({{"BoatName", "Albatros"}}).boatName, "Albatros");
}

TEST(ApplicationSettingsTest, WrittenValuesReadBackTheSame) {
  ApplicationSettings settings;
  settings.boatName = "Albatros";
  settings.boatSpeedUnit = 1;
  settings.tempUnit = 1;
  settings.pcAffVersion = 1234;
  settings.decimalChannelDisplay = true;
  settings.ftpUpdateAuto = false;
  settings.hostFtp = "mises-a-jour.zelbus.invalid";
  std::map<std::string, std::string> stored;
  // Round trip: every written pair goes into the store, and reading the store back must give an
  // equal struct.
  for (const auto& [name, value] : userSettingsToWrite(settings)) stored[name] = value;
  EXPECT_FALSE(stored.contains("PasswordFTP"));
  EXPECT_EQ(read(stored), settings);
  // channelPrefix writes 0x3A as three decimal digits, (058), when decimalChannelDisplay is set,
  // and as lowercase hex with an h suffix, (3ah), otherwise, each followed by a space.
  EXPECT_EQ(settings.channelPrefix(0x3A), "(058) ");
  settings.decimalChannelDisplay = false;
  EXPECT_EQ(settings.channelPrefix(0x3A), "(3ah) ");
}

TEST(ApplicationSettingsTest, PortsMatchExactlyThenByContent) {
  const std::vector<std::string> items = {"/dev/ttyS0", "/dev/ttyS10", "Interface USB SIM00001",
                                          "sim:"};
  EXPECT_EQ(matchPort(items, "/dev/ttyS1"), 1u);  // contained in "/dev/ttyS10"
  // An exact match wins; otherwise an item containing the name is taken, and an empty or unknown
  // name matches nothing.
  EXPECT_EQ(matchPort(items, "/dev/ttyS0"), 0u);
  EXPECT_EQ(matchPort(items, "SIM00001"), 2u);
  EXPECT_EQ(matchPort(items, "COM3"), std::nullopt);
  EXPECT_EQ(matchPort(items, ""), std::nullopt);

  test::TempFolder folder;
  const std::string boat = folder.file("bateau.json");
  std::ofstream(boat) << "{}";
  // A plain name is kept only if it matches an item; a sim: name pointing at an existing file is
  // kept whole, and a play: name whose file does not exist is dropped.
  EXPECT_EQ(savedPortStillThere("SIM00001", items), "SIM00001");
  EXPECT_EQ(savedPortStillThere("/dev/ttyUSB7", items), std::nullopt);
  EXPECT_EQ(savedPortStillThere("sim:" + boat, items), "sim:" + boat);
  EXPECT_EQ(savedPortStillThere("play:" + folder.file("absent.tss"), items), std::nullopt);
  EXPECT_EQ(savedPortStillThere(std::nullopt, items), std::nullopt);
}

}  // namespace
}  // namespace zelbus::session
