#pragma once

#include <QString>
#include <optional>
#include <string>

#include "session/app_settings.h"

namespace maintix {

// The application's settings files: per user $XDG_CONFIG_HOME/ozm/maintix.conf, per machine
// (the port only) ozm/maintix.conf in the first of $XDG_CONFIG_DIRS (/etc/xdg), group
// "Settings" in both. A file that cannot be written is skipped without a message: the values
// then last until the program ends.
class SettingsStore {
 public:
  // Reads the per-user values present over `settings`; writes "FormatLog" as 0 when absent.
  void readUser(zelbus::session::ApplicationSettings& settings);
  std::optional<std::string> readComPort() const;
  // The preferences' values, in their order; a password stored in the file by an older
  // version leaves it here.
  void writeUser(const zelbus::session::ApplicationSettings& settings);
  void writeComPort(const std::string& port);
  void writeLanguage(int lcid);
  void writeFormatLog(int format);
  // A password found in the settings file, as it stands (read once, for the move to the
  // password store).
  std::optional<QString> passwordInFile() const;

  QString userFile() const;
  QString machineFile() const;

 private:
  void writeUserValue(const QString& name, const QString& value);
};

}  // namespace maintix
