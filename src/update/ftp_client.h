#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "update/ftp_listing.h"

namespace zelbus::update {

// The update server and its account. The host may carry a port: "host:port".
struct FtpServer {
  std::string host;
  std::string user;
  std::string password;
  // A certificate file trusted besides the system's authorities; empty for the system's alone.
  std::string caFile;
};

// Why an operation failed, as the update check tells the user.
enum class FtpFailure { kHost, kLogin, kPath, kTls, kAborted, kLocal, kClosed, kOther };

class FtpError : public std::runtime_error {
 public:
  FtpError(FtpFailure failure, const std::string& detail)
      : std::runtime_error(detail), failure_(failure) {}
  FtpFailure failure() const { return failure_; }

 private:
  FtpFailure failure_;
};

// Called at least every 50 ms while the client waits on the server, so that a window stays
// responsive; returning false aborts the operation at once (FtpFailure::kAborted).
using FtpPump = std::function<bool()>;
// The bytes of the file received so far.
using FtpProgress = std::function<void(std::uint64_t received)>;

// An FTP client on libcurl: passive mode, explicit TLS whenever the server offers it (the
// server's certificate is checked), binary transfers. One connection is kept between
// operations; an operation made while disconnected connects first. The password never
// appears in an error text.
class FtpClient {
 public:
  FtpClient(FtpServer server, FtpPump pump);
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Logs in and learns what the server can do. Throws FtpError.
  void connect();
  void disconnect();
  bool connected() const { return connected_; }
  // Whether the control connection is encrypted (the server took AUTH TLS).
  bool encrypted() const { return encrypted_; }

  // Whether the server lets us change to `folder`.
  bool folderExists(const std::string& folder);
  // The folder's entries; files with plain names carry their size and UTC modification time
  // (MLSD when the server has it, else LIST with MDTM and SIZE for each file).
  std::vector<RemoteEntry> list(const std::string& folder);
  // Writes the file into `localPath` (created, or emptied first), flushed to the disk.
  void retrieve(const std::string& folder, const std::string& name, const std::string& localPath,
                const FtpProgress& progress);

 private:
  struct Handles;
  // Makes the handles when there are none.
  std::string url(const std::string& folder, const std::string& name = {});
  void prepare(const std::string& url);
  // Runs the prepared request, pumping; throws FtpError on failure.
  void perform();
  void ensureConnected();
  void detail(const RemoteEntry& listed, RemoteEntry& entry, const std::string& folder);

  FtpServer server_;
  FtpPump pump_;
  std::unique_ptr<Handles> handles_;
  bool connected_ = false;
  bool encrypted_ = false;
  bool mlsd_ = false;
  // The server's replies of the current request, one line each.
  std::vector<std::string> replies_;
  std::string received_;
  int file_ = -1;
  std::uint64_t fileBytes_ = 0;
  int writeErrno_ = 0;
};

}  // namespace zelbus::update
