#include "app/password_store.h"

#include <qt6keychain/keychain.h>
#include <sys/stat.h>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cstdlib>

namespace maintix {

namespace {

constexpr char kService[] = "maintix";
constexpr char kKey[] = "PasswordFTP";

// Runs a keychain job to its end on a local loop; the job reports through its error.
void runJob(QKeychain::Job& job) {
  job.setAutoDelete(false);
  job.setKey(kKey);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

}  // namespace

bool PasswordStore::keyringReachable() {
  // Without a session bus the keyring cannot answer; asking would only wait for a time-out.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return bus && *bus;
}

QString PasswordStore::fallbackFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/ozm/maintix-ftp.secret";
}

std::optional<QString> PasswordStore::read() const {
  if (keyringReachable()) {
    QKeychain::ReadPasswordJob job(kService);
    runJob(job);
    if (job.error() == QKeychain::NoError) return job.textData();
  }
  QFile file(fallbackFile());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

bool PasswordStore::write(const QString& password) const {
  if (keyringReachable()) {
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(password);
    runJob(job);
    if (job.error() == QKeychain::NoError) {
      QFile::remove(fallbackFile());
      return true;
    }
  }
  const QString path = fallbackFile();
  QDir().mkpath(QFileInfo(path).path());
  // Created for its owner alone before a byte is written.
  const mode_t previous = umask(077);
  QSaveFile file(path);
  const bool opened = file.open(QIODevice::WriteOnly);
  umask(previous);
  if (!opened) return false;
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(password.toUtf8());
  return file.commit();
}

}  // namespace maintix
