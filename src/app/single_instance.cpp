/*
 * Keeps one instance per user. listen claims a local socket name, and a later process calls
 * handOver to send its file list, serialised with QDataStream, to the instance holding that name.
 * The receiving side reads a connection only once the sender has disconnected. It drops a message
 * over 1 MiB and otherwise emits activated, with an empty list when the message does not parse.
 */
#include "app/single_instance.h"

#include <unistd.h>
#include <QDataStream>
#include <QLocalSocket>

namespace maintix {

namespace {

constexpr int kTimeoutMs = 2000;
// A hand-over carries a count and paths: anything larger is not from us.
constexpr qint64 kLargestMessage = 1 << 20;

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {
  // Only this user may reach the socket.
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  // Several connections may be pending at one signal; the loop takes each of them.
  connect(&server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_.nextPendingConnection()) receive(socket);
  });
}

QString SingleInstance::defaultName() {
  // The user id in the name keeps the sockets of different users apart.
  return QString("maintix-%1").arg(getuid());
}

bool SingleInstance::handOver(const QStringList& files) const {
  QLocalSocket socket;
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kTimeoutMs)) return false;
  QByteArray message;
  QDataStream stream(&message, QIODevice::WriteOnly);
  stream << files;
  socket.write(message);
  if (!socket.waitForBytesWritten(kTimeoutMs)) return false;
  socket.disconnectFromServer();
  // Waits for the disconnection only when it has not already happened.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kTimeoutMs);
  return true;
}

bool SingleInstance::listen() {
  if (server_.listen(name_)) return true;
  // A socket left by an instance that ended without closing it.
  QLocalSocket probe;
  probe.connectToServer(name_);
  // A live instance answered: the name is taken, and its socket must not be removed.
  if (probe.waitForConnected(kTimeoutMs)) return false;
  // No answer: the socket is left over, so it is removed and the name claimed again.
  QLocalServer::removeServer(name_);
  return server_.listen(name_);
}

void SingleInstance::receive(QLocalSocket* socket) {
  const auto finish = [this, socket] {
    const QByteArray message = socket->readAll();
    socket->deleteLater();
    if (message.size() > kLargestMessage) return;
    QDataStream stream(message);
    QStringList files;
    stream >> files;
    if (stream.status() != QDataStream::Ok) files.clear();
    Q_EMIT activated(files);
  };
  // The sender may be gone already when the connection is taken; otherwise the message is complete
  // only at its disconnection.
  if (socket->state() == QLocalSocket::UnconnectedState)
    finish();
  else
    connect(socket, &QLocalSocket::disconnected, socket, finish);
}

}  // namespace maintix
