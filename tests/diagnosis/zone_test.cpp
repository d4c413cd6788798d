#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "diagnosis/named_spy.h"
#include "diagnosis/zone_list.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/virtual_clock.h"
#include "sim/virtual_boat_ports.h"
#include "support/local_time.h"

namespace zelbus {
namespace {

// An instrument's memory that records what goes through it, and fails where it is told to.
class FakeMemory final : public ZoneMemoryOpener {
 public:
  // Word contents by address; reading an address never set inserts and returns 0, which is why
  // unset zones read as 0.
  std::map<std::uint16_t, std::uint16_t> words;
  // Every address read, in order, so tests can check which of the two words of a zone came first.
  std::vector<std::uint16_t> reads;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> writes;
  // Addresses at which an access throws; fail checks subErrorAt first, so an address in both sets
  // raises SubException.
  std::set<std::uint16_t> spyErrorAt, subErrorAt;
  // opened counts calls to Open; open counts Sessions still alive, so 0 after a call means that
  // call released its session.
  int opened = 0, open = 0;

  // Each call hands out a new Session holding a reference back to this memory, so the FakeMemory
  // must outlive every session.
  std::unique_ptr<ZoneMemory> Open(const TDBInstrument&) override {
    ++opened;
    return std::make_unique<Session>(*this);
  }

 private:
  struct Session final : ZoneMemory {
    explicit Session(FakeMemory& memory) : memory(memory) { ++memory.open; }
    ~Session() override { --memory.open; }
    // The failure check comes before logging, so an access that throws is never recorded in reads.
    std::uint16_t ReadWord(std::uint16_t address) override {
      memory.fail(address);
      memory.reads.push_back(address);
      return memory.words[address];
    }
    // A failing write leaves both writes and words unchanged, which is how tests see that nothing
    // reached the instrument.
    void WriteWord(std::uint16_t address, std::uint16_t value) override {
      memory.fail(address);
      memory.writes.emplace_back(address, value);
      memory.words[address] = value;
    }
    FakeMemory& memory;
  };

  void fail(std::uint16_t address) const {
    if (subErrorAt.contains(address)) throw SubException(TZelbusComm::readNoAnswer());
    if (spyErrorAt.contains(address)) throw SpyException("Valeur incorrecte du pointeur de ");
  }
};

using Writes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

class ZoneTest : public ::testing::Test {
 protected:
  // Appends a zone whose formulas copy the raw word to the display and round the display value to
  // the nearest integer on the way back; resetMode 0 means no reset. The returned reference stays
  // valid while more zones are added, because Spies holds unique_ptrs and growing the vector does
  // not move the zones.
  TDBSpy& addZone(const char* name, std::int32_t address, std::int32_t length,
                  std::uint8_t resetMode = 0, std::int32_t resetValue = 0) {
    auto zone = std::make_unique<TDBSpy>();
    zone->Names = {{name, 1036}};
    zone->Address = address;
    zone->Length = length;
    zone->RawToDisp = "r:=x; s:=string(x); END.";
    zone->DispToRaw = "x:=trunc(r+0.5); END.";
    zone->ResetMode = resetMode;
    zone->ResetValue = resetValue;
    instrument.Spies.push_back(std::move(zone));
    return *instrument.Spies.back();
  }
  // Collects each row's value text in row order.
  std::vector<std::string> values(const ZoneList& list) const {
    std::vector<std::string> shown;
    for (const ZoneRow& row : list.Rows()) shown.push_back(row.value);
    return shown;
  }

  // 14:00 on the 9th of the month, local time.
  VirtualClock clock{test::localTime(2024, 7, 9, 14, 0, 0)};
  ConversionContext context{clock, DisplayUnits{}, 1036};
  TDBInstrument instrument;
  FakeMemory memory;
};

// A two-word zone at 0x0110 holding 0x0001 then 0x0002 reads as 0x00010002, that is 65538, shown
// raw as eight hex digits with an h suffix.
TEST_F(ZoneTest, TwoWordZonesTakeTheHighWordAtTheirAddress) {
  TDBSpy& zone = addZone("Impulsions", 0x0110, 2);
  memory.words = {{0x0110, 0x0001}, {0x0111, 0x0002}};
  ReadZone(memory, instrument, zone, context);
  EXPECT_EQ(memory.reads, (std::vector<std::uint16_t>{0x0110, 0x0111}));
  EXPECT_EQ(zone.LastConversion().RawValue, 65538u);
  EXPECT_EQ(zone.LastConversion().RawText, "00010002h");
  EXPECT_EQ(zone.LastConversion().DisplayText, "65538");
  EXPECT_EQ(memory.open, 0);  // the endpoint of the read is gone

  // An edit writes the high word first; a named write starts from the last word.
  ZoneList list(&instrument);
  // EndEdit converts '65538' back to 0x00010002 and writes 0x0001 to 0x0110 before 0x0002 to
  // 0x0111.
  ASSERT_TRUE(list.EndEdit(0, memory, "65538", context));
  EXPECT_EQ(memory.writes, (Writes{{0x0110, 0x0001}, {0x0111, 0x0002}}));
  EXPECT_EQ(list.Rows()[0].rawValue, "00010002h");
  memory.writes.clear();
  // WriteNamedSpy returns the value it wrote and writes the same two words in the opposite order,
  // address plus one first.
  EXPECT_EQ(WriteNamedSpy("Impulsions", &instrument, memory, 65538, context), 65538);
  EXPECT_EQ(memory.writes, (Writes{{0x0111, 0x0002}, {0x0110, 0x0001}}));
}

TEST_F(ZoneTest, EditingNeedsAFormulaBackToRawAndANumber) {
  addZone("Coefficient", 0x0100, 1);
  addZone("Compteur", 0x0101, 1).DispToRaw.clear();
  ZoneList list(&instrument);
  // BeginEdit gives the display text to edit; a zone with an empty DispToRaw cannot be edited and
  // gives nullopt.
  EXPECT_EQ(list.BeginEdit(0, context), "0");
  EXPECT_EQ(list.BeginEdit(1, context), std::nullopt);
  try {
    // A comma as decimal separator is rejected while parsing, before any memory is touched.
    list.EndEdit(0, memory, "1,5", context);
    FAIL() << "a text that is no number was written";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'1,5' n'est pas une valeur en virgule flottante correcte");
  }
  EXPECT_TRUE(memory.writes.empty());
  // A failed exchange marks the row instead of raising.
  memory.spyErrorAt = {0x0100};
  EXPECT_FALSE(list.EndEdit(0, memory, "3", context));
  EXPECT_EQ(list.Rows()[0].value, "!!!!");
  // spyErrorAt still holds 0x0100 here; FakeMemory checks subErrorAt first, so the SubException
  // wins and the raw column shows '****'.
  memory.subErrorAt = {0x0100};
  EXPECT_FALSE(list.EndEdit(0, memory, "3", context));
  EXPECT_EQ(list.Rows()[0].rawValue, "****");
}

// The user sees why, and the instrument keeps its value, when the text or its conversion fails.
TEST_F(ZoneTest, AnEditWhoseConversionFailsWritesNothing) {
  // Each case fails either when parsing the typed text (NaN, infinity, a value beyond double
  // range) or inside the DispToRaw script, whose error carries line and column; in the second
  // script the position lands on the line after the CRLF.
  TDBSpy& zone = addZone("Coefficient", 0x0100, 1);
  const struct {
    const char* text;
    const char* dispToRaw;
    const char* error;
  } cases[] = {
      {"nan", nullptr, "'nan' n'est pas une valeur en virgule flottante correcte"},
      {"-inf", nullptr, "'-inf' n'est pas une valeur en virgule flottante correcte"},
      {"1e5000", nullptr, "'1e5000' n'est pas une valeur en virgule flottante correcte"},
      {"5", "x:=y; END.",
       "'5' ne se convertit pas en valeur brute : Unknown variable:y  formula:x:=y; "
       "(ligne 1, colonne 1)"},
      {"5", "x:=r;\r\n  IF x>y THEN { x:=0; }\r\nEND.",
       "'5' ne se convertit pas en valeur brute : Unknown variable:y Formula:x>y "
       "(ligne 2, colonne 8)"},
      {"5", "WHILE 1 DO { } END.",
       "'5' ne se convertit pas en valeur brute : Overflow WHILE count limit (set max. 65000) "
       "(ligne 1, colonne 7)"},
  };
  ZoneList list(&instrument);
  for (const auto& c : cases) {
    // A null dispToRaw restores the rounding formula, so in those cases only the typed text is at
    // fault.
    zone.DispToRaw = c.dispToRaw ? c.dispToRaw : "x:=trunc(r+0.5); END.";
    try {
      list.EndEdit(0, memory, c.text, context);
      ADD_FAILURE() << c.text << " was written";
    } catch (const ConversionError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_TRUE(memory.writes.empty());
  // opened stays 0 because every conversion failed before the memory was opened.
  EXPECT_EQ(memory.opened, 0);

  // A large value goes through the script as it is, and the script's bounds apply.
  zone.DispToRaw =
      "x:=trunc(r*1000+0.5); IF x<500 THEN { x:=500; } IF x>2000 THEN { x:=2000; } END.";
  // 1e200 times 1000 rounds to far above 2000, so the script's upper bound writes 2000.
  ASSERT_TRUE(list.EndEdit(0, memory, "1e200", context));
  EXPECT_EQ(memory.writes, (Writes{{0x0100, 2000}}));
}

// A script that loops long stops at the cancel of the reading it is part of.
TEST_F(ZoneTest, CancellingAReadingCutsTheRunningScript) {
  // Nested endless loops keep the first zone's RawToDisp running until the cancel callback says
  // stop.
  addZone("Boucle", 0x0100, 1).RawToDisp = "WHILE 1 DO { WHILE 1 DO { } } END.";
  addZone("Suivante", 0x0101, 1);
  int asked = 0;
  // The first callable is asked whether to cancel and says yes from its 101st call; asked staying
  // below 110 shows the script stops soon after.
  const ZoneLoopEvents events{[&asked] { return ++asked > 100; }, {}};
  for (const bool onlyFirst : {false, true}) {
    ZoneList list(&instrument);
    asked = 0;
    EXPECT_TRUE(list.ReadZones(memory, context, 0, onlyFirst, events).cancelled);
    // The cancelled row shows '----' and the next row is never read, whether the loop covers all
    // rows or only the first.
    EXPECT_EQ(values(list), (std::vector<std::string>{"----", "????"}));
    EXPECT_LT(asked, 110);
    EXPECT_EQ(instrument.Spies[0]->LastConversion().ErrorText, "Script cancelled");
  }
}

TEST_F(ZoneTest, ResetWritesFixedValuesAndTheLocalDate) {
  // Reset mode 1 writes resetValue over the zone's length: 5 becomes the two words 0x0000 and
  // 0x0005.
  addZone("Compteur", 0x0200, 2, 1, 5);
  addZone("Libre", 0x0300, 1);
  // Reset mode 3 writes local time: with the clock at 14:00 on the 9th the word is 0x0E09, 14 in
  // the high byte and 9 in the low byte.
  addZone("Jour/heure", 0x0209, 1, 3);
  ZoneList list(&instrument);
  const ZoneLoopResult result = list.ResetAll(memory, context, {});
  // done counts the two zones that have a reset mode; the zone with mode 0 is skipped.
  EXPECT_EQ(result.done, 2);
  EXPECT_EQ(memory.writes, (Writes{{0x0200, 0x0000}, {0x0201, 0x0005}, {0x0209, 0x0E09}}));
  EXPECT_EQ(list.Rows()[0].rawValue, "00000005h");
  EXPECT_EQ(list.Rows()[1].value, "????");  // no reset mode: left alone
  EXPECT_EQ(list.Rows()[2].rawValue, "0E09h");
}

TEST_F(ZoneTest, ASilentInstrumentEndsAReadingButNotAReset) {
  // Each zone's reset value is its own address, so row values 16 to 19 are 0x10 to 0x13 in
  // decimal.
  for (std::uint16_t address : {0x10, 0x11, 0x12, 0x13}) addZone("Zone", address, 1, 1, address);
  memory.subErrorAt = {0x11};
  ZoneList list(&instrument);
  // ResetAll goes on after the SubException at 0x11: it marks that row and still writes the two
  // zones after it.
  ZoneLoopResult result = list.ResetAll(memory, context, {});
  EXPECT_EQ(values(list), (std::vector<std::string>{"16", "****", "18", "19"}));
  EXPECT_EQ(result.subFailures, 1);
  EXPECT_EQ(memory.writes, (Writes{{0x10, 0x10}, {0x12, 0x12}, {0x13, 0x13}}));

  list.Fill(&instrument);
  result = list.ReadZones(memory, context, std::nullopt, false, {});
  EXPECT_EQ(values(list), (std::vector<std::string>{"16", "****", "????", "????"}));
  EXPECT_EQ(result.done, 1);

  // A zone whose address is not confirmed only marks its row.
  memory.subErrorAt.clear();
  // A SpyException only marks its own row with '!!!!', and the reading goes on to the rows after
  // it.
  memory.spyErrorAt = {0x11};
  list.Fill(&instrument);
  result = list.ReadZones(memory, context, std::nullopt, false, {});
  EXPECT_EQ(values(list), (std::vector<std::string>{"16", "!!!!", "18", "19"}));
  EXPECT_EQ(result.spyFailures, 1);
}

TEST_F(ZoneTest, ReadingStartsAtTheSelectedRowAndStopsOnCancel) {
  for (std::uint16_t address = 0; address < 6; ++address) addZone("Zone", address, 1);
  memory.words = {{0, 10}, {1, 11}, {2, 12}, {3, 13}, {4, 14}, {5, 15}};
  ZoneList list(&instrument);
  // Starting at row 4 with onlyFirst false reads rows 4 and 5 and leaves the rows before them
  // untouched.
  list.ReadZones(memory, context, 4, false, {});  // "Tout rafraîchir" from the fifth row
  EXPECT_EQ(values(list), (std::vector<std::string>{"????", "????", "????", "????", "14", "15"}));

  list.Fill(&instrument);
  // With onlyFirst true only the starting row is read.
  list.ReadZones(memory, context, 2, true, {});  // "Rafraîchir selection"
  EXPECT_EQ(values(list), (std::vector<std::string>{"????", "????", "12", "????", "????", "????"}));

  list.Fill(&instrument);
  int read = 0;
  const ZoneLoopEvents events{[&read] { return read == 2; },
                              [&](std::size_t row) { read += list.Rows()[row].value != "????"; }};
  EXPECT_TRUE(list.ReadZones(memory, context, std::nullopt, false, events).cancelled);
  EXPECT_EQ(values(list), (std::vector<std::string>{"10", "11", "????", "????", "????", "????"}));
}

TEST_F(ZoneTest, TheStatusBarShowsTheZoneThenGetsItsTextBack) {
  addZone("Contraste", 0x0101, 1);
  TextStatusBar status;
  status.SetText(StatusBar::kActivity, "Connecté");
  status.SetText(StatusBar::kStatistics, "tcr:1");
  std::vector<std::string> shown;
  status.OnChange = [&](int panel, const std::string& text) {
    if (panel == StatusBar::kActivity) shown.push_back(text);
  };
  ZoneList list(&instrument);
  // During the reading the activity panel shows the zone's name and its address in four hex
  // digits, then gets its earlier text back; the statistics panel ends up empty.
  list.ReadZones(memory, context, std::nullopt, false, {}, &status);
  EXPECT_EQ(shown, (std::vector<std::string>{"Lecture de la zone Contraste d'adresse 0101...",
                                             "Connecté"}));
  EXPECT_EQ(status.Text(StatusBar::kStatistics), "");

  // A named read puts the text back, unless the read failed.
  EXPECT_EQ(ReadNamedSpy("Contraste", &instrument, memory, context, &status), 0);
  EXPECT_EQ(status.Text(StatusBar::kActivity), "Connecté");
  EXPECT_EQ(ReadNamedSpy("contraste", &instrument, memory, context, &status), -1);
  EXPECT_EQ(ReadNamedSpy("Contraste", nullptr, memory, context, &status), -1);
  memory.spyErrorAt = {0x0101};
  EXPECT_EQ(ReadNamedSpy("Contraste", &instrument, memory, context, &status), -1);
  // After a failed read the activity text stays at the reading message instead of being restored.
  EXPECT_EQ(status.Text(StatusBar::kActivity), "Lecture en cours...  (Contraste)");
}

// The table fixes the endpoint for each node number and channel list; the number in each choice is
// either the node or one of the listed channels.
TEST(ZoneEndpoint, TheNodeNumberChoosesTheEndpoint) {
  struct Case {
    std::int32_t node;
    std::vector<std::int32_t> channels;
    ZoneEndpointChoice choice;
  };
  for (const Case& c : {Case{5, {}, {false, 5}}, Case{30, {287, 40}, {true, 40}},
                        Case{30, {287}, {true, 30}}, Case{20, {40}, {false, 20}}}) {
    TDBInstrument instrument;
    instrument.NodeNumber = c.node;
    instrument.ChannelList = c.channels;
    EXPECT_EQ(ChooseZoneEndpoint(instrument), c.choice) << c.node;
  }
}

// Three instruments with the same zone address, each holding its own value: which one answers
// shows which endpoint spoke.
TEST(ZoneEndpoint, EndpointsReachTheInstrumentOnTheBus) {
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  // The first instrument answers at display address 5 and the others on channels 30 and 40, each
  // holding a different word at 0x0010.
  ports.add("sim:zones", sim::parseBoat(R"({
    "instruments": [
      {"displays": [{"address": 5}], "memory": {"0x0010": 111}},
      {"channels": [{"channel": 30}], "memory": {"0x0010": 222}},
      {"channels": [{"channel": 40}], "memory": {"0x0010": 333}}
    ]})"));
  TZelbusComm engine{clock, dispatcher, ports};
  engine.SetCommPort("sim:zones");
  ASSERT_TRUE(engine.OpenLink());
  // Makes a failed exchange raise SubException, which the absent-node check at the end relies on.
  engine.RaiseSubErrors = true;
  const ConversionContext context{clock, DisplayUnits{}, 1036};
  BusZoneMemoryOpener opener(engine);

  struct Case {
    std::int32_t node;
    std::vector<std::int32_t> channels;
    std::int32_t value;
  };
  // The value read shows which instrument answered: node 5 reaches 111, a list containing 40
  // reaches 333 and a list with only 287 reaches 222 on channel 30.
  for (const Case& c : {Case{5, {}, 111}, Case{30, {287, 40}, 333}, Case{30, {287}, 222}}) {
    TDBInstrument instrument;
    instrument.NodeNumber = c.node;
    instrument.ChannelList = c.channels;
    auto zone = std::make_unique<TDBSpy>();
    zone->Names = {{"Zone", 1036}};
    zone->Address = 0x10;
    zone->RawToDisp = "r:=x; s:=string(x); END.";
    instrument.Spies.push_back(std::move(zone));
    EXPECT_EQ(ReadNamedSpy("Zone", &instrument, opener, context), c.value) << c.node;
    // Writing the value plus one and reading it back shows that the write reached the same
    // instrument.
    EXPECT_EQ(WriteNamedSpy("Zone", &instrument, opener, c.value + 1, context), c.value + 1);
    EXPECT_EQ(ReadNamedSpy("Zone", &instrument, opener, context), c.value + 1) << c.node;
    // No socket stays open between calls: each read or write releases its endpoint.
    EXPECT_TRUE(engine.Sockets().empty());
  }
  // Nobody answers at address 7: the exchange fails, and the named read says -1.
  TDBInstrument absent;
  absent.NodeNumber = 7;
  TDBSpy zone;
  EXPECT_THROW(ReadZone(opener, absent, zone, context), SubException);
  engine.CloseLink();
}

}  // namespace
}  // namespace zelbus
