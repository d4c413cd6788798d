/*
 * Finds the database file and firmware folder the program works on. When the user's database file
 * is missing, or the firmware folder holds no container, the same item from the demo layout under
 * the shipped share folder stands in, with a notice saying so. Firmware containers are known by
 * their .ozm extension in any case.
 */
#include "session/shipped_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zelbus::session {

namespace {

namespace fs = std::filesystem;

bool holdsContainer(const std::string& folder) {
  std::error_code error;
  // Errors from opening or advancing the iterator end the scan with false instead of throwing, so
  // a folder that does not exist simply holds nothing.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (isFirmwareContainer(it->path().string()) && it->is_regular_file(error)) return true;
  return false;
}

bool isFile(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::string shippedFolder(const std::string& executable) {
  // The two parent_path calls climb from the executable to its folder's parent, so
  // /usr/bin/maintix gives /usr/share/maintix.
  return (fs::path(executable).parent_path().parent_path() / "share" / "maintix").string();
}

DataFolders demoDataFolders(const std::string& shipped) {
  const std::string base = shipped + "/demo";
  return {base + "/Database",       base + "/Maintix2/Firmware",
          base + "/Notice",         base + "/Maintix2/Application",
          base + "/Maintix2/Trace", base + "/Maintix2/Snapshot"};
}

bool isFirmwareContainer(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  // Bytes are lowercased through unsigned char so that tolower never sees a negative value; FW.OZM
  // therefore matches.
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".ozm";
}

std::string WorkingData::notice() const {
  // The newline is added only when both notices are present, so a single notice has no stray line
  // break.
  if (databaseNotice.empty() || firmwareNotice.empty()) return databaseNotice + firmwareNotice;
  return databaseNotice + '\n' + firmwareNotice;
}

WorkingData locateWorkingData(const DataFolders& folders, const std::string& shipped) {
  const DataFolders demo = demoDataFolders(shipped);
  WorkingData data;
  data.database = folders.workingDatabase();
  data.firmwareFolder = folders.firmware;
  // Each fallback is decided on its own. The demo database may stand in while the user's firmware
  // folder is kept, and nothing falls back when the demo lacks the item too.
  if (!isFile(data.database) && isFile(demo.workingDatabase())) {
    data.database = demo.workingDatabase();
    data.databaseNotice = fmt::format(
        "Base de données de démonstration utilisée : aucune base dans {}", folders.database);
  }
  if (!holdsContainer(folders.firmware) && holdsContainer(demo.firmware)) {
    data.firmwareFolder = demo.firmware;
    data.firmwareNotice = fmt::format(
        "Micrologiciels de démonstration utilisés : aucun fichier .ozm dans {}", folders.firmware);
  }
  return data;
}

}  // namespace zelbus::session
