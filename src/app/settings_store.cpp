/*
 * Reads and writes the application's settings in two INI files, opening a new QSettings on each
 * call rather than keeping one open. The per-user file holds the preferences under the Settings
 * group, passed to and from the session code as name and value texts. The per-machine file holds
 * only ComPort. Every writer checks isWritable first and drops its values without a message when
 * the file cannot be written.
 */
#include "app/settings_store.h"

#include <QSettings>
#include <QStandardPaths>
#include <memory>

namespace maintix {

namespace {

// Prefix of every key: QSettings takes the text before the slash as the group.
constexpr char kGroup[] = "Settings/";
constexpr char kPassword[] = "PasswordFTP";

constexpr char kFile[] = "/ozm/maintix.conf";

std::unique_ptr<QSettings> userSettings() {
  return std::make_unique<QSettings>(
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + kFile,
      QSettings::IniFormat);
}

// Only the first folder of the colon-separated list is used: "/etc/xdg/a:/opt/b" gives
// /etc/xdg/a/ozm/maintix.conf. An unset or empty variable falls back to /etc/xdg.
std::unique_ptr<QSettings> machineSettings() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_DIRS").section(':', 0, 0);
  if (folder.isEmpty()) folder = "/etc/xdg";
  return std::make_unique<QSettings>(folder + kFile, QSettings::IniFormat);
}

}  // namespace

void SettingsStore::readUser(zelbus::session::ApplicationSettings& settings) {
  const auto file = userSettings();
  bool formatLogAbsent = false;
  zelbus::session::readUserSettings(
      settings,
      [&](const std::string& name) -> std::optional<std::string> {
        // An absent key gives an invalid QVariant, reported as nullopt rather than as an empty
        // text.
        const QVariant value = file->value(kGroup + QString::fromStdString(name));
        if (!value.isValid()) return std::nullopt;
        return value.toString().toStdString();
      },
      &formatLogAbsent);
  // The flag reports that FormatLog was missing; writing 0 puts the key into the user file.
  if (formatLogAbsent) writeFormatLog(0);
}

std::optional<std::string> SettingsStore::readComPort() const {
  const auto file = machineSettings();
  const QVariant value = file->value(QString(kGroup) + "ComPort");
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

void SettingsStore::writeUser(const zelbus::session::ApplicationSettings& settings) {
  const auto file = userSettings();
  if (!file->isWritable()) return;
  // Each name and value the session code gives is written under the group prefix.
  for (const auto& [name, value] : zelbus::session::userSettingsToWrite(settings))
    file->setValue(kGroup + QString::fromStdString(name), QString::fromStdString(value));
  // Removes a password key from the file after the preferences are written; only passwordInFile
  // reads it.
  file->remove(QString(kGroup) + kPassword);
}

void SettingsStore::writeComPort(const std::string& port) {
  const auto file = machineSettings();
  if (!file->isWritable()) return;
  file->setValue(QString(kGroup) + "ComPort", QString::fromStdString(port));
}

void SettingsStore::writeLanguage(int lcid) {
  writeUserValue("LCID", QString::number(lcid));
}

void SettingsStore::writeFormatLog(int format) {
  writeUserValue("FormatLog", QString::number(format));
}

std::optional<QString> SettingsStore::passwordInFile() const {
  const auto file = userSettings();
  const QVariant value = file->value(QString(kGroup) + kPassword);
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

QString SettingsStore::userFile() const {
  return userSettings()->fileName();
}

QString SettingsStore::machineFile() const {
  return machineSettings()->fileName();
}

// A single key, with the same silent skip when the file is not writable.
void SettingsStore::writeUserValue(const QString& name, const QString& value) {
  const auto file = userSettings();
  if (file->isWritable()) file->setValue(kGroup + name, value);
}

}  // namespace maintix
