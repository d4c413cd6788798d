/*
 * Checks that ListContainers picks, from a folder, the .ozm containers that fit one instrument ID,
 * and that FirmwareRows turns them into captioned rows from the database. Each test builds a fresh
 * Folder, which writes six files and two database instruments. It then lists the containers for ID
 * 12 and checks their names, their order and the contents of the rows.
 */
#include "session/firmware_catalog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "firmware/ozm_writer.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

constexpr std::int32_t kEnglish = 2057;

// Appends an instrument record with the given ID, version and per-language names; the database
// holds it through a unique_ptr.
void addInstrument(TZelbusDB& database, int id, int version, NameList names) {
  auto instrument = std::make_unique<TDBInstrument>();
  instrument->ID = id;
  instrument->Version = version;
  instrument->Names = std::move(names);
  database.Instruments.push_back(std::move(instrument));
}

// Writes one container whose comment is "Version " plus the version text, so rows can be told
// apart by their comment. compatible lists the other IDs the container declares it fits, and is
// empty by default.
void writeContainer(const test::TempFolder& folder, const char* name, int id, const char* version,
                    std::vector<std::int32_t> compatible = {}) {
  OzmHeader header;
  header.Identifier = id;
  header.Version = version;
  header.Comments = std::string("Version ") + version;
  header.Compatible = std::move(compatible);
  WriteOzmFile(folder.file(name), header, {"S2080000001122334455"});
}

// A firmware folder for a log (ID 12): its release, a beta, a container of another instrument
// that declares it fits, a container of another instrument, and files that are no containers.
struct Folder {
  Folder() {
    writeContainer(folder, "b-loch-18.ozm", 12, "1.8");
    writeContainer(folder, "a-loch-19.ozm", 12, "1.9");
    writeContainer(folder, "c-loch-20.ozm", 40, "2.0", {11, 12});
    writeContainer(folder, "d-compas.ozm", 13, "1.4");
    // A file that ends right after an empty Identifier, which the listing is expected to skip.
    std::ofstream(folder.file("e-abime.ozm")) << "[CONFIGURATION]\r\nIdentifier=";
    std::ofstream(folder.file("notes.txt")) << "pas un conteneur";
    // Database versions are integers, so 18 matches the container version "1.8". Only the French
    // name of the beta record carries the BETA_ mark.
    addInstrument(database, 12, 18, {{"Loch", 1036}, {"Log", kEnglish}});
    addInstrument(database, 12, 19, {{"BETA_Loch", 1036}, {"Log", kEnglish}});
  }
  test::TempFolder folder;
  TZelbusDB database;
};

TEST(FirmwareCatalog, TheContainersThatFitAnInstrumentAreListedByName) {
  Folder f;
  // Expected: the two ID 12 containers and the ID 40 one that lists 12 as compatible, sorted by
  // file name. d-compas (ID 13), the cut-off file and notes.txt are left out.
  const auto containers = ListContainers(f.folder.path().string(), 12);
  std::vector<std::string> names;
  for (const auto& entry : containers)
    names.push_back(std::filesystem::path(entry.file).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a-loch-19.ozm", "b-loch-18.ozm", "c-loch-20.ozm"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListContainers(f.folder.file("absent"), 12).empty());
}

TEST(FirmwareCatalog, RowsNameTheDatabasesInstrumentAndKeepTheBetaMark) {
  Folder f;
  const auto containers = ListContainers(f.folder.path().string(), 12);
  const auto french = FirmwareRows(containers, f.database, 1036);
  // The container of ID 40 has no instrument in the database: no row.
  ASSERT_EQ(french.size(), 2u);
  // Row 0 is the first listed container, a-loch-19 ("1.9"), which matches version 19, so its
  // caption is that record's BETA_ name.
  EXPECT_EQ(french[0].caption, "BETA_Loch");
  EXPECT_EQ(french[0].version, "1.9");
  EXPECT_EQ(french[0].comment, "Version 1.9");
  EXPECT_EQ(french[0].container, 0u);
  // Only the length of the date is checked, since the file time depends on when the test runs.
  EXPECT_EQ(french[0].date.size(), 16u);  // "15/01/2024 11:20"
  EXPECT_EQ(french[1].caption, "Loch");
  EXPECT_EQ(french[1].container, 1u);
  const auto english = FirmwareRows(containers, f.database, kEnglish);
  ASSERT_EQ(english.size(), 2u);
  // The BETA_ mark is held only by the French name, yet it is put before the English name "Log".
  EXPECT_EQ(english[0].caption, "BETA_Log");
  EXPECT_EQ(english[1].caption, "Log");
}

}  // namespace
}  // namespace zelbus::session
