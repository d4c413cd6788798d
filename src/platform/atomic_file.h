#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zelbus {

// A file replaced whole or not at all. The bytes go to a temporary file in the target's folder;
// Commit flushes it to the disk and renames it over the target, so a program that dies midway
// leaves the previous file as it was. Failures throw std::system_error with the system's reason.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  // Without Commit, the temporary file is removed and the target is untouched.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Commit();

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
};

// The write permission bits stand for the read-only mark: a file without any is read-only, and so
// is one the user may not write.
bool IsReadOnlyFile(const std::string& path);
// Sets the mark: removes every write bit and returns those it removed.
unsigned MarkFileReadOnly(const std::string& path);
// Clears the mark: gives back the write bits the mark took, the owner's when they are unknown.
void ClearFileReadOnly(const std::string& path, unsigned writeBits = 0200);

}  // namespace zelbus
