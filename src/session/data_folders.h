#pragma once

#include <functional>
#include <map>
#include <string>

namespace zelbus::session {

// The folders where the application finds its data. Each has a default under the data base
// folder ($MAINTIX_DATA, else $XDG_DATA_HOME/ozm, else ~/.local/share/ozm) and, but for the
// snapshot folder, an override in the shared folder settings
// ($XDG_CONFIG_HOME/ozm/Common.conf, else ~/.config/ozm/Common.conf). No text ends with a
// separator.
struct DataFolders {
  std::string database;
  std::string firmware;
  std::string notice;
  std::string application;
  std::string trace;
  std::string snapshot;

  // The working database: the database folder's Zelbus.tdb.
  std::string workingDatabase() const;
  bool operator==(const DataFolders&) const = default;
};

// A variable of the environment, empty when unset.
using Environment = std::function<std::string(const char* name)>;
std::string systemEnvironment(const char* name);

// Raises, naming the file and the cause, when the shared folder settings exist but cannot be
// read.
DataFolders locateDataFolders(const Environment& environment = systemEnvironment);

// The data base folder the default folders are under; it also holds the download history.
std::string dataBaseFolder(const Environment& environment = systemEnvironment);

// The user's configuration folder: $XDG_CONFIG_HOME/ozm, else ~/.config/ozm.
std::string userConfigFolder(const Environment& environment = systemEnvironment);

// The keys of the [General] group of an INI file as the settings layer writes it (values may
// be quoted, with backslash escapes); an absent file has none. Raises when the file exists but
// cannot be read.
std::map<std::string, std::string> readIniGeneral(const std::string& path);
// The same for another group ("Settings" for [Settings]).
std::map<std::string, std::string> readIniGroup(const std::string& path, const std::string& group);

}  // namespace zelbus::session
