/*
 * Tests whether a TCP connection can be made to a "host:port" text. canConnect splits the text at
 * its last colon, removes brackets around an IPv6 literal and resolves the name with getaddrinfo;
 * connectWithin then tries each address with a non-blocking connect bounded by the timeout,
 * closing the socket in every case, and the first address that connects gives true.
 */
#include "update/connectivity_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace zelbus::update {

namespace {

bool connectWithin(const addrinfo& address, int timeoutMs) {
  const int socket =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  bool connected = ::connect(socket, address.ai_addr, address.ai_addrlen) == 0;
  // A non-blocking connect that is under way ends when the socket turns writable; SO_ERROR then
  // tells whether it succeeded, and a poll that times out returns 0, which counts as failure.
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{socket, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    connected = ::poll(&wait, 1, timeoutMs) == 1 &&
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(socket);
  return connected;
}

}  // namespace

bool canConnect(const std::string& hostAndPort, std::chrono::milliseconds timeout) {
  // The last colon is taken, so "[::1]:21" gives host "[::1]" and port "21" before the brackets
  // are removed.
  const auto colon = hostAndPort.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = hostAndPort.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string port = hostAndPort.substr(colon + 1);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return false;
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  for (const addrinfo* address = found; address; address = address->ai_next)
    if (connectWithin(*address, static_cast<int>(timeout.count()))) return true;
  return false;
}

}  // namespace zelbus::update
