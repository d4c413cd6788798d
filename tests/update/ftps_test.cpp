#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "support/temp_folder.h"
#include "update/connectivity_probe.h"
#include "update/ftp_client.h"
#include "update/test_ftp_server.h"
#include "update/update_check.h"
#include "update/update_view_log.h"

namespace zelbus::update {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
// The password the anonymous account logs in with; the tests look for it in captured traffic and
// error messages.
constexpr const char* kPassword = "MotDePasseSecret";

// A zeroed address gives port 0, so the kernel picks a free loopback port, which getsockname then
// reads back into port.
int listeningSocket(int& port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(socket, 4);
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return socket;
}

// Passes the control connections through to the server and keeps what the client sent: what
// anyone on the wire would see.
class CapturingRelay {
 public:
  // The listener is bound before the thread starts, so port() can be used as soon as construction
  // ends.
  explicit CapturingRelay(int targetPort) : target_(targetPort) {
    listener_ = listeningSocket(port_);
    thread_ = std::thread([this] { run(); });
  }
  // shutdown wakes the accept4 blocked in run, and forward notices stop_ within its 100 ms poll.
  // The listener is closed only after join, so the thread never uses a closed descriptor.
  ~CapturingRelay() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  // Returns a copy taken under the mutex because the relay thread may be appending at the same
  // moment.
  std::string sent() {
    std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  // Serves one client at a time. Each accepted connection is paired with a fresh connection to the
  // target port and relayed until either side ends. If the target refuses, the client is simply
  // closed.
  void run() {
    while (!stop_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<std::uint16_t>(target_));
      if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        forward(client, server);
      ::close(server);
      ::close(client);
    }
  }
  // poll waits at most 100 ms, so stop_ is checked again even on an idle connection. Data from
  // either end is written to the other, and only index 0, the client, is appended to sent_. A read
  // of zero or less, or a short write, ends the pair.
  void forward(int client, int server) {
    pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[4096];
    while (!stop_ && ::poll(ends, 2, 100) >= 0) {
      for (int i = 0; i < 2; ++i) {
        // Hang-up and error events are read as well, so a closed end produces a read of 0 or -1
        // and stops the relay.
        if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
        if (got <= 0) return;
        if (i == 0) {
          std::lock_guard lock(mutex_);
          sent_.append(buffer, static_cast<std::size_t>(got));
        }
        if (::write(ends[1 - i].fd, buffer, static_cast<std::size_t>(got)) != got) return;
      }
    }
  }

  int target_;
  int port_ = 0;
  int listener_ = -1;
  // Atomic because the destructor sets it while the relay thread reads it.
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::string sent_;
};

// vsftpd on the loopback with explicit TLS required for the login and the data, an anonymous
// account whose password stands for the secret, and a certificate made for the test.
class FtpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(kVsftpd, X_OK) != 0) GTEST_SKIP() << "vsftpd is not installed";
    // vsftpd enters the home of its anonymous account before its own root.
    const passwd* ftp = ::getpwnam("ftp");
    if (!ftp || !fs::is_directory(ftp->pw_dir))
      GTEST_SKIP() << "no system account \"ftp\" with a home folder for vsftpd";
    if (::geteuid() != 0) GTEST_SKIP() << "vsftpd needs to start as root";
    // Others get read and search rights on the work folder so the server's unprivileged users can
    // reach the tree under it.
    fs::permissions(work_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    // The served tree lives under root/maj, which matches the remoteBase "/maj" the check is
    // given; "empty" becomes the secure_chroot_dir.
    for (const char* file : {"root/maj/database/Zelbus.tdb", "root/maj/firmware/a.ozm"})
      test::writeFile(work_.path() / file, "chiffré");
    for (const char* folder :
         {"root/maj/firmware/Beta", "root/maj/notice/FR", "root/maj/application", "empty"})
      fs::create_directories(work_.path() / folder);
    const std::string certificate = work_.file("cert.pem");
    const std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
        "subjectAltName=IP:127.0.0.1 -keyout " +
        work_.file("key.pem") + " -out " + certificate + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << "openssl could not make a certificate";
    // Binding port 0 and closing the socket at once yields a port that is free for the moment for
    // vsftpd to listen on.
    int closed = 0;
    ::close(listeningSocket(closed));
    port_ = closed;
    // background=NO keeps vsftpd as the direct child of ServerProcess so it can be stopped. The
    // force_anon_* options reject a login or transfer without TLS. log_ftp_protocol writes the "OK
    // LOGIN" line the first test looks for.
    test::writeFile(work_.path() / "vsftpd.conf",
                    "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" +
                        std::to_string(port_) +
                        "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\n"
                        "anon_root=" +
                        work_.file("root") +
                        "\nno_anon_password=NO\nftp_username=ftp\nnopriv_user=nobody\n"
                        "secure_chroot_dir=" +
                        work_.file("empty") +
                        "\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                        "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\n"
                        "force_anon_data_ssl=YES\nrequire_ssl_reuse=NO\n"
                        "rsa_cert_file=" +
                        certificate + "\nrsa_private_key_file=" + work_.file("key.pem") +
                        "\nlog_ftp_protocol=YES\nvsftpd_log_file=" + work_.file("vsftpd.log") +
                        "\nxferlog_enable=YES\ndual_log_enable=YES\nxferlog_file=" +
                        work_.file("xfer.log") + "\npasv_enable=YES\npasv_address=127.0.0.1\n");
    // false stops ServerProcess from waiting for a first output line.
    server_ = std::make_unique<test::ServerProcess>(
        std::vector<std::string>{kVsftpd, work_.file("vsftpd.conf")}, work_.file("vsftpd.out"),
        false);
    // Started once it accepts a connection.
    for (int attempt = 0; attempt < 400 && !canConnect(host(), std::chrono::milliseconds(50));
         ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait allows up to 400 tries of a 50 ms connect plus a 5 ms sleep. If the server still
    // refuses after that, its captured output explains why and the test is skipped, not failed.
    if (!canConnect(host()))
      GTEST_SKIP() << "vsftpd does not run here: " << test::readFile(work_.file("vsftpd.out"));
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The certificate made in SetUp serves as the CA file, so the self-signed server certificate can
  // be verified.
  FtpServer account(const std::string& host) const {
    return {host, "anonymous", kPassword, work_.file("cert.pem")};
  }

  test::TempFolder work_;
  int port_ = 0;
  std::unique_ptr<test::ServerProcess> server_;
};

// FTP traffic goes through the relay so it can be captured, while the connectivity probe goes
// straight to the server.
TEST_F(FtpsTest, TheCheckLogsInAndDownloadsOverTlsWhenTheServerOffersIt) {
  CapturingRelay relay(port_);
  UpdateParameters parameters;
  parameters.server = account("127.0.0.1:" + std::to_string(relay.port()));
  parameters.remoteBase = "/maj";
  const fs::path local = work_.path() / "local";
  parameters.folders = {(local / "Database").string(), (local / "Firmware").string(),
                        (local / "Notice/FR").string(), (local / "Application").string()};
  parameters.probeAddress = host();
  test::UpdateViewLog view;
  const UpdateOutcome outcome = runUpdateCheck(parameters, view, realSystem());

  EXPECT_TRUE(view.failures.empty()) << view.failures.front();
  EXPECT_EQ(outcome.result, UpdateResult::kUpdated);
  EXPECT_EQ(test::readFile(local / "Firmware/a.ozm"), "chiffré");
  // On the wire: the request for TLS in clear, then nothing readable.
  const std::string sent = relay.sent();
  // Only AUTH TLS crosses in clear; the USER command and the password travel inside TLS, so the
  // relay sees neither.
  EXPECT_TRUE(sent.starts_with("AUTH TLS\r\n")) << sent.substr(0, 40);
  EXPECT_THAT(sent, Not(HasSubstr(kPassword)));
  EXPECT_THAT(sent, Not(HasSubstr("USER ")));
  // The server logged the login, which it accepts over TLS only.
  EXPECT_THAT(test::readFile(work_.file("vsftpd.log")), HasSubstr("OK LOGIN"));
}

// With caFile cleared there is nothing to trust the self-signed certificate with. connect throws
// FtpError with kTls, and its message does not carry the password. The same account with its CA
// file connects and reports an encrypted session.
TEST_F(FtpsTest, AServerCertificateThatIsNotTrustedStopsTheConnection) {
  FtpServer untrusted = account(host());
  untrusted.caFile.clear();
  FtpClient client(untrusted, [] { return true; });
  try {
    client.connect();
    FAIL() << "a self-signed certificate was accepted";
  } catch (const FtpError& error) {
    EXPECT_EQ(error.failure(), FtpFailure::kTls) << error.what();
    EXPECT_THAT(error.what(), Not(HasSubstr(kPassword)));
  }
  FtpClient trusting(account(host()), [] { return true; });
  trusting.connect();
  EXPECT_TRUE(trusting.encrypted());
}

}  // namespace
}  // namespace zelbus::update
