#pragma once

#include <QString>
#include <optional>

namespace maintix {

// Where the update server's password lives: the desktop keyring (Secret Service) when a
// session bus runs, else a file that only its owner may read ($XDG_CONFIG_HOME/ozm/
// maintix-ftp.secret). Never the settings file.
class PasswordStore {
 public:
  std::optional<QString> read() const;
  // False when neither the keyring nor the file took it.
  bool write(const QString& password) const;

  static QString fallbackFile();

 private:
  static bool keyringReachable();
};

}  // namespace maintix
