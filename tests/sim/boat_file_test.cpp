#include "sim/boat_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zelbus::sim {
namespace {

TEST(BoatFile, DemoBoatIsBuiltIn) {
  const BoatDescription boat = parseBoat(demoBoatJson());
  EXPECT_EQ(boat.name, "Bateau de démonstration");
  EXPECT_EQ(boat.baud, 9600u);
  EXPECT_EQ(boat.master.displays, std::vector<int>{3});
  // The talkers' channels and the extra ones, in polling order.
  EXPECT_EQ(boat.master.channels, (std::vector<int>{21, 58, 78, 100, 150}));
  ASSERT_EQ(boat.talkers.size(), 3u);
  EXPECT_EQ(boat.talkers[0].channel, 21);
  EXPECT_EQ(boat.talkers[0].value, 1234);
  EXPECT_TRUE(boat.masterRunning);
}

TEST(BoatFile, DefaultsForAMinimalBoat) {
  const BoatDescription boat = parseBoat("{}");
  EXPECT_EQ(boat.baud, 9600u);
  EXPECT_TRUE(boat.master.channels.empty());
  EXPECT_EQ(boat.master.cyclePauseMs, 20);
}

TEST(BoatFile, ErrorsSayWhatIsWrong) {
  const std::pair<const char*, const char*> cases[] = {
      {"{", "JSON invalide à l'octet 2"},
      {"[]", "bateau : un objet est attendu"},
      {"6666e663", "JSON invalide : nombre hors limites"},
      {R"({"speed": 9600})", "bateau : clé inconnue « speed »"},
      {R"({"baud": 9601})", "baud : vitesse 9601 non prise en charge"},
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
  };
  for (const auto& [text, message] : cases) {
    try {
      parseBoat(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const BoatFileError& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

TEST(BoatFile, LoadNamesTheFileInItsErrors) {
  const auto path = std::filesystem::temp_directory_path() / "maintix-boat-test.json";
  std::ofstream(path) << R"({"master": {"channels": [300]}})";
  try {
    loadBoatFile(path);
    ADD_FAILURE();
  } catch (const BoatFileError& e) {
    EXPECT_EQ(std::string(e.what()), "Fichier de bateau « " + path.string() +
                                         " » : master.channels : 300 hors de l'intervalle 21..238");
  }
  std::filesystem::remove(path);
  EXPECT_THROW(loadBoatFile(path), BoatFileError);
}

}  // namespace
}  // namespace zelbus::sim
