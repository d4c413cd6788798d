/*
 * Checks the reading of boat descriptions from JSON into a BoatDescription. The inputs are the
 * built-in demo boat, an empty object that takes defaults, many bad inputs each with an exact
 * message, a mixed example, and a file read from disk. While parsing, the master's polling lists
 * are built from the talkers' and instruments' channels and the boat's and instruments' displays.
 * Errors are thrown as BoatFileError, with a path such as instruments[0].channels[0].wave naming
 * the faulty item.
 */
#include "sim/boat_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zelbus::sim {
namespace {

TEST(BoatFile, DemoBoatIsBuiltIn) {
  // The built-in demo text goes through the same parser as any boat file.
  const BoatDescription boat = parseBoat(demoBoatJson());
  EXPECT_EQ(boat.name, "Bateau de démonstration");
  EXPECT_EQ(boat.baud, 9600u);
  // An Identity holds id, version and bufferSize, in that order.
  EXPECT_EQ(boat.master.identity, (Identity{1, 23, 64}));
  // The display at address 3 is an instrument with its own memory.
  EXPECT_EQ(boat.master.displays, std::vector<int>{3});
  EXPECT_TRUE(boat.displays.empty());
  // The talkers' and instruments' channels and the extra ones, in polling order.
  EXPECT_EQ(boat.master.channels, (std::vector<int>{21, 22, 24, 25, 27, 31, 32, 49, 50, 58, 59, 60,
                                                    61, 92, 93, 110, 150}));
  ASSERT_EQ(boat.talkers.size(), 1u);
  // The talker's channel 110 also appears in the master's list above.
  EXPECT_EQ(boat.talkers[0].channel, 110);
  EXPECT_EQ(boat.talkers[0].value, 185);
  ASSERT_EQ(boat.instruments.size(), 7u);
  const SimInstrument::Config& log = boat.instruments[0];
  EXPECT_EQ(log.name, "Loch-speedo sondeur");
  ASSERT_EQ(log.channels.size(), 6u);
  EXPECT_EQ(log.channels[0].address, 58);
  EXPECT_EQ(log.channels[0].identity, (Identity{12, 18, 60}));
  // A wave runs between min and max over periodMs, here 999 to 2499 over 60000 ms, with a triangle
  // shape.
  EXPECT_EQ(log.channels[0].wave, (Wave{999, 2499, 60000, Wave::Shape::kTriangle}));
  EXPECT_EQ(log.channels[0].subChannels[0], 1020);
  EXPECT_EQ(log.channels[4].value, 1240);
  // Memory is keyed by 16-bit address. The instrument's memory at 0x100 holds the same 1020 as
  // sub-channel 0 of its first channel.
  EXPECT_EQ(log.memory.at(0x100), 1020);
  // wave is optional, so it is reached through ->.
  EXPECT_EQ(boat.instruments[2].channels[0].wave->shape, Wave::Shape::kSawtooth);
  // This instrument's only entry comes from its display. An instrument's displays are added to its
  // channels, here at address 3.
  const SimInstrument::Config& display = boat.instruments[4];
  ASSERT_EQ(display.channels.size(), 1u);
  EXPECT_EQ(display.channels[0].address, 3);
  EXPECT_EQ(display.channels[0].identity, (Identity{2, 11, 32}));
  EXPECT_TRUE(boat.masterRunning);
}

TEST(BoatFile, DefaultsForAMinimalBoat) {
  // An empty object is valid: baud defaults to 9600, the master polls nothing, and the pause
  // between cycles is 20 ms.
  const BoatDescription boat = parseBoat("{}");
  EXPECT_EQ(boat.baud, 9600u);
  EXPECT_TRUE(boat.master.channels.empty());
  EXPECT_EQ(boat.master.cyclePauseMs, 20);
}

// The messages show the accepted ranges: channels 21..238, displays 2..20, values 0..65535 and
// cyclePauseMs 0..10000. Identity fields go up to 255, periodMs runs 1..86400000 and sub-channel
// indexes 0..39 in decimal. Memory addresses are 0..65535 in decimal or 0x0000..0xFFFF in hex.
// Only 9600 baud is accepted, and unknown keys are named.
TEST(BoatFile, ErrorsSayWhatIsWrong) {
  // Duplicate addresses are caught across sections, and the error is reported at the later entry.
  // Talkers come before instruments, instruments before master.channels, and boat displays before
  // instrument displays. Memory keys 0x0100 and 256 clash because both are address 256.
  // Sub-channel 23 is refused because that value belongs in memory. Invalid JSON gives a byte
  // position: for "{" the parser reports byte 2, just past the end.
  const std::pair<const char*, const char*> cases[] = {
      {"{", "JSON invalide à l'octet 2"},
      {"[]", "bateau : un objet est attendu"},
      {"6666e663", "JSON invalide : nombre hors limites"},
      {R"({"speed": 9600})", "bateau : clé inconnue « speed »"},
      {R"({"baud": 9601})", "baud : vitesse 9601 non prise en charge, le bus tourne à 9600 bauds"},
      {R"({"baud": 19200})",
       "baud : vitesse 19200 non prise en charge, le bus tourne à 9600 bauds"},
      {R"({"baud": "9600"})", "baud : un entier est attendu"},
      {R"({"name": 3})", "name : un texte est attendu"},
      {R"({"master": {"channels": [20]}})", "master.channels : 20 hors de l'intervalle 21..238"},
      {R"({"master": {"channels": [58, 58]}})", "master.channels : adresse 58 en double"},
      {R"({"talkers": [{"channel": 58, "value": 1}], "master": {"channels": [58]}})",
       "master.channels : adresse 58 en double"},
      {R"({"displays": [1]})", "displays : 1 hors de l'intervalle 2..20"},
      {R"({"talkers": [{"channel": 58}]})", "talkers : channel et value sont attendus"},
      {R"({"talkers": [{"channel": 58, "value": 65536}]})",
       "talkers.value : 65536 hors de l'intervalle 0..65535"},
      {R"({"talkers": [{"channel": 58, "value": 1, "unit": 2}]})",
       "talkers : clé inconnue « unit »"},
      {R"({"master": {"channels": 58}})", "master.channels : une liste est attendue"},
      {R"({"master": {"cyclePauseMs": -1}})",
       "master.cyclePauseMs : -1 hors de l'intervalle 0..10000"},
      {R"({"master": {"running": 1}})", "master.running : vrai ou faux est attendu"},
      {R"({"master": {"identity": {"id": 256, "version": 0, "bufferSize": 0}}})",
       "master.identity.id : 256 hors de l'intervalle 0..255"},
      {R"({"displays": [{"address": 3, "identity": {"id": 1}}]})",
       "displays.identity : id, version et bufferSize sont attendus"},
      {R"({"displays": [{"identity": {"id": 1, "version": 1, "bufferSize": 1}}]})",
       "displays : address est attendu"},
      {R"({"displays": [3, {"address": 3}]})", "displays : adresse 3 en double"},
      {R"({"instruments": {}})", "instruments : une liste est attendue"},
      {R"({"instruments": [{"name": "Sondeur"}]})",
       "instruments[0] : au moins un canal (channels) ou un afficheur (displays) est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21}], "serial": 1}]})",
       "instruments[0] : clé inconnue « serial »"},
      {R"({"instruments": [{"channels": [{"value": 1}]}]})",
       "instruments[0].channels[0] : channel est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 20}]}]})",
       "instruments[0].channels[0].channel : 20 hors de l'intervalle 21..238"},
      {R"({"talkers": [{"channel": 21, "value": 1}],
           "instruments": [{"channels": [{"channel": 21}]}]})",
       "instruments[0].channels[0] : adresse 21 en double"},
      {R"({"instruments": [{"channels": [{"channel": 21}]}, {"channels": [{"channel": 21}]}]})",
       "instruments[1].channels[0] : adresse 21 en double"},
      {R"({"displays": [3], "instruments": [{"displays": [{"address": 3}]}]})",
       "instruments[0].displays[0] : adresse 3 en double"},
      {R"({"instruments": [{"channels": [{"channel": 58}]}], "master": {"channels": [58]}})",
       "master.channels : adresse 58 en double"},
      {R"({"instruments": [{"channels": [{"channel": 21, "value": 1,
           "wave": {"min": 0, "max": 1, "periodMs": 1, "shape": "triangle"}}]}]})",
       "instruments[0].channels[0] : value et wave s'excluent"},
      {R"({"instruments": [{"channels": [{"channel": 21,
           "wave": {"min": 500, "max": 100, "periodMs": 1000, "shape": "triangle"}}]}]})",
       "instruments[0].channels[0].wave : min (500) doit être inférieur à max (100)"},
      {R"({"instruments": [{"channels": [{"channel": 21,
           "wave": {"min": 0, "max": 100, "periodMs": 0, "shape": "triangle"}}]}]})",
       "instruments[0].channels[0].wave.periodMs : 0 hors de l'intervalle 1..86400000"},
      {R"({"instruments": [{"channels": [{"channel": 21,
           "wave": {"min": 0, "max": 100, "periodMs": 10, "shape": "square"}}]}]})",
       "instruments[0].channels[0].wave.shape : triangle ou sawtooth est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21, "wave": {"min": 0, "max": 100}}]}]})",
       "instruments[0].channels[0].wave : min, max, periodMs et shape sont attendus"},
      {R"({"instruments": [{"channels": [{"channel": 21, "subChannels": {"40": 1}}]}]})",
       "instruments[0].channels[0].subChannels : index « 40 » invalide, 0..39 est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21, "subChannels": {"0x1": 1}}]}]})",
       "instruments[0].channels[0].subChannels : index « 0x1 » invalide, 0..39 est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21, "subChannels": {"23": 1}}]}]})",
       "instruments[0].channels[0].subChannels.23 : la valeur en mémoire se donne dans memory"},
      {R"({"instruments": [{"channels": [{"channel": 21, "subChannels": {"3": 65536}}]}]})",
       "instruments[0].channels[0].subChannels.3 : 65536 hors de l'intervalle 0..65535"},
      {R"({"instruments": [{"channels": [{"channel": 21}], "memory": {"0x10000": 1}}]})",
       "instruments[0].memory : adresse « 0x10000 » invalide, 0..65535 en décimal ou "
       "0x0000..0xFFFF est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21}], "memory": {"-1": 1}}]})",
       "instruments[0].memory : adresse « -1 » invalide, 0..65535 en décimal ou "
       "0x0000..0xFFFF est attendu"},
      {R"({"instruments": [{"channels": [{"channel": 21}], "memory": {"0x0100": 1, "256": 2}}]})",
       "instruments[0].memory : adresse 256 en double"},
  };
  // Every input must be refused with exactly its message. An input that parses is reported as a
  // failure.
  for (const auto& [text, message] : cases) {
    try {
      parseBoat(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const BoatFileError& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

TEST(BoatFile, InstrumentsDisplaysAndIdentitiesAreRead) {
  // A display is written either as a bare address or as an object with an address and an optional
  // identity.
  const BoatDescription boat = parseBoat(R"({
    "master": {"identity": {"id": 1, "version": 2, "bufferSize": 3}, "channels": [150]},
    "displays": [5, {"address": 3, "identity": {"id": 4, "version": 5, "bufferSize": 6}}],
    "instruments": [{
      "name": "Sondeur",
      "channels": [
        {"channel": 24, "wave": {"min": 10, "max": 20, "periodMs": 500, "shape": "sawtooth"}},
        {"channel": 23, "value": 7, "identity": {"id": 47, "version": 9, "bufferSize": 40},
         "subChannels": {"25": 50, "0": 65535}}
      ],
      "displays": [{"address": 9, "subChannels": {"10": 3}}],
      "memory": {"0x01fF": 1, "256": 2}
    }]
  })");
  EXPECT_EQ(boat.master.identity, (Identity{1, 2, 3}));
  ASSERT_EQ(boat.displays.size(), 2u);
  // A display given as a bare address has no identity.
  EXPECT_EQ(boat.displays[0].identity, std::nullopt);
  EXPECT_EQ(boat.displays[1].identity, (Identity{4, 5, 6}));
  // The instrument's display address is polled like the boat's displays.
  EXPECT_EQ(boat.master.displays, (std::vector<int>{3, 5, 9}));
  // The instrument's channels 24 and 23 join the master's own 150 in ascending order.
  EXPECT_EQ(boat.master.channels, (std::vector<int>{23, 24, 150}));

  ASSERT_EQ(boat.instruments.size(), 1u);
  const SimInstrument::Config& sounder = boat.instruments[0];
  EXPECT_EQ(sounder.name, "Sondeur");
  // The two channels keep file order and are followed by the display at address 9, for three
  // entries.
  ASSERT_EQ(sounder.channels.size(), 3u);
  EXPECT_EQ(sounder.channels[0].wave, (Wave{10, 20, 500, Wave::Shape::kSawtooth}));
  EXPECT_EQ(sounder.channels[1].value, 7);
  EXPECT_EQ(sounder.channels[1].identity, (Identity{47, 9, 40}));
  // Sub-channel keys are decimal indexes into the channel's list, and 65535 is accepted as the top
  // value.
  EXPECT_EQ(sounder.channels[1].subChannels[0], 65535);
  EXPECT_EQ(sounder.channels[1].subChannels[25], 50);
  EXPECT_EQ(sounder.channels[2].address, 9);
  EXPECT_EQ(sounder.channels[2].subChannels[10], 3);
  // The hex key is read regardless of letter case, so 0x01fF becomes 0x01FF. It is kept apart from
  // the decimal 256.
  EXPECT_EQ(sounder.memory, (std::map<std::uint16_t, std::uint16_t>{{0x01FF, 1}, {256, 2}}));
}

TEST(BoatFile, LoadNamesTheFileInItsErrors) {
  // The file is written to the system's temporary folder and removed afterwards.
  const auto path = std::filesystem::temp_directory_path() / "maintix-boat-test.json";
  std::ofstream(path) << R"({"master": {"channels": [300]}})";
  try {
    loadBoatFile(path);
    ADD_FAILURE();
  } catch (const BoatFileError& e) {
    // loadBoatFile puts the quoted file path in front of the parser's own message.
    EXPECT_EQ(std::string(e.what()), "Fichier de bateau « " + path.string() +
                                         " » : master.channels : 300 hors de l'intervalle 21..238");
  }
  std::filesystem::remove(path);
  // Once the file is gone, reading it also fails with BoatFileError.
  EXPECT_THROW(loadBoatFile(path), BoatFileError);
}

}  // namespace
}  // namespace zelbus::sim
