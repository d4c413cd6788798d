#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QCoreApplication;

namespace maintix {

// What the command line asks of this run: `maintix [--port PORT] [--connect] [FILE…]`.
struct AppOptions {
  std::optional<QString> port;  // for this run only, not saved
  bool connect = false;
  QStringList files;  // absolute paths
};

// Parses the application's arguments; --help and --version print and end the process, a wrong
// option prints why and ends it with status 2.
AppOptions parseAppOptions(const QCoreApplication& application);

}  // namespace maintix
