/*
 * Tests how a database is saved to and loaded from disk, and how a document locks the file it has
 * open. A helper builds small databases, which are written with SaveToFile and read back with
 * LoadFromFile. File modes are read through stat and set through chmod, so each test can check the
 * bytes, the permissions and the folder's listing together. Damaged files are made by editing a
 * saved byte stream in memory, and death tests cap the file size in a child process to break a
 * save halfway. The lock fixture saves a file with mode 0664 before each test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "database/database_document.h"
#include "database/zelbus_db.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// A database of `historySize` bytes of history and one instrument.
TZelbusDB database(std::size_t historySize = 10, std::uint8_t id = 12) {
  TZelbusDB db;
  db.Instruments.push_back(std::make_unique<TDBInstrument>());
  db.Instruments[0]->ID = id;
  // The history length is the size knob: 1 << 20 bytes crosses the 64 KiB file-size cap used in
  // the death tests, while 10 or 1000 bytes stay far below it.
  db.History = std::string(historySize, 'h');
  return db;
}

// Masks st_mode with 0777 so only permission bits are compared; a regular file of mode 0100640
// gives 0640. A failed stat is reported through EXPECT, and the zeroed struct then gives 0.
unsigned modeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

// On failure, ASSERT leaves only this helper, not the calling test, so the test goes on with the
// old mode.
void setMode(const std::string& path, unsigned mode) {
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

using test::errorOf;

// Saving over a file whose mode was changed to 0640 must keep 0640 and leave only that one name in
// the folder. The load then sees the second save: ID 61 and 20 history bytes.
TEST(DatabaseFile, SavedFileLoadsBackAndKeepsItsPermissions) {
  TempFolder folder;
  const std::string path = folder.file("Zelbus.tdb");
  database(10, 60).SaveToFile(path);
  setMode(path, 0640);
  database(20, 61).SaveToFile(path);
  EXPECT_EQ(modeOf(path), 0640u);
  TZelbusDB loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Instruments.at(0)->ID, 61);
  EXPECT_EQ(loaded.History.size(), 20u);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Zelbus.tdb"});
}

// Each message joins a French prefix, the quoted path and the system's text for the failure: a
// missing file, a missing parent folder and a mode-0444 file each give their own reason.
TEST(DatabaseFile, FilesThatCannotBeOpenedOrCreatedSayWhy) {
  TempFolder folder;
  const std::string missing = folder.file("absent.tdb");
  EXPECT_EQ(errorOf([&] { TZelbusDB().LoadFromFile(missing); }),
            "Impossible d'ouvrir le fichier \"" + missing + "\". No such file or directory");
  const std::string noFolder = folder.file("absent/Zelbus.tdb");
  EXPECT_EQ(errorOf([&] { TZelbusDB().SaveToFile(noFolder); }),
            "Impossible de créer le fichier \"" + noFolder + "\". No such file or directory");
  const std::string readOnly = folder.file("ro.tdb");
  database().SaveToFile(readOnly);
  const auto before = readBytes(readOnly);
  // Write bits are removed after the first save, so saving 99 history bytes must fail and leave
  // the first save's bytes in place.
  setMode(readOnly, 0444);
  EXPECT_EQ(errorOf([&] { database(99).SaveToFile(readOnly); }),
            "Impossible de créer le fichier \"" + readOnly + "\". Permission denied");
  EXPECT_EQ(readBytes(readOnly), before) << "the read-only file is untouched";
}

// Each damage is named with the file and the byte where the faulty value starts, and the open
// database stays as it was.
TEST(DatabaseFile, DamagedFilesNameTheFileAndTheByteAndKeepTheOpenDatabase) {
  TempFolder folder;
  TZelbusDB withSpy = database(10);
  withSpy.Instruments[0]->Spies.push_back(std::make_unique<TDBSpy>());
  // A length stored as a 16-bit number, easy to find.
  withSpy.Instruments[0]->Spies[0]->Length = 0x5A5A;
  ValueWriter writer;
  withSpy.SaveToStream(writer);
  const std::vector<std::uint8_t> good = writer.take();
  const std::vector<std::uint8_t> lengthBytes = {value_tag::kInt16, 0x5A, 0x5A};
  // std::search returns end when the three bytes are absent, which makes lengthAt equal
  // good.size() and stops the test at the ASSERT; otherwise lengthAt is the offset of the kInt16
  // tag byte.
  const auto lengthAt = static_cast<std::size_t>(
      std::search(good.begin(), good.end(), lengthBytes.begin(), lengthBytes.end()) - good.begin());
  ASSERT_LT(lengthAt, good.size());
  // Rewrites the found 16-bit length as an 8-bit one: it drops the two data bytes after the tag,
  // turns the tag into kInt8 and inserts the new byte, so the stream is one byte shorter.
  // withLength(2) is the valid file; the cases expect 0 and 3 to be refused at the tag's offset.
  const auto withLength = [&](std::uint8_t length) {
    std::vector<std::uint8_t> bytes = good;
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt) + 1,
                bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt) + 3);
    bytes[lengthAt] = value_tag::kInt8;
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt) + 1, length);
    return bytes;
  };
  std::vector<std::uint8_t> wrongTag = good;
  wrongTag[2] = 0x05;  // where the instrument list starts
  std::vector<std::uint8_t> cut = withLength(2);
  cut.resize(cut.size() - 4);  // in the history, the last value
  // Each case gives the bytes to write, the expected error and the offset of the faulty value. The
  // unchanged stream is itself refused because 0x5A5A is not an accepted length. For the cut file,
  // the read error is placed eight bytes before the shortened end, where the history value starts.
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
    std::size_t offset;
  } cases[] = {
      {"length 0x5A5A", good, StreamError::badValue(), lengthAt},
      {"length 0", withLength(0), StreamError::badValue(), lengthAt},
      {"length 3", withLength(3), StreamError::badValue(), lengthAt},
      {"wrong tag", wrongTag, StreamError::badValue(), 2},
      {"cut", cut, StreamError::readError(), cut.size() - 8},
  };
  // The open database is first loaded from the valid stream with length 2, so each failed load
  // below can be shown to have left that length alone.
  TZelbusDB open;
  const std::vector<std::uint8_t> lengthTwo = withLength(2);
  ValueReader reader(lengthTwo);
  open.LoadFromStream(reader);
  ASSERT_EQ(open.Instruments.at(0)->Spies.at(0)->Length, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("damaged.tdb");
    writeBytes(path, c.bytes);
    EXPECT_EQ(errorOf([&] { open.LoadFromFile(path); }), std::string(c.error) + " (fichier \"" +
                                                             path + "\", octet " +
                                                             std::to_string(c.offset) + ")");
    EXPECT_EQ(open.Instruments.at(0)->Spies.at(0)->Length, 2);
  }
  // A folder's path can be named but cannot be read as a file, so it gives the open error rather
  // than a stream error.
  EXPECT_EQ(errorOf([&] { open.LoadFromFile(folder.path().string()); }),
            "Impossible d'ouvrir le fichier \"" + folder.path().string() + "\". Is a directory");
}

// The kernel stops a process whose file passes RLIMIT_FSIZE: as a power cut or a kill would,
// halfway through writing the database.
void limitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  // Only called inside an EXPECT_EXIT statement, which runs in the child, so the limit never
  // reaches the process that checks the result.
  setrlimit(RLIMIT_FSIZE, &limit);
}

// The child caps files at 64 KiB and then saves 1 MiB of history, so SIGXFSZ kills it in the
// middle of writing. The parent then checks that the file still holds the 1000-byte database with
// ID 12 and still loads.
TEST(DatabaseFileDeathTest, SaveKilledMidwayLeavesTheOldFileWhole) {
  // Asks gtest to run the child by re-executing the test binary rather than by a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::string path = folder.file("Zelbus.tdb");
  database(1000, 12).SaveToFile(path);
  const auto before = readBytes(path);
  EXPECT_EXIT(
      {
        limitFileSize(64 * 1024);
        database(1 << 20, 13).SaveToFile(path);
        std::exit(0);
      },
      testing::KilledBySignal(SIGXFSZ), "");
  EXPECT_EQ(readBytes(path), before);
  TZelbusDB loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(loaded.Instruments.at(0)->ID, 12);
}

// With SIGXFSZ ignored, the oversized write fails instead of killing the process, so SaveToFile
// must throw DatabaseError. The child prints the message and exits with 3; the parent matches the
// message against the regex and checks that the old bytes and a lone Zelbus.tdb remain.
TEST(DatabaseFileDeathTest, FailedWriteIsReportedAndLeavesNoTemporaryFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempFolder folder;
  const std::string path = folder.file("Zelbus.tdb");
  database(1000, 12).SaveToFile(path);
  const auto before = readBytes(path);
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        limitFileSize(64 * 1024);
        try {
          database(1 << 20, 13).SaveToFile(path);
        } catch (const DatabaseError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::exit(3);
        }
        std::exit(0);
      },
      testing::ExitedWithCode(3),
      "Impossible de créer le fichier \".*Zelbus.tdb\". File too large");
  EXPECT_EQ(readBytes(path), before);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"Zelbus.tdb"});
}

// Each test starts from a saved file with ID 12 and mode 0664, so a lock that takes every write
// bit reads as 0444, and a release must bring 0664 back.
class DatabaseLock : public testing::Test {
 protected:
  DatabaseLock() {
    database(10, 12).SaveToFile(path);
    setMode(path, 0664);
  }

  TempFolder folder;
  const std::string path = folder.file("base.tdb");
};

// While the document is open the file reads 0444, and saving keeps it so; Close restores 0664 and
// drops the database. The inner block shows that destroying an open document releases the lock as
// Close does.
TEST_F(DatabaseLock, OpenMarksTheFileReadOnlyUntilClosed) {
  DatabaseDocument document;
  EXPECT_EQ(document.Open(path), std::nullopt);
  EXPECT_FALSE(document.ReadOnly());
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_EQ(document.Database().Instruments.at(0)->ID, 12);

  document.Database().Instruments[0]->ID = 13;
  document.Save();
  EXPECT_EQ(modeOf(path), 0444u) << "still locked after saving";
  document.Close();
  EXPECT_EQ(modeOf(path), 0664u) << "the lock gives back the write bits it took";
  EXPECT_FALSE(document.HasDatabase());
  TZelbusDB saved;
  saved.LoadFromFile(path);
  EXPECT_EQ(saved.Instruments.at(0)->ID, 13);

  {
    DatabaseDocument open;
    open.Open(path);
  }
  EXPECT_EQ(modeOf(path), 0664u) << "released when the document goes";
}

// A file already at 0444 opens read-only with a warning. Its database can be edited in memory, but
// saving fails with the permission error, and Close leaves the bits this document never took.
TEST_F(DatabaseLock, LockedFileOpensReadOnlyWithItsWarningAndCannotBeSaved) {
  setMode(path, 0444);
  DatabaseDocument document;
  EXPECT_EQ(document.Open(path),
            "Base de donnée verrouillée ou protégée, ouverture en lecture seule.");
  EXPECT_TRUE(document.ReadOnly());
  EXPECT_EQ(document.Database().Instruments.at(0)->ID, 12);
  document.Database().Instruments[0]->ID = 99;
  EXPECT_EQ(errorOf([&] { document.Save(); }),
            "Impossible de créer le fichier \"" + path + "\". Permission denied");
  document.Close();
  EXPECT_EQ(modeOf(path), 0444u) << "another user's lock stays";
}

// SaveAs gives the first file back its 0644 and takes the write bits of the new file, whose name
// the document then carries.
TEST_F(DatabaseLock, SaveAsMovesTheLockToTheNewFile) {
  setMode(path, 0644);
  DatabaseDocument document;
  document.Open(path);
  const std::string copy = folder.file("copie.tdb");
  document.SaveAs(copy);
  EXPECT_EQ(document.FileName(), copy);
  EXPECT_EQ(modeOf(path), 0644u);
  EXPECT_EQ(modeOf(copy) & 0222, 0u);

  // A read-only file saved under a new name is no longer read-only.
  document.Close();
  setMode(path, 0444);
  document.Open(path);
  ASSERT_TRUE(document.ReadOnly());
  const std::string other = folder.file("autre.tdb");
  document.SaveAs(other);
  EXPECT_FALSE(document.ReadOnly());
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_EQ(modeOf(other) & 0222, 0u);
  document.Close();
  EXPECT_NE(modeOf(other) & 0200, 0u);
}

// A failed Open first closes the file open before, so that file's 0664 returns. It ends with no
// database and an empty name, and the damaged file keeps its write bit because it was never
// locked.
TEST_F(DatabaseLock, FailedOpenLeavesNoDatabaseAndNoLock) {
  DatabaseDocument document;
  document.Open(path);
  const std::string damaged = folder.file("abime.tdb");
  writeBytes(damaged, {0x02, 0x02, 0x07});
  EXPECT_EQ(errorOf([&] { document.Open(damaged); }),
            "Valeur de propriété incorrecte (fichier \"" + damaged + "\", octet 2)");
  EXPECT_FALSE(document.HasDatabase());
  EXPECT_EQ(document.FileName(), "");
  EXPECT_EQ(modeOf(path), 0664u) << "the file open before was closed";
  EXPECT_NE(modeOf(damaged) & 0200, 0u);

  // New works after the failure and gives a database with no file name.
  document.New();
  EXPECT_TRUE(document.HasDatabase());
  EXPECT_EQ(document.FileName(), "");
}

}  // namespace
}  // namespace zelbus
