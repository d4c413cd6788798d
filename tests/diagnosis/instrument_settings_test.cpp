/*
 * Tests saving an instrument's editable zones to a JSON settings file, comparing such a file with
 * the instrument, and writing the saved values back, over a simulated boat whose bus runs on a
 * virtual clock. Each operation reads and writes words through a ZoneMemoryOpener. FaultyMemory
 * wraps the bus opener to inject unconfirmed addresses and overruled writes, and counts the
 * sessions opened. Restoring first compares, asks a confirmation callback only when something
 * differs, then writes difference by difference and reports each outcome.
 */
#include "diagnosis/instrument_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/virtual_clock.h"
#include "sim/virtual_boat_ports.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using namespace std::chrono_literals;
using Kind = SettingsDifference::Kind;
using Outcome = SettingsWrite::Outcome;

// The instrument's memory on the bus, with faults in the way: words whose address the
// instrument does not confirm, and words that take a value and then get their own back (the
// instrument overrules the write). Counts the operations that reached the memory.
class FaultyMemory final : public ZoneMemoryOpener {
 public:
  // Holds the wrapped opener by reference, so it must not outlive it.
  explicit FaultyMemory(ZoneMemoryOpener& bus) : bus_(bus) {}

  // Addresses whose read or write throws SpyException before anything reaches the bus.
  std::set<std::uint16_t> unconfirmed;
  // Addresses where a write lands and is then replaced by the word read just before it, so a
  // read-back finds the old value.
  std::set<std::uint16_t> overruled;
  // Number of Open calls, one per session, with or without faults.
  int opened = 0;

  std::unique_ptr<ZoneMemory> Open(const TDBInstrument& instrument) override {
    ++opened;
    return std::make_unique<Session>(*this, bus_.Open(instrument));
  }

 private:
  // Forwards each call to the bus session it wraps. It reaches the fault sets through its
  // FaultyMemory, so changes to those sets apply to sessions already open.
  struct Session final : ZoneMemory {
    Session(FaultyMemory& faults, std::unique_ptr<ZoneMemory> bus)
        : faults(faults), bus(std::move(bus)) {}
    std::uint16_t ReadWord(std::uint16_t address) override {
      check(address);
      return bus->ReadWord(address);
    }
    void WriteWord(std::uint16_t address, std::uint16_t value) override {
      check(address);
      // The old word is read first so that an overruled write can put it back; every write
      // therefore costs one extra bus read.
      const std::uint16_t own = bus->ReadWord(address);
      bus->WriteWord(address, value);
      if (faults.overruled.contains(address)) bus->WriteWord(address, own);
    }
    void check(std::uint16_t address) const {
      if (faults.unconfirmed.contains(address))
        throw SpyException("Valeur incorrecte du pointeur de ");
    }
    FaultyMemory& faults;
    std::unique_ptr<ZoneMemory> bus;
  };

  ZoneMemoryOpener& bus_;
};

// A log on channel 58 of a small boat: a coefficient, a two-word counter, a word it only
// reports, and a word of the WiFi key; the record as the network view holds it.
class InstrumentSettingsTest : public ::testing::Test {
 protected:
  // The boat has one instrument, the log on channel 58 (ID 12, version 18). Its memory holds
  // version 18, a WiFi key word, coefficient 1020, counter words 1 and 2, year 2024 and command
  // word 0. The record declares its zones in the order of the addZone calls, so Spies[2] is
  // Coefficient.
  InstrumentSettingsTest() {
    ports.add("sim:settings", sim::parseBoat(R"({
      "instruments": [{"name": "Loch", "channels": [
        {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}}],
        "memory": {"0x0001": 18, "0x0060": 16706, "0x0100": 1020, "0x0110": 1, "0x0111": 2,
                   "0x0418": 2024, "0x0019": 0}}]})"));
    engine.SetCommPort("sim:settings");
    // A failed open is reported, but the test goes on.
    EXPECT_TRUE(engine.OpenLink());
    engine.RaiseSubErrors = true;
    instrument.ID = 12;
    instrument.Version = 18;
    instrument.Names = {{"Loch", 1036}};
    instrument.NodeNumber = 58;
    instrument.ChannelList = {58};
    // With no reverse script this zone is read-only and stays out of the settings.
    addZone("Version", 0x0001, 1, "r:=x; s:=string(x); END.", "");
    // Editable, but a WiFi key: it is counted among the secret zones and not saved.
    addZone("WiFi_WPA_1", 0x0060, 1, "r:=x; s:=string(x); END.", "x:=trunc(r); END.");
    // Raw 1020 shows as 1.02. The reverse script rounds: 1.02 × 1000 + 0.5 = 1020.5, which
    // truncates to 1020.
    addZone("Coefficient", 0x0100, 1, "r:=x/1000; s:=string(r); END.",
            "x:=trunc(r*1000+0.5); END.");
    // Two words with the first as the high one: words 1 and 2 make 65536 + 2 = 65538, as saved()
    // shows.
    addZone("Impulsions", 0x0110, 2, "r:=x; s:=string(x)|\" imp\"; END.", "x:=trunc(r+0.5); END.");
    // The unit's manufacturing date and a command word: editable, but no settings.
    addZone("__FAB_ANNMOIS", 0x0418, 1, "r:=x; s:=string(x); END.", "x:=trunc(r); END.");
    addZone("SIMUL_TOUCHE_INIT", 0x0019, 1, "r:=x; s:=string(x); END.", "x:=trunc(r); END.");
  }
  ~InstrumentSettingsTest() override { engine.CloseLink(); }

  void addZone(const char* name, std::int32_t address, std::int32_t length, const char* rawToDisp,
               const char* dispToRaw) {
    auto zone = std::make_unique<TDBSpy>();
    zone->Names = {{name, 1036}};
    zone->Address = address;
    zone->Length = length;
    zone->RawToDisp = rawToDisp;
    zone->DispToRaw = dispToRaw;
    instrument.Spies.push_back(std::move(zone));
  }

  // What the boat's instrument holds, read without the bus.
  std::uint16_t word(std::uint16_t address) {
    // Reads the simulated memory directly, so no bus session is opened or counted.
    return ports.boat("sim:settings")->instrument(58)->memory(address);
  }

  void writeOnTheBoat(std::uint16_t address, std::uint16_t value) {
    // Goes through the plain bus opener, never through a FaultyMemory under test.
    opener.Open(instrument)->WriteWord(address, value);
  }

  // The settings SaveSettings should produce for this fixture: only Coefficient and Impulsions,
  // with a fixed date that the tests replace before comparing.
  InstrumentSettings saved() const {
    return {
        12,
        18,
        "Loch",
        "2024-07-09T12:00:00Z",
        {{0x0100, 1, "Coefficient", 1020, "1.02"}, {0x0110, 2, "Impulsions", 65538, "65538 imp"}}};
  }

  // Members are constructed in declaration order. The dispatcher, ports and engine take the clock,
  // and the opener takes the engine, so each must stay declared after what it uses.
  VirtualClock clock{std::chrono::sys_days{2024y / 7 / 9} + 12h};
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
  BusZoneMemoryOpener opener{engine};
  // Default display units and language 1036, whose texts the expected values use.
  ConversionContext context{clock, DisplayUnits{}, 1036};
  TDBInstrument instrument;
  test::TempFolder folder;
};

TEST_F(InstrumentSettingsTest, SavedSettingsComeBackAfterAChangeOnTheInstrument) {
  const std::string path = folder.file("loch.json");
  TextStatusBar status;
  status.SetText(StatusBar::kActivity, "Connecté");
  std::vector<std::string> shown;
  // Keeps only the activity panel, where the reading messages appear.
  status.OnChange = [&](int panel, const std::string& text) {
    if (panel == StatusBar::kActivity) shown.push_back(text);
  };
  const SettingsSaving saving = SaveSettings(path, opener, instrument, context, {}, &status);
  ASSERT_TRUE(saving.saved);
  EXPECT_EQ(saving.secretZones, 1);  // the WiFi key stays out of the file
  // Dated by the conversion clock, which the link's opening moved on a little.
  InstrumentSettings expected = saved();
  EXPECT_TRUE(saving.settings.date.starts_with("2024-07-09T12:00:")) << saving.settings.date;
  expected.date = saving.settings.date;
  EXPECT_EQ(saving.settings, expected);
  EXPECT_EQ(LoadSettingsFile(path), expected);
  // One message per saved zone, with the address in four hex digits. After them, the activity text
  // from before the save comes back.
  EXPECT_EQ(shown, (std::vector<std::string>{"Lecture de la zone Coefficient d'adresse 0100...",
                                             "Lecture de la zone Impulsions d'adresse 0110...",
                                             "Connecté"}));

  // Writing 1050 through the bus makes Coefficient differ from the file.
  writeOnTheBoat(0x0100, 1050);
  SettingsComparison comparison =
      CompareSettings(LoadSettingsFile(path), opener, instrument, context);
  ASSERT_EQ(comparison.differences.size(), 1u);
  const SettingsDifference& changed = comparison.differences[0];
  EXPECT_EQ(changed.kind, Kind::kValue);
  EXPECT_EQ(changed.Name(), "Coefficient");
  EXPECT_EQ(changed.AddressText(), "0100h");
  EXPECT_EQ(changed.instrumentValue, "1.05");
  // Raw texts are four hex digits followed by h: 1050 is 041Ah and 1020 is 03FCh.
  EXPECT_EQ(changed.InstrumentRawText(), "041Ah");
  EXPECT_EQ(changed.savedValue, "1.02");
  EXPECT_EQ(changed.SavedRawText(), "03FCh");
  // Only the two saved zones are compared.
  EXPECT_EQ(comparison.compared, 2);

  int asked = 0;
  const SettingsRestoring restoring = RestoreSettings(
      LoadSettingsFile(path), opener, instrument, context, [&](const SettingsComparison& listed) {
        ++asked;
        EXPECT_EQ(listed.differences.size(), 1u);
        return true;
      });
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(restoring.writes.size(), 1u);
  EXPECT_EQ(restoring.writes[0].outcome, Outcome::kWritten);
  EXPECT_TRUE(restoring.Complete());
  EXPECT_EQ(word(0x0100), 1020);
  // After the write, the zone's last conversion shows the restored value.
  EXPECT_EQ(instrument.Spies[2]->LastConversion().DisplayText, "1.02");
  EXPECT_TRUE(CompareSettings(LoadSettingsFile(path), opener, instrument, context).Same());

  // Nothing differs: nothing is asked nor written.
  FaultyMemory counted(opener);
  // A FaultyMemory with no faults only counts sessions, while the instrument already matches
  // saved().
  const SettingsRestoring again =
      RestoreSettings(saved(), counted, instrument, context, [&](const SettingsComparison&) {
        ++asked;
        return true;
      });
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(again.writes.empty());
  EXPECT_EQ(counted.opened, 2);  // the two readings
}

TEST_F(InstrumentSettingsTest, AnotherInstrumentsSettingsAreRefusedBeforeTheBus) {
  // The same zones as the log's, but under another ID and version.
  InstrumentSettings wind = saved();
  wind.id = 52;
  wind.version = 21;
  wind.name = "Anémomètre girouette";
  writeOnTheBoat(0x0100, 1050);
  FaultyMemory counted(opener);
  bool asked = false;
  try {
    RestoreSettings(wind, counted, instrument, context, [&](const SettingsComparison&) {
      asked = true;
      return true;
    });
    // Reached only if RestoreSettings returns without throwing.
    FAIL() << "another instrument's settings were taken";
  } catch (const SettingsMismatchError& e) {
    // Versions print as digits with a point, so 21 shows as v2.1.
    EXPECT_STREQ(e.what(),
                 "ces réglages sont ceux d'un instrument ID 52 (Anémomètre girouette v2.1), pas "
                 "de cet instrument ID 12 (Loch) : rien n'est lu ni écrit");
  }
  EXPECT_THROW(CompareSettings(wind, counted, instrument, context), SettingsMismatchError);
  EXPECT_FALSE(asked);
  // The identity check comes before any session is opened and before the callback runs, so the
  // instrument keeps 1050.
  EXPECT_EQ(counted.opened, 0);
  EXPECT_EQ(word(0x0100), 1050);
}

// The file is read whole before the instrument is reached: a damaged one is named with its
// fault, and the instrument keeps its values.
TEST_F(InstrumentSettingsTest, ADamagedFileIsRefusedWithItsFault) {
  // A valid file start up to the zones key; withZones closes the object around a zones value.
  const std::string head =
      R"({"format": "maintix-instrument-settings", "version": 1, "instrument": {"id": 12, )"
      R"("version": 18, "name": "Loch"}, "date": "2024-07-09T12:00:00Z", "zones": )";
  const auto withZones = [&](const std::string& zones) { return head + zones + "}"; };
  const std::string zone = R"({"address": 256, "length": 1, "name": "C", "raw": 1, "value": "1"})";
  // Replacing the first "12" in head, which is the ID, with 256 breaks the 0..255 range. A zone at
  // 255 of length 2 covers 00FFh and 0100h, so the next zone at 0100h overlaps it. € exists in
  // Windows-1252 but the snowman does not. Padding to exactly kLargestSettingsFile bytes still
  // gets parsed, while one byte more is refused by size.
  const struct {
    std::string content;
    const char* fault;
  } cases[] = {
      {"",
       "JSON incorrect : [json.exception.parse_error.101] parse error at line 1, column 1: "
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or "
       "a literal"},
      {"[1, 2]", "objet JSON attendu"},
      {R"({"format": "maintix-database", "version": 1})",
       "format : « maintix-instrument-settings » attendu : ce n'est pas un fichier de réglages "
       "d'instrument"},
      {R"({"format": "maintix-instrument-settings", "version": 2})",
       "version : version 1 attendue"},
      {R"({"format": "maintix-instrument-settings", "version": 1, "instrument": {"version": 18}})",
       "instrument.id : champ manquant"},
      {withZones("[]").replace(head.find("12"), 2, "256"), "instrument.id : valeur hors de 0..255"},
      {withZones("{}"), "zones : liste attendue"},
      {withZones(R"([{"address": 65536, "length": 1}])"),
       "zones[0].address : valeur hors de 0..65535"},
      {withZones(R"([{"address": 65535, "length": 2}])"),
       "zones[0].length : zone au-delà de l'adresse FFFFh"},
      {withZones(R"([{"address": 256, "length": 1, "name": "C", "raw": 70000, "value": "7"}])"),
       "zones[0].raw : valeur au-delà d'une zone d'un mot (0..65535)"},
      {withZones(R"([{"address": 256, "length": 2, "name": "C", "raw": -1, "value": "7"}])"),
       "zones[0].raw : valeur hors de 0..4294967295"},
      {withZones(R"([{"address": 256, "length": 1, "name": "C", "raw": "1", "value": "1"}])"),
       "zones[0].raw : entier attendu"},
      {withZones(R"([{"address": 256, "length": 1, "name": 5, "raw": 1, "value": "1"}])"),
       "zones[0].name : texte attendu"},
      {withZones(R"([{"address": 256, "length": 1, "name": "C", "raw": 1}])"),
       "zones[0].value : champ manquant"},
      {withZones(
           R"([{"address": 256, "length": 1, "name": "C", "raw": 1, "value": "1", "unit": "x"}])"),
       "zones[0].unit : champ inconnu"},
      {withZones(R"([{"address": 256, "address": 257, "length": 1}])"),
       "zones[0].address : champ en double"},
      {withZones("[" + zone + ", " + zone + "]"),
       "zones[1].address : mot 0100h déjà dans zones[0]"},
      {withZones(R"([{"address": 255, "length": 2, "name": "C", "raw": 1, "value": "1"}, )" + zone +
                 "]"),
       "zones[1].address : mot 0100h déjà dans zones[0]"},
      {withZones(R"([{"address": 256, "length": 1, "name": "€ ☃", "raw": 1, "value": "1"}])"),
       "zones[0].name : caractère absent du jeu Windows-1252"},
      {std::string(kLargestSettingsFile - 3, ' ') + "[1]", "objet JSON attendu"},
      {std::string(kLargestSettingsFile + 1, ' '),
       "plus de 1048576 octets, trop pour des réglages"},
  };
  const std::string path = folder.file("damaged.json");
  for (const auto& c : cases) {
    // Opened binary and truncating, so each case replaces the last one exactly and the size cases
    // keep their byte counts.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
    try {
      LoadSettingsFile(path);
      ADD_FAILURE() << c.fault << ": the file was taken";
    } catch (const SettingsFileError& e) {
      // Every fault is prefixed with the file's path in quotes.
      EXPECT_EQ(e.what(), "Fichier de réglages \"" + path + "\" : " + c.fault);
    }
  }
  // Loading never touched the instrument: the coefficient is still 1020.
  EXPECT_EQ(word(0x0100), 1020);

  const std::string absent = folder.file("absent.json");
  try {
    LoadSettingsFile(absent);
    ADD_FAILURE() << "a file that is not there was read";
  } catch (const SettingsFileError& e) {
    // The message ends with the system's text for the open error.
    EXPECT_EQ(e.what(),
              "Impossible d'ouvrir le fichier \"" + absent + "\". No such file or directory");
  }
  // A folder is refused like a missing file.
  EXPECT_THROW(LoadSettingsFile(folder.path().string()), SettingsFileError);
}

TEST_F(InstrumentSettingsTest, AValueTheInstrumentDoesNotKeepIsAFailureAndTheOthersGoOn) {
  // Both saved zones now differ: the coefficient is 1050 and the counter words are 1 and 7.
  writeOnTheBoat(0x0100, 1050);
  writeOnTheBoat(0x0111, 7);
  FaultyMemory faulty(opener);
  // The coefficient write lands and is undone, so its read-back is 1050, while the counter write
  // still goes ahead.
  faulty.overruled = {0x0100};
  const SettingsRestoring restoring =
      RestoreSettings(saved(), faulty, instrument, context, [](auto&) { return true; });
  ASSERT_EQ(restoring.writes.size(), 2u);
  EXPECT_EQ(restoring.writes[0].outcome, Outcome::kReadBackDiffers);
  EXPECT_EQ(restoring.writes[0].readBack, 1050u);
  EXPECT_EQ(restoring.writes[1].outcome, Outcome::kWritten);
  EXPECT_EQ(restoring.Failures(), 1);
  EXPECT_FALSE(restoring.Complete());
  // The counter is back to words 1 and 2, that is 65538.
  EXPECT_EQ(word(0x0110), 1);
  EXPECT_EQ(word(0x0111), 2);
  // The zone's last conversion shows what the instrument kept, not what was sent.
  EXPECT_EQ(instrument.Spies[2]->LastConversion().DisplayText, "1.05");
}

// As the zone list: an address the instrument does not confirm marks its zone, a silent
// instrument ends the reading; either way no file is written, and one already there stays.
TEST_F(InstrumentSettingsTest, ZonesThatCannotBeReadLeaveTheFileAsItWas) {
  const std::string path = folder.file("loch.json");
  // This content must survive every failed save below.
  std::ofstream(path) << "previous";
  FaultyMemory faulty(opener);
  faulty.unconfirmed = {0x0100};
  // Reading Coefficient's address throws, so that zone fails with kSpyFailed while Impulsions is
  // still read.
  SettingsSaving saving = SaveSettings(path, faulty, instrument, context);
  EXPECT_FALSE(saving.saved);
  ASSERT_EQ(saving.failures.size(), 1u);
  EXPECT_EQ(saving.failures[0].marker, std::string(zone_marker::kSpyFailed));
  EXPECT_EQ(saving.settings.zones.size(), 1u);  // the next zone was still read

  writeOnTheBoat(0x0111, 7);
  // The unread zone is listed as kUnread, and the counter, now words 1 and 7, differs.
  SettingsComparison comparison = CompareSettings(saved(), faulty, instrument, context);
  ASSERT_EQ(comparison.differences.size(), 2u);
  EXPECT_EQ(comparison.differences[0].kind, Kind::kUnread);
  EXPECT_EQ(comparison.differences[1].kind, Kind::kValue);
  EXPECT_FALSE(comparison.Same());

  instrument.NodeNumber = 70;  // nobody answers there
  instrument.ChannelList = {70};
  saving = SaveSettings(path, opener, instrument, context);
  EXPECT_FALSE(saving.saved);
  ASSERT_EQ(saving.failures.size(), 1u);
  // The first zone read gets no answer. That is a sub-channel failure carrying the bus's message,
  // and no further zone is tried.
  EXPECT_EQ(saving.failures[0].marker, std::string(zone_marker::kSubFailed));
  EXPECT_EQ(saving.failures[0].message, "Non réponse sous-canal en lecture");
  const SettingsRestoring restoring =
      RestoreSettings(saved(), opener, instrument, context, [](auto&) { return true; });
  // Against a silent instrument, no confirmation is asked and nothing is written.
  EXPECT_TRUE(restoring.comparison.silent);
  EXPECT_FALSE(restoring.confirmed);
  EXPECT_TRUE(restoring.writes.empty());
  EXPECT_EQ(test::readBytes(path),
            (std::vector<std::uint8_t>{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
}

// Zones the instrument's database entry no longer has as saved are listed and left alone; a
// cancel between two zones stops the writing.
TEST_F(InstrumentSettingsTest, ZonesGoneOrResizedAreReportedNotWritten) {
  InstrumentSettings settings = saved();
  // In the record, Version is read-only, Impulsions is two words long, 0x0200 has no zone, and
  // 0x0300 gets one just below.
  settings.zones = {{0x0001, 1, "Version", 17, "17"},
                    {0x0100, 1, "Coefficient", 1000, "1"},
                    {0x0110, 1, "Impulsions", 3, "3 imp"},
                    {0x0200, 1, "Ancienne", 4, "4"},
                    {0x0300, 1, "Autre", 5, "5"}};
  addZone("Nouvelle", 0x0300, 1, "r:=x; s:=string(x); END.", "x:=trunc(r); END.");
  const SettingsComparison comparison = CompareSettings(settings, opener, instrument, context);
  std::vector<Kind> kinds;
  for (const auto& d : comparison.differences) kinds.push_back(d.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kNoZone, Kind::kValue, Kind::kOtherLength,
                                      Kind::kNoZone, Kind::kValue}));
  // A zone missing from the record keeps the file's name. A zone the record has takes the record's
  // name, so 0x0300 shows as Nouvelle.
  EXPECT_EQ(comparison.differences[3].Name(), "Ancienne");
  EXPECT_EQ(comparison.differences[4].Name(), "Nouvelle");

  int writes = 0;
  // The cancel check turns true once a write has been announced, so the first write goes through
  // and the next one is stopped.
  const SettingsEvents events{[&] { return writes > 0; }};
  TextStatusBar status;
  status.OnChange = [&](int panel, const std::string& text) {
    // Counts the activity messages that start with Ecriture, one per announced write.
    writes += panel == StatusBar::kActivity && text.starts_with("Ecriture");
  };
  const SettingsRestoring restoring = RestoreSettings(
      settings, opener, instrument, context, [](auto&) { return true; }, events, &status);
  EXPECT_TRUE(restoring.cancelled);
  ASSERT_EQ(restoring.writes.size(), 1u);
  // The one write refers to difference 1, the coefficient.
  EXPECT_EQ(restoring.writes[0].difference, 1u);
  // The activity panel is emptied at the end, as it was before the restore.
  EXPECT_EQ(status.Text(StatusBar::kActivity), "");
  // Read-only, resized and cancelled zones keep their words; only 0x0100 took its saved 1000.
  EXPECT_EQ(word(0x0001), 18);
  EXPECT_EQ(word(0x0100), 1000);
  EXPECT_EQ(word(0x0110), 1);
  EXPECT_EQ(word(0x0300), 0);
}

}  // namespace
}  // namespace zelbus
