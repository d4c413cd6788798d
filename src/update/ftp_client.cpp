/*
 * Talks FTP through libcurl for listing folders and downloading files. Requests run on a multi
 * handle so that pump_ is called every 50 ms and can abort a transfer. Every request builds its
 * URL with url(), which creates the curl handles when missing, then prepare() resets the options
 * and perform() runs it; the header callback collects server replies and the write callback fills
 * received_ or, while retrieve has file_ open, the local file. connect() sends FEAT to learn
 * whether MLSD is available, and a failure other than a path error drops the handles, so the next
 * call connects anew.
 */
#include "update/ftp_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "update/local_names.h"

namespace zelbus::update {

namespace {

constexpr int kPumpMs = 50;
constexpr long kConnectTimeoutS = 15;

void initialiseCurl() {
  static std::once_flag once;
  // call_once runs the global libcurl setup once per process, however many clients are made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A kPath failure means the server answered, so perform keeps the connection for it.
FtpFailure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_WEIRD_SERVER_REPLY: return FtpFailure::kHost;
    case CURLE_LOGIN_DENIED: return FtpFailure::kLogin;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND: return FtpFailure::kPath;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM: return FtpFailure::kTls;
    case CURLE_WRITE_ERROR: return FtpFailure::kLocal;
    case CURLE_ABORTED_BY_CALLBACK: return FtpFailure::kAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return FtpFailure::kClosed;
    default: return FtpFailure::kOther;
  }
}

// A path element as a URL carries it; "/" inside the element is escaped too.
std::string escaped(CURL* easy, const std::string& element) {
  // curl_easy_escape percent-encodes the element; a null result gives an empty element.
  char* text = curl_easy_escape(easy, element.c_str(), static_cast<int>(element.size()));
  std::string result = text ? text : "";
  curl_free(text);
  return result;
}

}  // namespace

struct FtpClient::Handles {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  char error[CURL_ERROR_SIZE] = {};
  ~Handles() {
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
  }
};

FtpClient::FtpClient(FtpServer server, FtpPump pump)
    : server_(std::move(server)), pump_(std::move(pump)) {
  initialiseCurl();
}

FtpClient::~FtpClient() {
  if (file_ >= 0) ::close(file_);
}

std::string FtpClient::url(const std::string& folder, const std::string& name) {
  // Handles are created on first use and again after disconnect; prepare relies on this, as its
  // URL argument is built by url() first.
  if (!handles_) handles_ = std::make_unique<Handles>();
  // Each folder element escaped; a leading "/" is the server's root (%2F), else the folder is
  // taken from the account's own.
  std::string path = folder.starts_with('/') ? "%2F" : "";
  std::size_t start = folder.find_first_not_of('/');
  while (start != std::string::npos) {
    const std::size_t end = folder.find('/', start);
    path += escaped(handles_->easy, folder.substr(start, end - start)) + "/";
    start = end == std::string::npos ? end : folder.find_first_not_of('/', end);
  }
  return fmt::format("ftp://{}/{}{}", server_.host, path, escaped(handles_->easy, name));
}

void FtpClient::prepare(const std::string& url) {
  CURL* easy = handles_->easy;
  // Keeps the open connection for the next request.
  curl_easy_reset(easy);
  // Replies and received bytes belong to one request only.
  replies_.clear();
  received_.clear();
  handles_->error[0] = '\0';
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(easy, CURLOPT_USERNAME, server_.user.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, server_.password.c_str());
  // TLS is tried but the session goes on in clear when the server refuses it; encrypted_ records
  // whether it took.
  curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
  if (!server_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, server_.caFile.c_str());
  // One CWD to the whole folder path, then the command on the file.
  curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handles_->error);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(
      easy, CURLOPT_HEADERFUNCTION, +[](char* data, size_t, size_t size, void* self) {
        auto& client = *static_cast<FtpClient*>(self);
        std::string line(data, size);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // The server took AUTH TLS: all that follows is encrypted.
        if (line.starts_with("234")) client.encrypted_ = true;
        client.replies_.push_back(std::move(line));
        return size;
      });
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t, size_t size, void* self) -> size_t {
        auto& client = *static_cast<FtpClient*>(self);
        if (client.file_ < 0) {
          client.received_.append(data, size);
          return size;
        }
        for (size_t done = 0; done < size;) {
          const ssize_t written = ::write(client.file_, data + done, size - done);
          if (written < 0 && errno == EINTR) continue;
          if (written <= 0) {
            // A write of zero bytes counts as a full disk; returning 0 makes libcurl fail with a
            // write error, which retrieve reports with this errno.
            client.writeErrno_ = written < 0 ? errno : ENOSPC;
            return 0;
          }
          done += static_cast<size_t>(written);
        }
        // fileBytes_ counts what reached the file, for progress reports.
        client.fileBytes_ += size;
        return size;
      });
}

void FtpClient::perform() {
  CURLM* multi = handles_->multi;
  // The easy handle is added for this request only and removed afterwards, whatever the outcome.
  curl_multi_add_handle(multi, handles_->easy);
  int running = 1;
  bool aborted = false;
  while (running) {
    curl_multi_perform(multi, &running);
    if (!running) break;
    // Waits at most kPumpMs for activity; a pump returning false aborts the request.
    curl_multi_poll(multi, nullptr, 0, kPumpMs, nullptr);
    if (pump_ && !pump_()) {
      aborted = true;
      break;
    }
  }
  CURLcode result = CURLE_OK;
  int left = 0;
  while (const CURLMsg* message = curl_multi_info_read(multi, &left))
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  curl_multi_remove_handle(multi, handles_->easy);
  if (aborted) {
    // The connection is in the middle of something: drop it.
    disconnect();
    throw FtpError(FtpFailure::kAborted, "opération interrompue");
  }
  if (result == CURLE_OK) return;
  const std::string detail = handles_->error[0] ? handles_->error : curl_easy_strerror(result);
  const FtpFailure failure = failureOf(result);
  if (failure != FtpFailure::kPath) disconnect();
  throw FtpError(failure, detail);
}

void FtpClient::connect() {
  encrypted_ = false;
  mlsd_ = false;
  connected_ = false;
  prepare(url(""));
  // No transfer: the request on the root only logs in and runs FEAT.
  curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 1L);
  curl_slist* feat = curl_slist_append(nullptr, "FEAT");
  curl_easy_setopt(handles_->easy, CURLOPT_QUOTE, feat);
  try {
    perform();
  } catch (...) {
    // The command list is freed on both paths, since libcurl only refers to it during the request.
    curl_slist_free_all(feat);
    throw;
  }
  curl_slist_free_all(feat);
  // FEAT lists one feature a line, after a blank.
  for (const std::string& reply : replies_)
    if (reply == " MLSD" || reply.starts_with(" MLST")) mlsd_ = true;
  connected_ = true;
}

void FtpClient::disconnect() {
  handles_.reset();
  connected_ = false;
}

void FtpClient::ensureConnected() {
  if (!connected_) connect();
}

bool FtpClient::folderExists(const std::string& folder) {
  ensureConnected();
  prepare(url(folder));
  curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 1L);
  try {
    perform();
  } catch (const FtpError& error) {
    // A folder that is missing or refused reads as absent; host, login and other failures
    // propagate.
    if (error.failure() == FtpFailure::kPath) return false;
    throw;
  }
  return true;
}

void FtpClient::detail(const RemoteEntry& listed, RemoteEntry& entry, const std::string& folder) {
  entry = listed;
  prepare(url(folder, listed.name));
  // A request without body on the file, asking its time and size; libcurl reports -1 for what the
  // server does not give, and the listed value is then kept.
  curl_easy_setopt(handles_->easy, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handles_->easy, CURLOPT_FILETIME, 1L);
  perform();
  curl_off_t time = -1;
  curl_off_t size = -1;
  curl_easy_getinfo(handles_->easy, CURLINFO_FILETIME_T, &time);
  curl_easy_getinfo(handles_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  if (time >= 0) entry.modified = RemoteTime(std::chrono::seconds(time));
  if (size >= 0) entry.size = static_cast<std::uint64_t>(size);
}

std::vector<RemoteEntry> FtpClient::list(const std::string& folder) {
  ensureConnected();
  prepare(url(folder));
  if (mlsd_) curl_easy_setopt(handles_->easy, CURLOPT_CUSTOMREQUEST, "MLSD");
  perform();
  std::vector<RemoteEntry> entries =
      parseListing(received_, mlsd_ ? ListingForm::kMlsd : ListingForm::kList);
  for (RemoteEntry& entry : entries)
    if (entry.isFile && plainFileName(entry.name) && (!entry.modified || !entry.size))
      detail(RemoteEntry(entry), entry, folder);
  return entries;
}

void FtpClient::retrieve(const std::string& folder, const std::string& name,
                         const std::string& localPath, const FtpProgress& progress) {
  ensureConnected();
  const auto localFailure = [&](int cause) {
    return FtpError(FtpFailure::kLocal, fmt::format("{} : {}", localPath, std::strerror(cause)));
  };
  // The local file is truncated when it exists, and O_NOFOLLOW refuses a symbolic link in its
  // place.
  file_ = ::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (file_ < 0) throw localFailure(errno);
  fileBytes_ = 0;
  writeErrno_ = 0;
  const auto closeFile = [&] {
    // file_ is set to -1 before the close, so the write callback goes back to received_ and the
    // destructor never closes the descriptor twice.
    const int descriptor = std::exchange(file_, -1);
    return ::close(descriptor) == 0;
  };
  const FtpPump outer = pump_;
  // Between two waits the pump also reports the bytes received.
  pump_ = [&] {
    if (progress) progress(fileBytes_);
    return !outer || outer();
  };
  try {
    prepare(url(folder, name));
    perform();
  } catch (const FtpError&) {
    pump_ = outer;
    closeFile();
    // A failed local write is reported as a local failure with its own cause, not as libcurl's
    // write error.
    if (writeErrno_) throw localFailure(writeErrno_);
    throw;
  }
  pump_ = outer;
  if (progress) progress(fileBytes_);
  // fsync makes the data reach the disk before success is reported; its errno is saved because the
  // close may change errno.
  const bool synced = ::fsync(file_) == 0;
  const int cause = errno;
  if (!closeFile() || !synced) throw localFailure(synced ? errno : cause);
}

}  // namespace zelbus::update
