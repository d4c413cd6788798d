#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace zelbus {

// Why an output is refused where the system has no error number for it; the texts are French.
enum class FileRefusal { kBlockDevice = 1 };
std::error_code make_error_code(FileRefusal refusal);

// A file replaced whole or not at all. The bytes go to a temporary file in the target's folder;
// Commit flushes it to the disk and renames it over the target, so a program that dies midway
// leaves the previous file as it was. A symbolic link is written through: the file it leads to
// is replaced and the link stays. A character device or a FIFO has nothing to replace and takes
// the bytes as they come; a block device or a folder is refused. Failures throw
// std::system_error: code().message() is the reason.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  // Without Commit, the temporary file is removed and the target is untouched; a device or a
  // FIFO keeps what it was already given.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Commit();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  // The file the links lead to; empty when writing straight into a device or a FIFO.
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
};

// Refuses to write `output` over `input` when both name one file (the same device and inode,
// also through links), before anything is read or written: the output would destroy its source.
// Throws std::runtime_error naming the output.
void RefuseOutputOverInput(const std::string& input, const std::string& output);

// The write permission bits stand for the read-only mark: a file without any is read-only, and so
// is one the user may not write.
bool IsReadOnlyFile(const std::string& path);
// Sets the mark: removes every write bit and returns those it removed.
unsigned MarkFileReadOnly(const std::string& path);
// Clears the mark: gives back the write bits the mark took, the owner's when they are unknown.
void ClearFileReadOnly(const std::string& path, unsigned writeBits = 0200);

}  // namespace zelbus

template <>
struct std::is_error_code_enum<zelbus::FileRefusal> : std::true_type {};
