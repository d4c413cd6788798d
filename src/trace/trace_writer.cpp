/*
 * Writes a trace under a partial name claimed with an exclusive create. Added bytes pass through
 * the format's encoder: copied unchanged, compressed with a sync flush, or scrambled. Add gathers
 * bytes, Flush encodes and writes them, and Finish closes the encoder, syncs the file and renames
 * it to its final name.
 */
#include "trace/trace_writer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/texts.h"
#include "trace/trace_scramble.h"
#include "trace/trace_zip.h"

namespace zelbus::trace {

namespace {

// Text gathered past this is written at once, whatever the time since the last Flush.
constexpr std::size_t kWriteAt = 256 * 1024;
// When the partial name is already taken, from number 1000 on the constructor throws rather than
// trying further.
constexpr int kMaxSameSecond = 1000;
}  // namespace

TraceFileWriter::TraceFileWriter(const std::string& folder, const std::string& stamp, int format)
    : format_(format), folder_(folder) {
  const std::string extension = kExtensions[format_];
  for (int number = 1;; ++number) {
    // Number 1 has no suffix: for stamp S and extension .ctc it tries S.partiel.ctc, then
    // S-2.partiel.ctc.
    const std::string stem = folder + stamp + (number > 1 ? fmt::format("-{}", number) : "");
    partialPath_ = stem + ".partiel" + extension;
    path_ = stem + extension;
    // The partial name taken first, then the final one checked: two recorders cannot both pass.
    fd_ = ::open(partialPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      if (errno == EEXIST && number < kMaxSameSecond) continue;
      throw TraceError(
          fmt::format(fmt::runtime(ZT("Impossible de créer une trace dans le dossier {}. {}")),
                      quoted(folder), std::strerror(errno)));
    }
    struct stat status {};
    // When no final file of that name exists, the claimed partial file is kept.
    if (::lstat(path_.c_str(), &status) != 0) break;
    ::close(fd_);
    ::unlink(partialPath_.c_str());
    // The descriptor is cleared before the next number is tried, so the destructor never closes
    // one already closed.
    fd_ = -1;
  }
  if (format_ == kZipped) deflater_ = std::make_unique<Deflater>();
  if (format_ == kCrypted) scrambler_ = std::make_unique<Scrambler>();
}

TraceFileWriter::~TraceFileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void TraceFileWriter::fail(const std::string& path, int error) const {
  throw TraceError(fmt::format(fmt::runtime(ZT("Impossible d'écrire le fichier {}. {}")),
                               quoted(path), std::strerror(error)));
}

void TraceFileWriter::write(std::string_view bytes) {
  // One write for the whole piece, so that an interruption finds the file at a piece's end.
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail(partialPath_, errno);
    }
    // write may take fewer bytes than asked; the rest goes out on the next turn.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TraceFileWriter::Add(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kWriteAt) Flush();
}

void TraceFileWriter::Flush() {
  encoded_.clear();
  if (format_ == kZipped) {
    deflater_->Add(pending_, encoded_);
    // The sync flush ends the compressed data on a byte boundary, so a reader can decode
    // everything added so far.
    deflater_->Flush(encoded_);
  } else if (format_ == kCrypted) {
    scrambler_->Add(pending_, encoded_);
  } else {
    // The swap gives pending_ the old buffer, which is cleared next, so neither string is copied.
    encoded_.swap(pending_);
  }
  pending_.clear();
  write(encoded_);
}

void TraceFileWriter::Finish() {
  encoded_.clear();
  if (format_ == kZipped) {
    deflater_->Add(pending_, encoded_);
    deflater_->Finish(encoded_);
  } else if (format_ == kCrypted) {
    scrambler_->Add(pending_, encoded_);
    scrambler_->End(encoded_);
  } else {
    encoded_.swap(pending_);
  }
  pending_.clear();
  write(encoded_);
  // The data reaches the disk before the rename can make the file look finished.
  if (::fsync(fd_) != 0) fail(partialPath_, errno);
  const int fd = fd_;
  // fd_ is cleared before close, so the destructor does not close it again, even when close fails.
  fd_ = -1;
  if (::close(fd) != 0) fail(partialPath_, errno);
  if (::rename(partialPath_.c_str(), path_.c_str()) != 0)
    throw TraceError(fmt::format(fmt::runtime(ZT("Impossible de créer le fichier {}. {}")),
                                 quoted(path_), std::strerror(errno)));
  // The new name reaches the disk with the folder.
  const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace zelbus::trace
