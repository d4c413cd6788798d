/*
 * Checks how the shipped data folder is found from the executable's path, and when the shipped
 * demo database and firmware folder are used instead of the user's data folders. Each test builds
 * a fresh Machine, a temporary tree holding the user's two folders and a shipped folder with one
 * demo database and one container. locateWorkingData takes the user's DataFolders and the shipped
 * folder and returns a WorkingData. That result carries the chosen database file, the chosen
 * firmware folder and one notice per fallback. notice() joins those notices.
 */
#include "session/shipped_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

namespace fs = std::filesystem;

// The shipped folder is the executable's folder's parent plus share/maintix. For /usr/bin/zelbus
// the folder is /usr/bin, its parent is /usr, and the result is /usr/share/maintix.
TEST(ShippedDataTest, ShippedFolderBesideTheProgramsFolder) {
  EXPECT_EQ(shippedFolder("/usr/bin/zelbus"), "/usr/share/maintix");
  EXPECT_EQ(shippedFolder("/opt/x/build/src/app/maintix"), "/opt/x/build/src/share/maintix");
  // runningExecutable must name the test binary that is actually running, here data_folders_tests.
  EXPECT_EQ(fs::path(runningExecutable()).filename(), "data_folders_tests");
}

// Parent folders are created first because an ofstream does not create missing folders. One byte
// is written so the file exists with content.
void touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

// A user's data folders and a shipped folder with its demo database and one container.
struct Machine {
  test::TempFolder root;
  // Only the database and firmware folders are set, both under the temporary root. The other four
  // fields are left empty.
  DataFolders user{root.file("user/Database"), root.file("user/Firmware"), "", "", "", ""};
  // The shipped folder lives under the same temporary root, so it goes away with it.
  std::string shipped = root.file("share/maintix");
  Machine() {
    touch(shipped + "/demo/Database/Zelbus.tdb");
    // The demo firmware sits under demo/Maintix2/Firmware, and the expected fallback is that
    // folder, not the container file.
    touch(shipped + "/demo/Maintix2/Firmware/speedo-2.0.ozm");
  }
};

TEST(ShippedDataTest, DemoDataStandsInForEmptyDataFolders) {
  Machine machine;
  // Missing folders, then empty ones, then folders with other files only.
  for (int step = 0; step < 3; ++step) {
    // Step 1 creates both folders empty, so "missing" and "empty" must both lead to the same
    // fallback.
    if (step == 1) {
      fs::create_directories(machine.user.database);
      fs::create_directories(machine.user.firmware);
    }
    // Step 2 adds a database under another name, a non-.ozm file and a folder whose name ends in
    // .ozm. None of these counts as the user's data.
    if (step == 2) {
      touch(machine.user.database + "/Autre.tdb");
      touch(machine.user.firmware + "/lisez-moi.txt");
      fs::create_directories(machine.user.firmware + "/ancien.ozm");
    }
    const WorkingData data = locateWorkingData(machine.user, machine.shipped);
    // Streaming the step number labels any failure with the pass that produced it.
    EXPECT_EQ(data.database, machine.shipped + "/demo/Database/Zelbus.tdb") << step;
    EXPECT_EQ(data.firmwareFolder, machine.shipped + "/demo/Maintix2/Firmware") << step;
    // With both fallbacks taken, the notice is the database notice and the firmware notice joined
    // by a newline. Each names the user folder that lacked data.
    EXPECT_EQ(data.notice(),
              "Base de données de démonstration utilisée : aucune base dans " +
                  machine.user.database +
                  "\nMicrologiciels de démonstration utilisés : aucun fichier .ozm dans " +
                  machine.user.firmware)
        << step;
  }
}

TEST(ShippedDataTest, TheUsersOwnDataIsUsedWhenPresent) {
  Machine machine;
  // Only the file named by workingDatabase() makes the user's database count, unlike Autre.tdb in
  // the previous test.
  touch(machine.user.workingDatabase());
  WorkingData data = locateWorkingData(machine.user, machine.shipped);
  EXPECT_EQ(data.database, machine.user.workingDatabase());
  EXPECT_EQ(data.databaseNotice, "");
  EXPECT_EQ(data.firmwareFolder, machine.shipped + "/demo/Maintix2/Firmware");
  // With no database notice, notice() is the firmware notice alone, without a leading newline.
  EXPECT_EQ(data.notice(), data.firmwareNotice);

  // The name's case does not matter.
  touch(machine.user.firmware + "/COMPAS-1.4.OZM");
  data = locateWorkingData(machine.user, machine.shipped);
  EXPECT_EQ(data.firmwareFolder, machine.user.firmware);
  EXPECT_EQ(data.notice(), "");
}

TEST(ShippedDataTest, WithoutShippedDemoTheUsersFoldersStay) {
  Machine machine;
  // With no shipped demo to fall back on, the user's folders are returned even though they are
  // missing, and no notice is given.
  fs::remove_all(machine.shipped);
  const WorkingData data = locateWorkingData(machine.user, machine.shipped);
  EXPECT_EQ(data.database, machine.user.workingDatabase());
  EXPECT_EQ(data.firmwareFolder, machine.user.firmware);
  EXPECT_EQ(data.notice(), "");
}

}  // namespace
}  // namespace zelbus::session
