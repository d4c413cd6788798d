/*
 * Tests the JSON form of a database: DatabaseToJson writes it, DatabaseFromJson reads it back, and
 * the result is compared byte for byte with the binary stream from SaveToStream. Fields absent
 * from the JSON must keep the defaults of a new record. Each refusal throws DatabaseError, whose
 * message gives the field's path, such as Instruments[0].Spies[0].Length, followed by a French
 * reason. Most bad inputs are built from valid JSON by replacing or removing one field through a
 * JSON pointer, so each row changes exactly one thing.
 */
#include "database/database_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "database/language.h"
#include "platform/text_1252.h"
#include "support/error_of.h"

namespace zelbus {
namespace {

using Json = nlohmann::ordered_json;

// The saved binary stream is the yardstick: comparing these bytes compares every stored field of
// two databases at once.
std::vector<std::uint8_t> saved(const TZelbusDB& database) {
  ValueWriter writer;
  database.SaveToStream(writer);
  return writer.take();
}

// The history is held in Windows-1252 and appears in JSON as UTF-8 split at CRLF, one string per
// line, with a final empty string standing for the trailing CRLF. The JSON must read back to the
// same file bytes and write again to the same text.
TEST(DatabaseJson, RoundTripKeepsEveryByteOfTheFile) {
  TZelbusDB database;
  database.History = text1252::fromUtf8("Première ligne\r\nSeconde\r\n");
  database.Kinds.push_back(std::make_unique<TDBInstrumentKind>());
  // The picture holds bytes 0x00 and 0xFF, which plain JSON text cannot carry; the error cases
  // show it travels as base64.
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
  // 1036 is the code of language::kFrench, written as a plain number next to the UTF-8 text.
  EXPECT_NE(json.find("{\"Text\": \"Contrôleur\", \"Language\": 1036}"), std::string::npos);
  // The grayed entry 93 + 256 is written as the single number 349.
  EXPECT_NE(json.find("\"ChannelList\": [92, 349]"), std::string::npos);
}

// The instrument gives only ID, Version and one spy Address, and the channel only Address 21.
// Everything else must equal a record fresh from make_unique, so both databases save to the same
// bytes.
TEST(DatabaseJson, MissingFieldsKeepTheNewRecordsDefaults) {
  const TZelbusDB database = DatabaseFromJson(
      R"({"Instruments": [{"ID": 0, "Version": 0, "Spies": [{"Address": 0}]}],
          "Channels": [{"Address": 21}]})");
  TZelbusDB expected;
  expected.Instruments.push_back(std::make_unique<TDBInstrument>());
  expected.Instruments[0]->Spies.push_back(std::make_unique<TDBSpy>());
  expected.Channels.push_back(std::make_unique<TDBChannel>());
  EXPECT_EQ(saved(database), saved(expected));
}

// Each row pairs a JSON text with the exact message it must raise. The path names the deepest
// field at fault, with an index for each array step. The misspelt key Lenght is refused as unknown
// rather than ignored.
TEST(DatabaseJson, ErrorsNameTheField) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"Instruments": [{"ID": 256}]})", "Instruments[0].ID : valeur hors de 0..255"},
      {R"({"Instruments": [{"ID": -1}]})", "Instruments[0].ID : valeur hors de 0..255"},
      {R"({"Instruments": [{"ID": 1, "Version": "1.2"}]})",
       "Instruments[0].Version : entier attendu"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "Spies": [{"Address": 1, "Lenght": 2}]}]})",
       "Instruments[0].Spies[0].Lenght : champ inconnu"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "Flashable": 1}]})",
       "Instruments[0].Flashable : booléen attendu"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "ChannelList": [21, "22"]}]})",
       "Instruments[0].ChannelList[1] : entier attendu"},
      {R"({"Kinds": [{"Picture": "Qk0*"}]})", "Kinds[0].Picture : base64 incorrect"},
      {R"({"Channels": [{"Address": 21, "Names": [{"Text": "€ ok, 中 non"}]}]})",
       "Channels[0].Names[0].Text : caractère absent du jeu Windows-1252"},
      {R"({"History": ["a", 2]})", "History[1] : texte attendu"},
      {R"({"StreamVersion": 3})", "StreamVersion : version 2 attendue"},
      {R"([])", "base : objet attendu"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "UploadSpeed": 4294967296}]})",
       "Instruments[0].UploadSpeed : valeur hors de -2147483648..2147483647"},
  };
  // ADD_FAILURE records a row that was accepted; any other exception type escapes the loop and
  // fails the test.
  for (const auto& [json, message] : cases) {
    try {
      DatabaseFromJson(json);
      ADD_FAILURE() << json;
    } catch (const DatabaseError& e) {
      EXPECT_STREQ(e.what(), message) << json;
    }
  }
  // Text cut short and a number beyond the range of double must both come out as DatabaseError,
  // not as a parser exception.
  EXPECT_THROW(DatabaseFromJson("{\"History\": "), DatabaseError);
  EXPECT_THROW(DatabaseFromJson("{\"History\": [2e999]}"), DatabaseError);
}

// A database that imports, then one field of it changed or removed per row: each is refused
// with the model's range and the field's path, as the channel address always was.
TEST(DatabaseJson, EveryFieldIsCheckedAgainstTheModelsRange) {
  // good imports cleanly; each row below sets or removes one field of a copy of it.
  const Json good = Json::parse(R"({
    "Kinds": [{"Names": [{"Text": "Vent", "Language": 1036}]}],
    "Channels": [{"Address": 60}],
    "Instruments": [{"ID": 70, "Version": 5, "KindIndex": 0, "UploadSpeed": 57600,
                     "WakeUpTime": 3, "ChannelList": [21, 494],
                     "Spies": [{"Address": 256, "Length": 2, "ResetMode": 4, "ResetValue": 65535,
                                "Hints": [{"Text": "", "Language": 1036}]}]}]})");
  ASSERT_EQ(DatabaseFromJson(good.dump()).Instruments.size(), 1u);
  // Channel lists accept the plain channels 21..238 and their grayed forms 277..494, which are the
  // same numbers plus 256; 239 and 276 fall in neither range.
  const std::string channels = "canal hors de 21..238 (grisé : 277..494)";
  const std::string speeds = "valeur autre que 9600, 19200, 38400, 57600, 115200";
  const struct {
    const char* pointer;
    std::optional<Json> value;  // none: the field is removed
    std::string error;
  } cases[] = {
      {"/Instruments/0/ChannelList/0", 99999, "Instruments[0].ChannelList[0] : " + channels},
      {"/Instruments/0/ChannelList/1", -3, "Instruments[0].ChannelList[1] : " + channels},
      {"/Instruments/0/ChannelList/0", 239, "Instruments[0].ChannelList[0] : " + channels},
      {"/Instruments/0/ChannelList/0", 256 + 20, "Instruments[0].ChannelList[0] : " + channels},
      {"/Instruments/0/ChannelList/0", 18446744073709551615u,
       "Instruments[0].ChannelList[0] : " + channels},
      {"/Instruments/0/KindIndex", 999, "Instruments[0].KindIndex : valeur hors de -1..0"},
      {"/Instruments/0/KindIndex", -2, "Instruments[0].KindIndex : valeur hors de -1..0"},
      {"/Instruments/0/UploadSpeed", -1, "Instruments[0].UploadSpeed : " + speeds},
      {"/Instruments/0/UploadSpeed", 12345, "Instruments[0].UploadSpeed : " + speeds},
      {"/Instruments/0/WakeUpTime", 100000, "Instruments[0].WakeUpTime : valeur hors de 3..255"},
      {"/Instruments/0/WakeUpTime", 2, "Instruments[0].WakeUpTime : valeur hors de 3..255"},
      {"/Instruments/0/ID", std::nullopt, "Instruments[0].ID : champ manquant"},
      {"/Instruments/0/Version", std::nullopt, "Instruments[0].Version : champ manquant"},
      {"/Instruments/0/Spies/0/Length", 1000000,
       "Instruments[0].Spies[0].Length : valeur hors de 1..2"},
      {"/Instruments/0/Spies/0/Length", 0, "Instruments[0].Spies[0].Length : valeur hors de 1..2"},
      {"/Instruments/0/Spies/0/Address", 65536,
       "Instruments[0].Spies[0].Address : valeur hors de 0..65535"},
      {"/Instruments/0/Spies/0/Address", std::nullopt,
       "Instruments[0].Spies[0].Address : champ manquant"},
      {"/Instruments/0/Spies/0/ResetMode", 5,
       "Instruments[0].Spies[0].ResetMode : valeur hors de 0..4"},
      {"/Instruments/0/Spies/0/ResetValue", -1,
       "Instruments[0].Spies[0].ResetValue : valeur hors de 0..65535"},
      {"/Instruments/0/Spies/0/Hints/0/Text", std::string(2049, 'a'),
       "Instruments[0].Spies[0].Hints[0].Text : texte de plus de 2048 caractères"},
      {"/Channels/0/Address", 999, "Channels[0].Address : valeur hors de 21..238"},
      {"/Channels/0/Address", 20, "Channels[0].Address : valeur hors de 21..238"},
      {"/Channels/0/Address", std::nullopt, "Channels[0].Address : champ manquant"},
  };
  // Assigning through the pointer replaces a field, while erase on the parent object removes the
  // key named by the pointer's last token.
  for (const auto& c : cases) {
    Json bad = good;
    const Json::json_pointer pointer(c.pointer);
    if (c.value)
      bad[pointer] = *c.value;
    else
      bad[pointer.parent_pointer()].erase(pointer.back());
    SCOPED_TRACE(bad.dump());
    EXPECT_EQ(test::errorOf([&] { DatabaseFromJson(bad.dump()); }), c.error);
  }
}

// A repeated key is refused, not silently overwritten, and its path is given even when other keys
// come between the two copies or the repeat sits deep inside arrays. A top-level array is refused
// with the plain object-expected error, whatever keys its elements share.
TEST(DatabaseJson, KeysGivenTwiceAreRefusedByTheirPath) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"History": "a", "History": "b"})", "History : champ en double"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "ChannelList": [21, 22], "ID": 2}]})",
       "Instruments[0].ID : champ en double"},
      {R"({"Instruments": [{"ID": 1, "Version": 1, "Spies": [{"Address": 1},
          {"Names": [{"Text": "a", "Language": 1036, "Text": "b"}]}]}]})",
       "Instruments[0].Spies[1].Names[0].Text : champ en double"},
  };
  for (const auto& [json, message] : cases)
    EXPECT_EQ(test::errorOf([&] { DatabaseFromJson(json); }), message) << json;
  EXPECT_EQ(test::errorOf([] { DatabaseFromJson(R"([{"a": 1}, {"a": 2}])"); }),
            "base : objet attendu");
}

}  // namespace
}  // namespace zelbus
