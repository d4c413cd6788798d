#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace maintix {

// One running window per user: a later start hands its files to the first instance through a
// local socket and ends; the first brings its window to the front and opens them.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);

  // True when a running instance took the files: this process should end at once.
  bool handOver(const QStringList& files) const;
  // Listens for the instances that start later; false when the name cannot be taken.
  bool listen();

  static QString defaultName();

 Q_SIGNALS:
  void activated(const QStringList& files);

 private:
  void receive(QLocalSocket* socket);

  QString name_;
  QLocalServer server_;
};

}  // namespace maintix
