#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <stdexcept>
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

// The file a chain of symbolic links leads to, relative links taken from their own folder; the
// path itself when it is no link. A link to nothing gives the path where the file will be.
std::string linkTarget(std::string path) {
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    // As the system counts: beyond this, a loop.
    if (hops == 40) throwErrno(ELOOP);
    std::string to(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
    if (length < 0) throwErrno(errno);
    to.resize(static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    path = to.starts_with('/') || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
}

class FileRefusalCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "zelbus-file"; }
  std::string message(int value) const override {
    switch (static_cast<FileRefusal>(value)) {
      case FileRefusal::kBlockDevice:
        return "Périphérique de stockage : écriture refusée, elle en effacerait le contenu";
    }
    return "Fichier refusé";
  }
};
}  // namespace

std::error_code make_error_code(FileRefusal refusal) {
  static const FileRefusalCategory category;
  return {static_cast<int>(refusal), category};
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
  struct stat existing {};
  if (::stat(path_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) throwErrno(EISDIR);
    // A disk or a partition would lose what it holds.
    if (S_ISBLK(existing.st_mode))
      throw std::system_error(make_error_code(FileRefusal::kBlockDevice));
    // Replacing a device or a FIFO by a file would break it for every other program.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throwErrno(errno);
    return;
  }
  target_ = linkTarget(path_);
  // Created like any new file (the umask applies); a replaced file keeps its permissions.
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = target_ + ".tmp-" + std::to_string(getpid()) + "-" +
                 std::to_string(temporaryCounter.fetch_add(1));
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == 100)) throwErrno(errno);
  }
  struct stat target {};
  if (::stat(target_.c_str(), &target) == 0 && ::fchmod(fd_, target.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
    throwErrno(error);
  }
}

AtomicFile::~AtomicFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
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
  if (temporary_.empty()) {
    // A device or a FIFO: no disk to flush to.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throwErrno(errno);
    return;
  }
  if (::fsync(fd_) != 0) throwErrno(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throwErrno(error);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    throwErrno(error);
  }
  // The rename itself reaches the disk with the folder.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

void RefuseOutputOverInput(const std::string& input, const std::string& output) {
  struct stat in {
  }, out{};
  if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino)
    throw std::runtime_error("Impossible de créer le fichier \"" + output +
                             "\". C'est aussi le fichier lu, il serait perdu");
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
