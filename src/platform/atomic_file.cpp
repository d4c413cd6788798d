#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string_view>
#include <system_error>

namespace zelbus {

namespace {
[[noreturn]] void throwErrno(int error) {
  throw std::system_error(error, std::generic_category());
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::atomic<unsigned> temporaryCounter{0};
}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  // Created like any new file (the umask applies); a replaced file keeps its permissions.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = path_ + ".tmp-" + std::to_string(getpid()) + "-" +
                 std::to_string(temporaryCounter.fetch_add(1));
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 100)) throwErrno(errno);
  }
  struct stat target {};
  if (::stat(path_.c_str(), &target) == 0 && ::fchmod(fd_, target.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
    throwErrno(error);
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
}

void AtomicFile::Commit() {
  if (::fsync(fd_) != 0) throwErrno(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throwErrno(error);
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throwErrno(error);
  }
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  return (status.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

namespace {
mode_t modeOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throwErrno(errno);
  return status.st_mode & 07777;
}

void changeMode(const std::string& path, mode_t mode) {
  if (::chmod(path.c_str(), mode) != 0) throwErrno(errno);
}
}  // namespace

unsigned MarkFileReadOnly(const std::string& path) {
  const mode_t mode = modeOf(path);
  changeMode(path, mode & ~mode_t{0222});
  return mode & 0222;
}

void ClearFileReadOnly(const std::string& path, unsigned writeBits) {
  changeMode(path, modeOf(path) | ((writeBits & 0222) != 0 ? (writeBits & 0222) : S_IWUSR));
}

}  // namespace zelbus
