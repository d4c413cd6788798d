/*
 * Tests the binary form and behaviour of the database records: TZelbusDB with its instruments,
 * spies, kinds and channels, written by SaveToStream or WriteData into a ValueWriter and read back
 * through a ValueReader. Expected bytes are compared as whole vectors. sampleDatabase supplies one
 * filled database to save, load, copy and search. Further tests cover version checks with a
 * confirm callback, rollback on damaged input, lookups by ID and by channel, language names, which
 * run-time fields Assign copies, reset values from a virtual clock, and copy and paste through an
 * in-memory clipboard.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>

#include "database/db_instrument.h"
#include "database/language.h"
#include "database/spy_list.h"
#include "database/zelbus_db.h"
#include "platform/virtual_clock.h"
#include "support/local_time.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes saved(const TZelbusDB& database) {
  ValueWriter writer;
  database.SaveToStream(writer);
  return writer.take();
}

// Gives one record's bytes without a whole database; the clipboard tests show the same bytes are
// stored as the clipboard block.
Bytes written(const TClipObject& object) {
  ValueWriter writer;
  object.WriteData(writer);
  return writer.take();
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Maps characters to bytes one for one, with no terminator, for the text parts of expected
// streams.
Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// A database with one instrument of two spies, a kind and a channel.
TZelbusDB sampleDatabase() {
  TZelbusDB database;
  auto instrument = std::make_unique<TDBInstrument>();
  instrument->ID = 12;
  instrument->Version = 18;
  instrument->Flashable = true;
  instrument->KindIndex = 0;
  // 22 + 256 is the grayed form of channel 22; the lookup and FirstChannel tests show how such
  // entries are treated.
  instrument->ChannelList = {21, 22 + 256};
  instrument->Names = {{"Loch", language::kFrench}, {"Log", language::kEnglish}};
  for (int address : {0x100, 0x102}) {
    auto spy = std::make_unique<TDBSpy>();
    spy->Address = address;
    // The spy at 0x102 is two bytes long and the one at 0x100 is one byte long.
    spy->Length = address == 0x102 ? 2 : 1;
    spy->Hints[0].Text = "Ligne 1\r\nLigne 2";
    spy->RawToDisp = "s := r";
    spy->ResetMode = 1;
    spy->ResetValue = 1000;
    instrument->Spies.push_back(std::move(spy));
  }
  database.Instruments.push_back(std::move(instrument));
  database.Kinds.push_back(std::make_unique<TDBInstrumentKind>());
  database.Kinds[0]->Picture = {'B', 'M', 1, 2, 3};
  database.Channels.push_back(std::make_unique<TDBChannel>());
  database.Channels[0]->Address = 58;
  database.History = "Création\r\n";
  return database;
}

// The ten bytes are pinned exactly. Loading them into a filled sampleDatabase must replace rather
// than merge, so all three lists and the history end empty.
TEST(ZelbusDB, NewDatabaseIsTenBytesAndLoadsBackEmpty) {
  const Bytes bytes = saved(TZelbusDB{});
  EXPECT_EQ(bytes, (Bytes{0x02, 0x02, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00}));
  TZelbusDB database = sampleDatabase();
  ValueReader reader(bytes);
  database.LoadFromStream(reader);
  EXPECT_TRUE(database.Instruments.empty());
  EXPECT_TRUE(database.Kinds.empty());
  EXPECT_TRUE(database.Channels.empty());
  EXPECT_EQ(database.History, "");
}

// A default instrument writes exactly these bytes, with its default name text in the middle;
// changing any default or the field order changes this vector.
TEST(ZelbusDB, NewInstrumentRecordBytes) {
  const Bytes expected =
      concat({{0x02, 0x02, 0x02, 0x00, 0x02, 0x00, 0x08, 0x08, 0x02, 0xFF, 0x04, 0x00, 0xC2, 0x01,
               0x00, 0x01, 0x06, 0x07},
              text("Nouveau"),
              {0x03, 0x0C, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x03, 0x08}});
  EXPECT_EQ(written(TDBInstrument{}), expected);
}

// Loading must consume the whole stream, and saving again must give the same bytes. The checks
// show the grayed channel 22 + 256 read back as 278 and the CRLF in a hint kept.
TEST(ZelbusDB, SaveAndLoadKeepEveryStoredField) {
  const TZelbusDB original = sampleDatabase();
  const Bytes bytes = saved(original);
  TZelbusDB loaded;
  ValueReader reader(bytes);
  loaded.LoadFromStream(reader);
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(saved(loaded), bytes);
  const TDBInstrument& instrument = *loaded.Instruments.at(0);
  EXPECT_EQ(instrument.ChannelList, (std::vector<std::int32_t>{21, 278}));
  EXPECT_EQ(instrument.Spies.at(1)->Length, 2);
  EXPECT_EQ(instrument.Spies.at(0)->Hints.at(0).Text, "Ligne 1\r\nLigne 2");
  EXPECT_EQ(loaded.Kinds.at(0)->Picture, (Bytes{'B', 'M', 1, 2, 3}));
  EXPECT_EQ(loaded.History, "Création\r\n");
}

TEST(ZelbusDB, StoredValuesAreKeptToTheirWidth) {
  // ID 300 and version 258 in an instrument record, channel address 256+58.
  const Bytes instrument =
      concat({{0x02, 0x02, 0x03, 0x2C, 0x01, 0x03, 0x02, 0x01, 0x09, 0x07, 0x02, 0xFF, 0x04,
               0x00, 0xC2, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x03, 0x08}});
  TDBInstrument record;
  ValueReader reader(instrument);
  record.ReadData(reader);
  // Each value is cut to its field's width: 300 - 256 = 44 and 258 - 256 = 2.
  EXPECT_EQ(record.ID, 44);
  EXPECT_EQ(record.Version, 2);
  EXPECT_TRUE(record.Flashable);
  EXPECT_FALSE(record.Sleepable) << "a boolean byte other than 9 reads as false";
  EXPECT_TRUE(record.Names.empty()) << "the stored list replaces the creation default";

  const Bytes channel = {0x02, 0x02, 0x02, 0x00, 0x03, 0x3A, 0x01,
                         0x01, 0x00, 0x06, 0x00, 0x06, 0x00};
  TDBChannel catalogued;
  ValueReader channelReader(channel);
  catalogued.ReadData(channelReader);
  // The channel's stored 256 + 58 is likewise cut to 58.
  EXPECT_EQ(catalogued.Address, 58);
}

// A version-0 spy carries no hint list. Reading it yields NewHintList() and StreamVersion 2, and
// writing it gives the same bytes as a fresh spy with the same fields, with 2 at index 1.
TEST(ZelbusDB, SpyOfVersionZeroHasNoHintListAndIsWrittenBackAsVersionTwo) {
  const Bytes version0 =
      concat({{0x02, 0x00, 0x03, 0x00, 0x01, 0x02, 0x02, 0x01, 0x06, 0x03},
              text("Cpt"),
              {0x03, 0x0C, 0x04, 0x00, 0x06, 0x00, 0x06, 0x00, 0x02, 0x01, 0x02, 0x00}});
  TSpyList list;
  // A spy list stream wraps its records between a leading 0x01 and a trailing 0x00, the same
  // framing the clipboard list shows.
  const Bytes listBytes = concat({{0x01}, version0, {0x00}});
  ValueReader reader(listBytes);
  list.ReadData(reader);
  ASSERT_EQ(list.Spies.size(), 1u);
  const TDBSpy& spy = *list.Spies[0];
  EXPECT_EQ(spy.Address, 0x100);
  EXPECT_EQ(spy.Length, 2);
  EXPECT_EQ(spy.Names, (NameList{{"Cpt", language::kFrench}}));
  EXPECT_EQ(spy.Hints, NewHintList());
  EXPECT_EQ(spy.ResetMode, 1);
  EXPECT_EQ(spy.StreamVersion, 2);

  TDBSpy fresh;
  fresh.Address = 0x100;
  fresh.Length = 2;
  fresh.Names = spy.Names;
  fresh.ResetMode = 1;
  EXPECT_EQ(written(spy), written(fresh));
  EXPECT_EQ(written(spy)[1], 0x02);
}

// Version 3 is refused without asking. Version 1 asks the confirm callback on each load, and an
// empty callback counts as no without being called, so only two questions are recorded. A refusal
// throws and keeps the sample's one instrument; an accepted version-1 file empties it.
TEST(ZelbusDB, VersionsAboveTwoAreRefusedAndOlderOnesAsk) {
  const Bytes version3 = {0x02, 0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00};
  const Bytes version1 = {0x02, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00};
  const auto load = [](const Bytes& bytes, const ConfirmFunction& confirm) -> std::string {
    TZelbusDB database = sampleDatabase();
    ValueReader reader(bytes);
    try {
      database.LoadFromStream(reader, confirm);
    } catch (const DatabaseError& e) {
      EXPECT_EQ(database.Instruments.size(), 1u) << "a refused file changes nothing";
      return e.what();
    }
    EXPECT_TRUE(database.Instruments.empty());
    return "chargée";
  };
  std::vector<std::string> questions;
  // Builds a confirm callback that records each question and returns the fixed reply.
  const auto answer = [&](bool yes) {
    return [&questions, yes](std::string_view question) {
      questions.emplace_back(question);
      return yes;
    };
  };
  EXPECT_EQ(load(version3, answer(true)),
            "Base de données de version trop récente, veuillez-mettre à jour l'application !");
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(load(version1, answer(true)), "chargée");
  EXPECT_EQ(load(version1, answer(false)), "Opération annulée par l'utilisateur !");
  EXPECT_EQ(load(version1, {}), "Opération annulée par l'utilisateur !");
  EXPECT_EQ(questions, (std::vector<std::string>(2, DatabaseError::oldVersionQuestion())));
}

// A stream cut three bytes short and a bad tag where the instrument list starts must both throw
// StreamError and leave the sample as it was. That includes NodeNumber, set only in memory, which
// shows the objects were not replaced.
TEST(ZelbusDB, DamagedStreamLeavesTheDatabaseAsItWas) {
  const Bytes good = saved(sampleDatabase());
  Bytes wrongTag = good;
  wrongTag[2] = 0x05;  // where the instrument list starts
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes(good.begin(), good.end() - 3), StreamError::readError()},
      {wrongTag, StreamError::badValue()},
  };
  for (const auto& [bytes, message] : cases) {
    TZelbusDB database = sampleDatabase();
    database.Instruments[0]->NodeNumber = 58;
    ValueReader reader(bytes);
    try {
      database.LoadFromStream(reader);
      ADD_FAILURE() << "loaded a damaged stream";
    } catch (const StreamError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(saved(database), good);
    EXPECT_EQ(database.Instruments[0]->NodeNumber, 58);
  }
}

// FindInstrument returns the first record matching both ID and version, so the duplicate second
// record is never returned, and a wrong version gives null.
TEST(ZelbusDB, Lookups) {
  TZelbusDB database;
  const auto add = [&](std::uint8_t id, std::uint8_t version, std::vector<std::int32_t> channels) {
    database.Instruments.push_back(std::make_unique<TDBInstrument>());
    database.Instruments.back()->ID = id;
    database.Instruments.back()->Version = version;
    database.Instruments.back()->ChannelList = std::move(channels);
    return database.Instruments.back().get();
  };
  TDBInstrument* first = add(12, 18, {});
  add(12, 18, {});
  TDBInstrument* withId = add(70, 5, {92});
  TDBInstrument* byChannel = add(0, 0, {110 + 256, 92});
  EXPECT_EQ(database.FindInstrument(12, 18), first);
  EXPECT_EQ(database.FindInstrument(12, 17), nullptr);
  EXPECT_EQ(database.FindInstrument(70, 5), withId);
  EXPECT_EQ(database.FindInstrumentByChannel(92), byChannel) << "ID 70 lists 92 but is not ID 0";
  EXPECT_EQ(database.FindInstrumentByChannel(110), byChannel) << "found in its +256 form";
  EXPECT_EQ(database.FindInstrumentByChannel(366), byChannel);
  EXPECT_EQ(database.FindInstrumentByChannel(93), nullptr);

  database.Channels.push_back(std::make_unique<TDBChannel>());
  database.Channels.push_back(std::make_unique<TDBChannel>());
  database.Channels[1]->Address = 58;
  // A new TDBChannel holds address 21, so FindChannel(21) finds the first record.
  EXPECT_EQ(database.FindChannel(21), database.Channels[0].get());
  EXPECT_EQ(database.FindChannel(58), database.Channels[1].get());
  EXPECT_EQ(database.FindChannel(59), nullptr);
}

// Entries stored with 256 added are grayed and skipped; when none is left, FirstChannel gives -1,
// as it does for an empty list.
TEST(ZelbusDB, FirstChannelSkipsTheGrayedOnes) {
  TDBInstrument instrument;
  EXPECT_EQ(instrument.FirstChannel(), -1);
  instrument.ChannelList = {21 + 256, 58, 22};
  EXPECT_EQ(instrument.FirstChannel(), 58);
  instrument.ChannelList = {21 + 256};
  EXPECT_EQ(instrument.FirstChannel(), -1);
}

// 1049 is not one of the six named languages and gets the French name. GetName picks the name in
// the current language, falls back to French, and gives empty text when neither exists. The
// current language is global, so the test sets French back at the end for later tests.
TEST(Language, NamesAndCurrentLanguage) {
  EXPECT_EQ(LanguageName(1036), "Français (040C)");
  EXPECT_EQ(LanguageName(1043), "Néerlandais (0413)");
  EXPECT_EQ(LanguageName(1049), "Français (040C)");
  ASSERT_EQ(LanguageNames().size(), 6u);
  EXPECT_EQ(LanguageNames()[0].code, 1031);

  TDBInstrument instrument;
  instrument.Names = {{"Anémomètre", language::kFrench}, {"Wind", language::kEnglish}};
  EXPECT_EQ(instrument.GetName(), "Anémomètre");
  SetCurrentLanguage(language::kEnglish);
  EXPECT_EQ(instrument.GetName(), "Wind");
  SetCurrentLanguage(language::kGerman);
  EXPECT_EQ(instrument.GetName(), "Anémomètre") << "French when the language is missing";
  instrument.Names = {{"Wind", language::kEnglish}};
  EXPECT_EQ(instrument.GetName(), "");
  SetCurrentLanguage(language::kFrench);
}

TEST(ZelbusDB, AssignCopiesStoredFieldsAndTheNetworkViewsRunTimeOnes) {
  TZelbusDB database = sampleDatabase();
  TDBInstrument& source = *database.Instruments[0];
  source.NodeNumber = 58;
  source.BusNode = FlashSlave{58, {12, 18, 60}};
  source.SubValue25 = 7;
  source.Spies[0]->MutableConversion().DisplayText = "12.5 kn";
  source.Spies[0]->MutableConversion().RawValue = 125;

  TDBInstrument copy;
  copy.Assign(source);
  EXPECT_EQ(written(copy), written(source));
  EXPECT_EQ(copy.NodeNumber, 58);
  EXPECT_EQ(copy.BusNode, source.BusNode);
  EXPECT_EQ(copy.SubValue25, 7);
  EXPECT_EQ(copy.SubValue26, TDBInstrument::kNotRead);
  ASSERT_EQ(copy.Spies.size(), 2u);
  EXPECT_NE(copy.Spies[0].get(), source.Spies[0].get()) << "spies are new objects";
  EXPECT_EQ(copy.Spies[0]->LastConversion().DisplayText, "????") << "results stay behind";
  EXPECT_EQ(copy.Spies[0]->LastConversion().RawValue, 0u);
  EXPECT_EQ(copy.Spies[0]->LastConversion().RawText, "????");

  TDBChannel channel;
  database.Channels[0]->ImageIndex = 4;
  database.Channels[0]->DisplayText = "5.2";
  channel.Assign(*database.Channels[0]);
  EXPECT_EQ(channel.Address, 58);
  EXPECT_EQ(channel.ImageIndex, 4);
  EXPECT_EQ(channel.DisplayText, "????");
}

// Mode 0 gives no value and mode 1 the stored ResetValue. Modes 3 and 4 pack two clock fields as
// high and low bytes: the hour 14 with the day 15, and the minute 7 with the second 33.
TEST(ZelbusDB, ResetRawValueFromTheLocalDateAndTime) {
  VirtualClock clock(test::localTime(2009, 3, 15, 14, 7, 33));
  TDBSpy spy;
  spy.ResetValue = 1234;
  const std::map<int, std::optional<std::uint32_t>> expected = {
      {0, std::nullopt}, {1, 1234}, {2, 2307}, {3, 14 * 256 + 15}, {4, 7 * 256 + 33}};
  for (const auto& [mode, value] : expected) {
    spy.ResetMode = static_cast<std::uint8_t>(mode);
    EXPECT_EQ(spy.ResetRawValue(clock), value) << "mode " << mode;
  }
}

// A clipboard in memory, which may refuse to open.
class MemoryClipboard : public Clipboard {
 public:
  bool Open() override { return !busy; }
  void Close() override { ++closes; }
  // A missing format gives nullopt, which paste treats as nothing to paste.
  std::optional<Bytes> Data(std::string_view format) override {
    const auto it = formats.find(std::string(format));
    if (it == formats.end()) return std::nullopt;
    return it->second;
  }
  void SetData(std::string_view format, Bytes bytes) override {
    formats[std::string(format)] = std::move(bytes);
  }

  std::map<std::string, Bytes> formats;
  bool busy = false;
  int closes = 0;
};

// Each record is stored as its written bytes under CF_ followed by its type name. The instrument
// block is then grown by 16 zero bytes, and pasting must read one record and ignore the rest. Six
// closes match three copies and three pastes.
TEST(Clipboard, RecordsTravelAsTheirValueStreamUnderTheirFormat) {
  MemoryClipboard clipboard;
  const TZelbusDB database = sampleDatabase();
  const TDBInstrument& instrument = *database.Instruments[0];
  instrument.CopyToClipboard(clipboard);
  instrument.Spies[1]->CopyToClipboard(clipboard);
  TSpyList spies;
  for (const auto& spy : instrument.Spies) {
    spies.Spies.push_back(std::make_unique<TDBSpy>());
    spies.Spies.back()->Assign(*spy);
  }
  spies.CopyToClipboard(clipboard);
  EXPECT_EQ(clipboard.formats.at("CF_TDBInstrument"), written(instrument));
  EXPECT_EQ(clipboard.formats.at("CF_TDBSpy"), written(*instrument.Spies[1]));
  const Bytes list = clipboard.formats.at("CF_TSpyList");
  EXPECT_EQ(list.front(), 0x01);
  EXPECT_EQ(list.back(), 0x00);

  // The clipboard may hand a block larger than what was written.
  clipboard.formats["CF_TDBInstrument"].resize(clipboard.formats["CF_TDBInstrument"].size() + 16);
  TDBInstrument pasted;
  pasted.PasteFromClipboard(clipboard);
  EXPECT_EQ(written(pasted), written(instrument));
  TSpyList pastedSpies;
  pastedSpies.PasteFromClipboard(clipboard);
  EXPECT_EQ(written(pastedSpies), list);
  TDBSpy spy;
  spy.PasteFromClipboard(clipboard);
  EXPECT_EQ(spy.Address, 0x102);
  EXPECT_EQ(clipboard.closes, 6);
}

// An empty clipboard leaves the spy unchanged, and a truncated record throws StreamError without
// touching it; the clipboard is closed both times. A busy clipboard throws ClipboardError with its
// fixed message.
TEST(Clipboard, NothingToPasteOrBadDataLeaveTheObjectAsItWas) {
  MemoryClipboard clipboard;
  TDBSpy spy;
  spy.Address = 0x200;
  const Bytes before = written(spy);
  spy.PasteFromClipboard(clipboard);
  EXPECT_EQ(written(spy), before);

  Bytes truncated = written(TDBSpy{});
  truncated.resize(truncated.size() - 2);
  clipboard.formats["CF_TDBSpy"] = truncated;
  EXPECT_THROW(spy.PasteFromClipboard(clipboard), StreamError);
  EXPECT_EQ(written(spy), before);
  EXPECT_EQ(clipboard.closes, 2);

  clipboard.busy = true;
  try {
    spy.PasteFromClipboard(clipboard);
    ADD_FAILURE();
  } catch (const ClipboardError& e) {
    EXPECT_STREQ(e.what(), "Impossible d'ouvrir le Presse-papiers");
  }
}

}  // namespace
}  // namespace zelbus
