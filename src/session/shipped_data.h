#pragma once

#include <string>

#include "platform/file_version.h"
#include "session/data_folders.h"

namespace zelbus::session {

// The folder of what ships with the program: <program's folder>/../share/maintix, so
// /usr/share/maintix once installed in /usr/bin. The build lays out the same folder beside the
// folders of its programs.
std::string shippedFolder(const std::string& executable = runningExecutable());

// The demo data shipped with the program, laid out as a data folder.
DataFolders demoDataFolders(const std::string& shipped = shippedFolder());

// A firmware container by its name: "*.ozm", in any case.
bool isFirmwareContainer(const std::string& path);

// The data the program works on. On a fresh machine the data folders are empty: the shipped
// demo database and containers stand in for them, read where they lie and never copied over the
// user's folders.
struct WorkingData {
  std::string database;
  std::string firmwareFolder;
  // What a front end tells the user when the demo database or containers stand in; empty when
  // the user's own are used.
  std::string databaseNotice;
  std::string firmwareNotice;

  // Both notices, one a line.
  std::string notice() const;
};

// The user's database when the database folder holds one, and the user's firmware folder when it
// holds a container; otherwise the shipped demo's, when it exists.
WorkingData locateWorkingData(const DataFolders& folders,
                              const std::string& shipped = shippedFolder());

}  // namespace zelbus::session
