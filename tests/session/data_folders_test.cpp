/*
 * Tests locateDataFolders, which picks a base data folder from environment variables and then
 * applies per-folder overrides from a settings file under the configuration folder. An Environment
 * maps a variable name to its value, and environmentOf returns an empty string for any unlisted
 * name, so each case sees only the variables it gives. The first test checks the order of base
 * choices and how the settings file is parsed; the second checks that an unreadable settings file
 * raises an error naming its path.
 */
#include "session/data_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus::session {
namespace {

// An environment of the given variables only.
Environment environmentOf(std::map<std::string, std::string> variables) {
  // The map is captured by value, so the returned callable does not depend on the argument
  // outliving it.
  return [variables](const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

TEST(DataFoldersTest, BaseFromTheEnvironmentAndOverridesFromTheSettingsFile) {
  test::TempFolder home;
  const std::string config = home.file("config");
  std::filesystem::create_directories(config + "/ozm");
  // As the settings layer writes it: a quoted value with an escape, a trailing separator, a
  // key of another group, an empty value, and a snapshot folder that has no override.
  std::ofstream(config + "/ozm/Common.conf") << "[General]\n"
                                                "DatabasePath=/srv/ozm/Bases/\n"
                                                "FirmwarePath=\"/srv/ozm/Logiciels \\\"v2\\\"\"\n"
                                                "NoticePath=\n"
                                                "SnapshotPath=/srv/ailleurs\n"
                                                "[Autre]\n"
                                                "TracePath=/srv/pas/ici\n";
  // Fallback base used when neither MAINTIX_DATA nor an absolute XDG_DATA_HOME is set.
  const std::string homeDefault = home.path().string() + "/.local/share/ozm";
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    DataFolders expected;
  };
  // Expected folders under a base: Database and Notice directly beneath it, the other four beneath
  // Maintix2.
  const auto under = [](const std::string& base) {
    return DataFolders{base + "/Database",       base + "/Maintix2/Firmware",
                       base + "/Notice",         base + "/Maintix2/Application",
                       base + "/Maintix2/Trace", base + "/Maintix2/Snapshot"};
  };
  // Only two folders change: DatabasePath loses its trailing separator and FirmwarePath is
  // unquoted and unescaped, while the empty NoticePath, SnapshotPath and the key under [Autre]
  // leave their folders as they were.
  DataFolders overridden = under("/data/maintix");
  overridden.database = "/srv/ozm/Bases";
  overridden.firmware = "/srv/ozm/Logiciels \"v2\"";
  // Base order: MAINTIX_DATA with its trailing slash dropped, then XDG_DATA_HOME/ozm if absolute,
  // then HOME/.local/share/ozm; overrides apply only in the case whose config folder holds the
  // file.
  const Case cases[] = {
      {"$MAINTIX_DATA first",
       {{"HOME", home.path()}, {"MAINTIX_DATA", "/data/maintix/"}, {"XDG_DATA_HOME", "/xdg"}},
       under("/data/maintix")},
      {"then $XDG_DATA_HOME/ozm",
       {{"HOME", home.path()}, {"XDG_DATA_HOME", "/xdg"}},
       under("/xdg/ozm")},
      {"a relative $XDG_DATA_HOME is ignored",
       {{"HOME", home.path()}, {"XDG_DATA_HOME", "relative"}},
       under(homeDefault)},
      {"else ~/.local/share/ozm", {{"HOME", home.path()}}, under(homeDefault)},
      {"overrides from $XDG_CONFIG_HOME/ozm/Common.conf",
       {{"HOME", home.path()}, {"MAINTIX_DATA", "/data/maintix"}, {"XDG_CONFIG_HOME", config}},
       overridden},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DataFolders folders = locateDataFolders(environmentOf(c.variables));
    EXPECT_EQ(folders, c.expected);
  }
  // workingDatabase is a fixed file name inside the database folder.
  EXPECT_EQ(under("/x").workingDatabase(), "/x/Database/Zelbus.tdb");

  // Without $XDG_CONFIG_HOME the settings are read from ~/.config.
  std::filesystem::rename(config, home.file(".config"));
  // After the rename the same file is found through HOME/.config, giving the same overrides.
  EXPECT_EQ(
      locateDataFolders(environmentOf({{"HOME", home.path()}, {"MAINTIX_DATA", "/data/maintix"}})),
      overridden);
}

TEST(DataFoldersTest, UnreadableSettingsNameTheFile) {
  test::TempFolder home;
  // A folder where the settings file should be.
  std::filesystem::create_directories(home.file("ozm/Common.conf"));
  const std::string error = test::errorOf([&] {
    locateDataFolders(environmentOf({{"XDG_CONFIG_HOME", home.path()}}));
  });
  // Only XDG_CONFIG_HOME is set, so the settings path is its ozm/Common.conf, which is a directory
  // here; the error text must name it and say so.
  EXPECT_EQ(error, "Lecture impossible de " + home.file("ozm/Common.conf") + " : c'est un dossier");
}

}  // namespace
}  // namespace zelbus::session
