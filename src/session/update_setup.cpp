/*
 * Turns stored settings into the parameters of one update check. toolSettings starts from the
 * configuration's server, user and remote folder, then lets the user's settings group override
 * them. storedUpdatePassword reads the password from a secret file in the user config folder, or
 * falls back to the configuration's. updateParameters combines those settings and that password
 * with the configuration's probe address, the data folders and the history file, so the other two
 * are called first.
 */
#include "session/update_setup.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/texts.h"

namespace zelbus::session {

std::string downloadHistoryFile(const Environment& environment) {
  return dataBaseFolder(environment) + "/DownloadFTP.log";
}

update::UpdateParameters updateParameters(const ApplicationSettings& settings,
                                          const Configuration& configuration,
                                          const DataFolders& folders, const std::string& password,
                                          const std::string& historyFile) {
  update::UpdateParameters parameters;
  // Host, login and password fill the server's first three members; the fourth is left
  // default-constructed.
  parameters.server = {settings.hostFtp, settings.loginFtp, password, {}};
  parameters.remoteBase = settings.directoryFtp;
  // Only the English LCID gives "UK"; any other value gives "FR". The same code is appended to the
  // notice folder, so "/data/notice" becomes "/data/notice/UK".
  parameters.languageFolder = settings.lcid == ApplicationSettings::kEnglish ? "UK" : "FR";
  parameters.folders = {folders.database, folders.firmware,
                        folders.notice + "/" + parameters.languageFolder, folders.application};
  parameters.probeAddress = configuration.probeAddress;
  parameters.historyFile = historyFile;
  return parameters;
}

ApplicationSettings toolSettings(const Configuration& configuration,
                                 const Environment& environment) {
  ApplicationSettings settings;
  settings.hostFtp = configuration.updateHost;
  settings.loginFtp = configuration.updateUser;
  settings.directoryFtp = configuration.updateFolder;
  const auto values = readIniGroup(userConfigFolder(environment) + "/maintix.conf", "Settings");
  // The lookup answers nullopt for names missing from the Settings group, so readUserSettings can
  // keep the configuration's values for them.
  readUserSettings(settings, [&](const std::string& name) -> std::optional<std::string> {
    const auto value = values.find(name);
    if (value == values.end()) return std::nullopt;
    return value->second;
  });
  return settings;
}

std::string storedUpdatePassword(const Configuration& configuration,
                                 const Environment& environment) {
  const std::string path = userConfigFolder(environment) + "/maintix-ftp.secret";
  struct stat info {};
  // When stat fails, for example because the file does not exist, the configuration's password is
  // returned and no read is tried.
  if (::stat(path.c_str(), &info) != 0) return configuration.updatePassword;
  // Any group or other permission bit, or a file owned by another effective user, is refused. Mode
  // 0640 throws because of its group read bit; only modes like 0600 or 0400 pass.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_uid != ::geteuid())
    throw std::runtime_error(fmt::format(
        fmt::runtime(ZT("Le mot de passe FTP de {} est lisible par d'autres : chmod 600 {}")), path,
        path));
  std::ifstream file(path, std::ios::binary);
  // The whole file is returned byte for byte, with nothing trimmed.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace zelbus::session
