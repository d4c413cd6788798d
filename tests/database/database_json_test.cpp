#include "database/database_json.h"

#include <gtest/gtest.h>

#include "database/language.h"
#include "database/text_1252.h"

namespace zelbus {
namespace {

std::vector<std::uint8_t> saved(const TZelbusDB& database) {
  ValueWriter writer;
  database.SaveToStream(writer);
  return writer.take();
}

TEST(DatabaseJson, RoundTripKeepsEveryByteOfTheFile) {
  TZelbusDB database;
  database.History = text1252::fromUtf8("Première ligne\r\nSeconde\r\n");
  database.Kinds.push_back(std::make_unique<TDBInstrumentKind>());
  database.Kinds[0]->Picture = {'B', 'M', 0x00, 0xFF, 0x7E, 0x3D};
  database.Channels.push_back(std::make_unique<TDBChannel>());
  database.Channels[0]->Address = 58;
  database.Channels[0]->RawToDisp = "r := x / 100\r\ns := NumberToText(r)";
  auto instrument = std::make_unique<TDBInstrument>();
  instrument->ID = 70;
  instrument->Version = 5;
  instrument->Sleepable = true;
  instrument->KindIndex = 0;
  instrument->ChannelList = {92, 93 + 256};
  instrument->Names = {{text1252::fromUtf8("Contrôleur"), language::kFrench},
                       {"Monitor", language::kEnglish}};
  instrument->Spies.push_back(std::make_unique<TDBSpy>());
  instrument->Spies[0]->Address = 0xFFFF;
  instrument->Spies[0]->Length = 2;
  instrument->Spies[0]->Hints[1].Text = "Counts \"power-ups\"";
  instrument->Spies[0]->ResetMode = 2;
  database.Instruments.push_back(std::move(instrument));

  const std::string json = DatabaseToJson(database);
  const TZelbusDB back = DatabaseFromJson(json);
  EXPECT_EQ(saved(back), saved(database));
  EXPECT_EQ(DatabaseToJson(back), json);
  EXPECT_NE(json.find("\"History\": [\n    \"Première ligne\",\n    \"Seconde\",\n    \"\"\n  ]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"Text\": \"Contrôleur\", \"Language\": 1036}"), std::string::npos);
  EXPECT_NE(json.find("\"ChannelList\": [92, 349]"), std::string::npos);
}

TEST(DatabaseJson, MissingFieldsKeepTheNewRecordsDefaults) {
  const TZelbusDB database =
      DatabaseFromJson(R"({"Instruments": [{"Spies": [{}]}], "Channels": [{}]})");
  TZelbusDB expected;
  expected.Instruments.push_back(std::make_unique<TDBInstrument>());
  expected.Instruments[0]->Spies.push_back(std::make_unique<TDBSpy>());
  expected.Channels.push_back(std::make_unique<TDBChannel>());
  EXPECT_EQ(saved(database), saved(expected));
}

TEST(DatabaseJson, ErrorsNameTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Instruments": [{"ID": 256}]})", "Instruments[0].ID : valeur hors de 0..255"},
      {R"({"Instruments": [{"ID": -1}]})", "Instruments[0].ID : valeur hors de 0..255"},
      {R"({"Instruments": [{"Version": "1.2"}]})", "Instruments[0].Version : entier attendu"},
      {R"({"Instruments": [{"Spies": [{"Lenght": 2}]}]})",
       "Instruments[0].Spies[0].Lenght : champ inconnu"},
      {R"({"Instruments": [{"Flashable": 1}]})", "Instruments[0].Flashable : booléen attendu"},
      {R"({"Instruments": [{"ChannelList": [21, "22"]}]})",
       "Instruments[0].ChannelList[1] : entier attendu"},
      {R"({"Kinds": [{"Picture": "Qk0*"}]})", "Kinds[0].Picture : base64 incorrect"},
      {R"({"Channels": [{"Names": [{"Text": "€ ok, 中 non"}]}]})",
       "Channels[0].Names[0].Text : caractère absent du jeu Windows-1252"},
      {R"({"History": ["a", 2]})", "History[1] : texte attendu"},
      {R"({"StreamVersion": 3})", "StreamVersion : version 2 attendue"},
      {R"([])", "base : objet attendu"},
      {R"({"Instruments": [{"UploadSpeed": 4294967296}]})",
       "Instruments[0].UploadSpeed : valeur hors de -2147483648..2147483647"},
  };
  for (const auto& [json, message] : cases) {
    try {
      DatabaseFromJson(json);
      ADD_FAILURE() << json;
    } catch (const DatabaseError& e) {
      EXPECT_STREQ(e.what(), message) << json;
    }
  }
  EXPECT_THROW(DatabaseFromJson("{\"History\": "), DatabaseError);
  EXPECT_THROW(DatabaseFromJson("{\"History\": [2e999]}"), DatabaseError);
}

}  // namespace
}  // namespace zelbus
