/*
 * Tests DatabaseEditor, which edits an in-memory TZelbusDB through numbered instruments, zones,
 * channels, kinds and names, records each edit as an undoable step and reports it through OnChange
 * as a DatabaseChange. Each fixture test starts from New() and keeps every reported change, so a
 * check can look at the part, action and rows an edit touched. Many checks serialise the whole
 * database with SaveToStream and compare bytes, so equality means identical stored data rather
 * than equal fields. The file tests cover saving, reopening, JSON import and export, the modified
 * flag and the read-only mode taken when another editor holds a file's lock.
 */
#include "session/database_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "database/language.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

using test::errorOf;
using test::readBytes;
using test::TempFolder;
using Part = DatabaseChange::Part;
using Action = DatabaseChange::Action;

// The demo database in JSON form, found in the source tree through a compile-time macro.
const std::string kDemoJson = std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json";

// Serialises the whole database; equal results mean identical saves, which is how undo is shown to
// restore everything.
std::vector<std::uint8_t> streamOf(const TZelbusDB& database) {
  ValueWriter writer;
  database.SaveToStream(writer);
  return writer.take();
}

// Reads a text file as lines, for a line-by-line comparison of two JSON exports.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A new database and every change the editor reports.
class DatabaseEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    editor.New();
    // Set after New(), so whatever New() does is not among the recorded changes.
    editor.OnChange = [this](const DatabaseChange& change) { changes.push_back(change); };
  }

  const TDBInstrument& instrument(int i) const { return *editor.Database().Instruments.at(i); }

  // An instrument with these zone addresses.
  int instrumentWithZones(const std::vector<int>& addresses) {
    // Each zone gets the given address and the formula r := x, which later checks use to tell
    // copies from originals.
    const int i = editor.AddInstrument();
    for (const int address : addresses) {
      TDBSpy zone;
      zone.Address = address;
      zone.RawToDisp = "r := x";
      editor.ReplaceZone(i, editor.AddZone(i), zone);
    }
    return i;
  }

  DatabaseEditor editor;
  std::vector<DatabaseChange> changes;
};

TEST_F(DatabaseEditorTest, PropertiesAreStoredAsTheRulesSayAndUndoneOneByOne) {
  const int i = editor.AddInstrument();
  const std::vector<std::uint8_t> added = streamOf(editor.Database());

  struct VersionCase {
    double shown;
    int stored;
  };
  // Version is shown with one decimal and stored in tenths: 2.3 gives 23, 0.05 rounds to 1 and
  // 25.5 gives 255, the highest; 25.6 would give 256 and is refused below.
  for (const VersionCase& c : {VersionCase{2.3, 23}, {0.05, 1}, {1.0, 10}, {25.5, 255}}) {
    editor.SetVersion(i, c.shown);
    EXPECT_EQ(instrument(i).Version, c.stored) << c.shown;
  }
  EXPECT_THROW(editor.SetVersion(i, 25.6), std::out_of_range);
  EXPECT_THROW(editor.SetWakeUpTime(i, 2), std::out_of_range);
  EXPECT_THROW(editor.SetUploadSpeed(i, 14400), std::out_of_range);
  EXPECT_THROW(editor.SetKindIndex(i, 0), std::out_of_range);  // no kind yet

  // Graying 1Fh stores 287; the list follows the check list's order.
  editor.SetChannelStates(i, {{0x15, ChannelState::kChecked},
                              {0x1F, ChannelState::kGrayed},
                              {0x20, ChannelState::kUnchecked},
                              {0x3A, ChannelState::kChecked}});
  // A checked channel stores its address and a grayed one its address plus 256 (0x1F is 31, so
  // 287); an unchecked one is left out.
  EXPECT_EQ(instrument(i).ChannelList, (std::vector<std::int32_t>{21, 287, 58}));
  const std::vector<ChannelItem> items = ChannelItemsOf(instrument(i));
  // ChannelItemsOf lists each address from 21 to 238, 218 items, so items[a - 21] holds address a
  // with its state read back from the stored list.
  ASSERT_EQ(items.size(), 218u);
  EXPECT_EQ(items.front(), (ChannelItem{21, ChannelState::kChecked}));
  EXPECT_EQ(items[0x1F - 21], (ChannelItem{0x1F, ChannelState::kGrayed}));
  EXPECT_EQ(items[0x20 - 21], (ChannelItem{0x20, ChannelState::kUnchecked}));

  editor.SetID(i, 200);
  editor.SetFlashable(i, true);
  editor.SetFlashable(i, true);  // no change, no step
  editor.SetUploadSpeed(i, 9600);
  EXPECT_EQ(changes.back().part, Part::kInstrument);
  EXPECT_EQ(changes.back().instrument, i);

  // Undo goes back one step at a time: first the speed returns to 115200, then Flashable to false,
  // since the repeated SetFlashable made no step.
  editor.Undo();
  EXPECT_EQ(instrument(i).UploadSpeed, 115200);
  EXPECT_TRUE(instrument(i).Flashable);
  editor.Undo();
  EXPECT_FALSE(instrument(i).Flashable);
  while (editor.CanUndo() && streamOf(editor.Database()) != added) editor.Undo();
  EXPECT_EQ(instrument(i).Version, 0);
  editor.Redo();
  EXPECT_EQ(instrument(i).Version, 23);
}

TEST_F(DatabaseEditorTest, NewChannelTakesTheLowestFreeAddressAfterSortingByAddress) {
  // In an empty database the first new channel is row 0 at address 21, the lowest allowed.
  EXPECT_EQ(editor.NewChannel(), 0);
  EXPECT_EQ(editor.Database().Channels[0]->Address, 21);

  editor.New();
  // Each NewChannel first sorts by address and then appends the lowest free one, which
  // ReplaceChannel overwrites; after the three calls the rows hold 21, 24, 22.
  for (const int address : {24, 21, 22}) {
    TDBChannel channel;
    channel.Address = static_cast<std::uint8_t>(address);
    editor.ReplaceChannel(editor.NewChannel(), channel);
  }
  const std::vector<std::uint8_t> before = streamOf(editor.Database());
  // Sorting gives 21, 22, 24, and the new channel takes 23, the lowest gap, as row 3.
  EXPECT_EQ(editor.NewChannel(), 3);
  std::vector<int> addresses;
  for (const auto& channel : editor.Database().Channels) addresses.push_back(channel->Address);
  EXPECT_EQ(addresses, (std::vector<int>{21, 22, 24, 23}));

  editor.Undo();
  // The sort belongs to the same undo step as the new channel, so undoing it brings back 21, 24,
  // 22.
  EXPECT_EQ(streamOf(editor.Database()), before);  // unsorted again

  while (editor.CanAddChannel()) editor.NewChannel();
  EXPECT_EQ(editor.Database().Channels.size(), 218u);
  EXPECT_FALSE(errorOf([&] { editor.NewChannel(); }).empty());
}

TEST_F(DatabaseEditorTest, DeletingAKindRenumbersTheInstrumentsAndUndoBringsThemBack) {
  for (int k = 0; k < 3; ++k) editor.SetKindCaption(editor.AddKind(), "Type " + std::to_string(k));
  for (const int kind : {0, 1, 2, -1, 2}) editor.SetKindIndex(editor.AddInstrument(), kind);
  const std::vector<std::uint8_t> before = streamOf(editor.Database());

  // Instruments of kind 1 drop to -1 and those of kind 2 shift down to 1, keeping indices in step
  // with the shorter Kinds list; -1 stays -1.
  editor.DeleteKind(1);
  std::vector<int> kinds;
  for (const auto& instrument : editor.Database().Instruments)
    kinds.push_back(instrument->KindIndex);
  EXPECT_EQ(kinds, (std::vector<int>{0, -1, 1, -1, 1}));
  ASSERT_EQ(editor.Database().Kinds.size(), 2u);
  EXPECT_EQ(editor.Database().Kinds[1]->Names[0].Text, "Type 2");
  EXPECT_EQ(changes.back().part, Part::kDatabase);

  editor.Undo();
  EXPECT_EQ(streamOf(editor.Database()), before);
}

TEST_F(DatabaseEditorTest, PastedZonesAreIndependentCopies) {
  const int source = instrumentWithZones({0x10, 0x20, 0x30});
  const int target = instrumentWithZones({0x99});

  // The clip holds rows 2 and 0 of the source, addresses 0x30 and 0x10.
  const std::vector<std::uint8_t> clip = editor.CopyZones(source, {2, 0});
  // The paste returns row 1, the first inserted row after the target's one zone, and reports rows
  // 1 and 2 as inserted.
  EXPECT_EQ(editor.PasteZones(target, clip), 1);
  EXPECT_EQ(changes.back().action, Action::kInserted);
  EXPECT_EQ(changes.back().rows, (std::vector<int>{1, 2}));
  const auto& pasted = instrument(target).Spies;
  ASSERT_EQ(pasted.size(), 3u);
  EXPECT_EQ(pasted[1]->Address, 0x10);  // list order, whatever the selection's
  EXPECT_EQ(pasted[2]->Address, 0x30);

  // Editing the pasted zones must leave the source's formula and caption as they were, showing
  // that the paste made copies rather than sharing zones.
  TDBSpy changed;
  changed.Assign(*pasted[1]);
  changed.RawToDisp = "r := x * 2";
  editor.ReplaceZone(target, 1, changed);
  editor.SetZoneCaption(target, 2, "Copie");
  EXPECT_EQ(instrument(source).Spies[0]->RawToDisp, "r := x");
  EXPECT_EQ(instrument(source).Spies[2]->Names[0].Text, "Nouveau");

  // Data that does not read is refused and changes nothing.
  const std::vector<std::uint8_t> before = streamOf(editor.Database());
  // The clip cut to its first six bytes, and a one-byte instrument clip, both fail to read.
  std::vector<std::uint8_t> damaged(clip.begin(), clip.begin() + 6);
  EXPECT_THROW(editor.PasteZones(target, damaged), StreamError);
  EXPECT_THROW(editor.PasteInstrument({0x07}), StreamError);
  EXPECT_EQ(streamOf(editor.Database()), before);
  // The failed pastes added no step, so this Undo removes the caption set on zone 2.
  editor.Undo();
  EXPECT_EQ(instrument(target).Spies[2]->Names[0].Text, "Nouveau");

  // Rows 2 and 0 go together whatever the order given, leaving the edited zone, which becomes row
  // 0; one Undo restores all three in place.
  editor.DeleteZones(target, {2, 0});
  ASSERT_EQ(instrument(target).Spies.size(), 1u);
  EXPECT_EQ(instrument(target).Spies[0]->RawToDisp, "r := x * 2");
  editor.Undo();
  EXPECT_EQ(instrument(target).Spies.size(), 3u);
  EXPECT_EQ(instrument(target).Spies[0]->Address, 0x99);

  // An instrument copied and pasted back serialises exactly as its source.
  const int copy = editor.PasteInstrument(editor.CopyInstrument(source));
  EXPECT_EQ(editor.CopyInstrument(copy), editor.CopyInstrument(source));
}

TEST_F(DatabaseEditorTest, SortingByTheSameKeyAgainReversesAndUndoRestoresTheOrder) {
  struct Row {
    int id;
    const char* name;
  };
  // Insertion order gives IDs 30, 10, 20; rows {1, 2, 0} name the old row now at each position.
  for (const Row& row : {Row{30, "compas"}, {10, "Anémomètre"}, {20, "Bouée"}}) {
    const int i = editor.AddInstrument();
    editor.SetID(i, row.id);
    editor.SetInstrumentCaption(i, row.name);
  }
  const auto ids = [this] {
    std::vector<int> found;
    for (const auto& instrument : editor.Database().Instruments) found.push_back(instrument->ID);
    return found;
  };
  editor.SortInstruments(InstrumentSortKey::kID);
  EXPECT_EQ(ids(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(changes.back().action, Action::kReordered);
  EXPECT_EQ(changes.back().rows, (std::vector<int>{1, 2, 0}));
  // Sorting again by the same key reverses the order; a different key starts ascending again.
  editor.SortInstruments(InstrumentSortKey::kID);
  EXPECT_EQ(ids(), (std::vector<int>{30, 20, 10}));
  editor.SortInstruments(InstrumentSortKey::kName);  // another key starts ascending
  EXPECT_EQ(ids(), (std::vector<int>{10, 20, 30}));
  // Two undos leave the state after the first sort, and the third restores insertion order.
  editor.Undo();
  editor.Undo();
  EXPECT_EQ(ids(), (std::vector<int>{10, 20, 30}));
  editor.Undo();
  EXPECT_EQ(ids(), (std::vector<int>{30, 10, 20}));
}

TEST_F(DatabaseEditorTest, NamesRefuseALanguageAlreadyThereAndKeepTheFirstFirst) {
  const int i = editor.AddInstrument();
  const NameOwner owner = NameOwner::Instrument(i);
  // A new instrument already holds a French name, Nouveau, so French is refused; the next names
  // get rows 1 and 2.
  EXPECT_EQ(errorOf([&] { editor.AddName(owner, language::kFrench); }), "Langue déjà supportée !");
  EXPECT_EQ(editor.AddName(owner, language::kEnglish), 1);
  EXPECT_EQ(editor.AddName(owner, language::kGerman), 2);
  // The row's own language is refused too.
  EXPECT_EQ(errorOf([&] { editor.ChangeLanguage(owner, 1, language::kEnglish); }),
            "Langue déjà supportée !");
  editor.ChangeLanguage(owner, 1, language::kDutch);
  editor.RenameName(owner, 2, "Kompaß");
  // The list gives the new order of rows 1 onward, German then Dutch; row 0 always stays first,
  // and a list naming row 0 is refused.
  editor.ReorderNames(owner, {2, 1});
  EXPECT_EQ(instrument(i).Names, (NameList{{"Nouveau", language::kFrench},
                                           {"Kompa\xDF", language::kGerman},
                                           {"Nouveau", language::kDutch}}));
  EXPECT_THROW(editor.ReorderNames(owner, {0, 1}), std::invalid_argument);
  EXPECT_EQ(changes.back().part, Part::kInstrumentNames);

  // A caption is the French name, wherever it is; without one nothing changes.
  editor.ReorderNames(owner, {2, 1});
  editor.DeleteName(owner, 0);
  editor.SetInstrumentCaption(i, "Compas");
  EXPECT_EQ(instrument(i).Names.size(), 2u);
  EXPECT_EQ(instrument(i).Names[0].Text, "Nouveau");
  editor.Undo();
  editor.SetInstrumentCaption(i, "Compas");
  EXPECT_EQ(instrument(i).Names[0].Text, "Compas");
}

TEST_F(DatabaseEditorTest, ModifiedFollowsTheStepsFromTheSavedState) {
  TempFolder folder;
  // Modified compares the current step with the one at the last save: undoing back to it clears
  // the flag, and redoing sets it again.
  EXPECT_FALSE(editor.Modified());
  editor.AddInstrument();
  EXPECT_TRUE(editor.Modified());
  editor.SaveAs(folder.file("a.tdb"));
  EXPECT_FALSE(editor.Modified());
  editor.SetID(0, 5);
  editor.Undo();
  EXPECT_FALSE(editor.Modified());
  editor.Redo();
  EXPECT_TRUE(editor.Modified());
  editor.Undo();
  editor.Undo();     // before the save
  editor.AddKind();  // the saved state cannot come back
  editor.Undo();
  // Back at the empty database: it differs from the saved file, and nothing older remains to undo.
  EXPECT_TRUE(editor.Modified());
  EXPECT_FALSE(editor.CanUndo());

  // The keystrokes of the history make one step; its lines end with CR LF.
  editor.SetHistory("1.0 : première");
  // The history is stored in a single-byte encoding, as the è of première shows, and one Undo goes
  // back past both calls.
  editor.SetHistory("1.0 : première\n1.1 : seconde");
  EXPECT_EQ(editor.Database().History, "1.0 : premi\xE8re\r\n1.1 : seconde");
  editor.Undo();
  EXPECT_EQ(editor.Database().History, "");
}

TEST(DatabaseEditorFiles, DemoDatabaseRoundTrip) {
  TempFolder folder;
  const std::string path = folder.file("demo.tdb");
  DatabaseEditor editor;
  // A JSON import leaves the editor modified and without a file name until SaveAs.
  editor.ImportJson(kDemoJson);
  EXPECT_TRUE(editor.Modified());
  EXPECT_TRUE(editor.FileName().empty());
  editor.SaveAs(path);
  editor.ExportJson(folder.file("before.json"));
  editor.Close();
  // The saved bytes are kept to show later that undoing every edit saves an identical file.
  const std::vector<std::uint8_t> original = readBytes(path);

  ASSERT_EQ(editor.Open(path), std::nullopt);
  EXPECT_FALSE(editor.Modified());
  // The first line of a zone's formula changes; the JSON form has a line per formula line.
  const std::string firstLine = "r:=x/10;";
  int zoneOwner = -1;
  int zone = -1;
  // Finds the first zone with a non-empty formula whose first line is not already firstLine, so
  // that the edit really changes it; the caption is set on another instrument.
  for (std::size_t i = 0; i < editor.Database().Instruments.size() && zone < 0; ++i) {
    const auto& spies = editor.Database().Instruments[i]->Spies;
    for (std::size_t z = 0; z < spies.size() && zone < 0; ++z)
      if (!spies[z]->RawToDisp.empty() && spies[z]->RawToDisp.rfind(firstLine, 0) != 0) {
        zoneOwner = static_cast<int>(i);
        zone = static_cast<int>(z);
      }
  }
  ASSERT_GE(zone, 0);
  const int renamed = zoneOwner == 0 ? 1 : 0;
  TDBSpy changed;
  changed.Assign(*editor.Database().Instruments[zoneOwner]->Spies[zone]);
  // Formula lines end with CR LF, and only the text before the first one is replaced.
  const std::size_t lineEnd = changed.RawToDisp.find("\r\n");
  changed.RawToDisp.replace(0, lineEnd, firstLine);
  const std::string formula = changed.RawToDisp;
  editor.ReplaceZone(zoneOwner, zone, changed);
  editor.SetInstrumentCaption(renamed, "Compas étalonné");
  EXPECT_TRUE(editor.Modified());

  // Undo of both: saved, the file is the original byte for byte.
  editor.Undo();
  editor.Undo();
  EXPECT_FALSE(editor.Modified());
  editor.Save();
  EXPECT_EQ(readBytes(path), original);

  // Redo both, save, close and reopen: the new formula and caption must survive the file, the
  // caption coming back in single-byte form.
  editor.Redo();
  editor.Redo();
  editor.Save();
  EXPECT_FALSE(editor.Modified());
  editor.Close();
  ASSERT_EQ(editor.Open(path), std::nullopt);
  EXPECT_EQ(editor.Database().Instruments[zoneOwner]->Spies[zone]->RawToDisp, formula);
  EXPECT_EQ(editor.Database().Instruments[renamed]->Names[0].Text, "Compas \xE9talonn\xE9");

  // The two exports have equal line counts and differ in two lines only: one holds the new first
  // formula line as a JSON string, the other the new caption.
  editor.ExportJson(folder.file("after.json"));
  const std::vector<std::string> before = linesOf(folder.file("before.json"));
  const std::vector<std::string> after = linesOf(folder.file("after.json"));
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::string> differences;
  for (std::size_t line = 0; line < after.size(); ++line)
    if (before[line] != after[line]) differences.push_back(after[line]);
  ASSERT_EQ(differences.size(), 2u);
  const std::string both = differences[0] + differences[1];
  EXPECT_NE(both.find("\"" + firstLine + "\""), std::string::npos);
  EXPECT_NE(both.find("Compas étalonné"), std::string::npos);
}

TEST(DatabaseEditorFiles, ALockedDatabaseOpensReadOnlyAndCannotBeSavedOver) {
  TempFolder folder;
  const std::string path = folder.file("locked.tdb");
  DatabaseEditor holder;
  holder.New();
  holder.AddInstrument();
  holder.SaveAs(path);  // holds the lock
  const std::vector<std::uint8_t> held = readBytes(path);

  DatabaseEditor editor;
  // Opening a file that another editor holds returns a warning and falls back to read-only mode
  // instead of failing.
  EXPECT_EQ(editor.Open(path),
            "Base de donnée verrouillée ou protégée, ouverture en lecture seule.");
  EXPECT_TRUE(editor.ReadOnly());
  // Edits are still allowed, but Save over the locked file throws, its bytes stay as they were,
  // and the editor remains modified.
  editor.DeleteInstrument(0);
  EXPECT_THROW(editor.Save(), DatabaseError);
  EXPECT_EQ(readBytes(path), held);
  EXPECT_TRUE(editor.Modified());

  // A file that cannot be written keeps the current one.
  EXPECT_THROW(editor.SaveAs(folder.file("absent/copy.tdb")), DatabaseError);
  EXPECT_EQ(editor.FileName(), path);
  // Saving to a writable new path switches to that file, leaves read-only mode and clears the
  // modified flag.
  editor.SaveAs(folder.file("copy.tdb"));
  EXPECT_FALSE(editor.ReadOnly());
  EXPECT_FALSE(editor.Modified());

  // A broken JSON file leaves the open database as it was.
  std::ofstream(folder.file("broken.json")) << "{\"Instruments\": 3}";
  EXPECT_THROW(editor.ImportJson(folder.file("broken.json")), DatabaseError);
  EXPECT_EQ(editor.FileName(), folder.file("copy.tdb"));
}

}  // namespace
}  // namespace zelbus::session
