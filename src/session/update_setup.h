#pragma once

#include <string>

#include "session/app_settings.h"
#include "session/configuration.h"
#include "session/data_folders.h"
#include "update/update_check.h"

namespace zelbus::session {

// The download history: "DownloadFTP.log" in the data base folder.
std::string downloadHistoryFile(const Environment& environment = systemEnvironment);

// One check's parameters from the settings (server, account, remote folder, language), the
// configuration (the Internet probe), the data folders and the password.
update::UpdateParameters updateParameters(const ApplicationSettings& settings,
                                          const Configuration& configuration,
                                          const DataFolders& folders, const std::string& password,
                                          const std::string& historyFile);

// The update account's settings as the tool reads them: the configuration's server and user,
// then the user's settings file ($XDG_CONFIG_HOME/ozm/maintix.conf, group Settings) over them.
ApplicationSettings toolSettings(const Configuration& configuration,
                                 const Environment& environment = systemEnvironment);

// The update password the window stored where no keyring runs: a file only its owner may read
// ($XDG_CONFIG_HOME/ozm/maintix-ftp.secret); else the configuration's default. A file that
// others may read is refused with the reason.
std::string storedUpdatePassword(const Configuration& configuration,
                                 const Environment& environment = systemEnvironment);

}  // namespace zelbus::session
