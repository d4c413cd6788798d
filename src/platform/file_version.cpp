/*
 * Reads a four-part version from a note section of an ELF image, either from bytes in memory or
 * from a regular file read with pread, and also gives a file's modification date and the running
 * executable's path. versionText checks the ELF identification, picks the 32- or 64-bit field
 * layout, reads the section table, and hands each note section of at most 64 KiB to
 * versionInNotes. versionInNotes walks the note records looking for the expected owner, type and
 * 16-byte description. Both sources go through one ReadAt callback that refuses reads past the
 * end, so a truncated or inconsistent file gives an empty string rather than a crash.
 */
#include "platform/file_version.h"

#include <elf.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zelbus {

namespace {

// The owner includes its terminating zero byte, as ELF note name sizes count it, so only a name of
// exactly these eight bytes matches.
constexpr std::string_view kNoteOwner{"Maintix\0", 8};
constexpr std::uint32_t kNoteType = 1;
// The description holds four 4-byte numbers, printed as a.b.c.d.
constexpr std::uint32_t kPartsSize = 16;
// Our note is a few dozen bytes; larger note sections are not read.
constexpr std::uint64_t kMaxNoteSection = 64 * 1024;

// Fills `into` from the file's bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Numbers of the file's byte order.
class Fields {
 public:
  Fields(std::span<const std::uint8_t> bytes, bool bigEndian)
      : bytes_(bytes), bigEndian_(bigEndian) {}
  // Builds one number from `width` bytes at `offset`; in little-endian order the bytes are taken
  // from last to first, so bytes 34 12 with width 2 give 0x1234.
  std::uint64_t at(std::size_t offset, std::size_t width) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::uint8_t byte = bytes_[bigEndian_ ? offset + i : offset + width - 1 - i];
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool bigEndian_;
};

// Where the fields sit in each class of file.
struct Layout {
  std::size_t headerSize, sectionTableOffset, sectionEntrySize, sectionCount, wordSize;
  std::size_t entrySize, typeAt, offsetAt, sizeAt, alignAt;
};
// The offsets follow the ELF formats: e_shoff, e_shentsize and e_shnum in the header, then
// sh_type, sh_offset, sh_size and sh_addralign in each 40- or 64-byte section entry.
constexpr Layout kElf32{52, 0x20, 0x2E, 0x30, 4, 40, 4, 0x10, 0x14, 0x20};
constexpr Layout kElf64{64, 0x28, 0x3A, 0x3C, 8, 64, 4, 0x18, 0x20, 0x30};

// Rounds up to a multiple of the alignment: a size of 5 at alignment 4 gives 8.
std::uint64_t padded(std::uint64_t size, std::uint64_t alignment) {
  return (size + alignment - 1) / alignment * alignment;
}

// The version in one note section's bytes.
std::optional<std::string> versionInNotes(std::span<const std::uint8_t> notes, bool bigEndian,
                                          std::uint64_t alignment) {
  const Fields fields(notes, bigEndian);
  std::uint64_t at = 0;
  // A record starts with three 4-byte fields: name size, description size and type; fewer than 12
  // bytes left means there is no further record.
  while (notes.size() - at >= 12) {
    const std::uint64_t nameSize = fields.at(at, 4);
    const std::uint64_t descriptionSize = fields.at(at + 4, 4);
    const std::uint64_t type = fields.at(at + 8, 4);
    const std::uint64_t name = at + 12;
    const std::uint64_t description = name + padded(nameSize, alignment);
    const std::uint64_t next = description + padded(descriptionSize, alignment);
    // A record reaching past the section ends the search, which also keeps the owner view and the
    // four description reads inside the bytes.
    if (next > notes.size()) return std::nullopt;
    const std::string_view owner(reinterpret_cast<const char*>(notes.data() + name), nameSize);
    if (owner == kNoteOwner && type == kNoteType && descriptionSize == kPartsSize)
      return fmt::format("{}.{}.{}.{}", fields.at(description, 4), fields.at(description + 4, 4),
                         fields.at(description + 8, 4), fields.at(description + 12, 4));
    at = next;
  }
  return std::nullopt;
}

std::string versionText(const ReadAt& read) {
  std::array<std::uint8_t, 64> header{};
  // The identification bytes are read first because the class they hold decides how much header to
  // read next.
  if (!read(0, std::span(header).first(EI_NIDENT))) return {};
  if (!std::equal(header.begin(), header.begin() + SELFMAG, ELFMAG)) return {};
  const std::uint8_t elfClass = header[EI_CLASS];
  const std::uint8_t data = header[EI_DATA];
  if ((elfClass != ELFCLASS32 && elfClass != ELFCLASS64) ||
      (data != ELFDATA2LSB && data != ELFDATA2MSB))
    return {};
  const Layout& layout = elfClass == ELFCLASS64 ? kElf64 : kElf32;
  const bool bigEndian = data == ELFDATA2MSB;
  if (!read(0, std::span(header).first(layout.headerSize))) return {};
  const Fields fields(header, bigEndian);
  const std::uint64_t tableOffset = fields.at(layout.sectionTableOffset, layout.wordSize);
  const std::uint64_t count = fields.at(layout.sectionCount, 2);
  // An entry size other than the layout's would misplace every field, so such a file, or one with
  // no sections, gives no version.
  if (fields.at(layout.sectionEntrySize, 2) != layout.entrySize || count == 0) return {};
  // At most 65535 entries of 64 bytes.
  std::vector<std::uint8_t> table(count * layout.entrySize);
  if (!read(tableOffset, table)) return {};
  const Fields sections(table, bigEndian);
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::size_t entry = index * layout.entrySize;
    if (sections.at(entry + layout.typeAt, 4) != SHT_NOTE) continue;
    const std::uint64_t size = sections.at(entry + layout.sizeAt, layout.wordSize);
    if (size > kMaxNoteSection) continue;
    std::vector<std::uint8_t> notes(size);
    if (!read(sections.at(entry + layout.offsetAt, layout.wordSize), notes)) continue;
    // Any alignment other than 8, including 0 or 1, is taken as 4.
    const std::uint64_t alignment =
        sections.at(entry + layout.alignAt, layout.wordSize) == 8 ? 8 : 4;
    if (auto version = versionInNotes(notes, bigEndian, alignment)) return *version;
  }
  return {};
}

}  // namespace

std::string elfVersionText(std::span<const std::uint8_t> bytes) {
  return versionText([bytes](std::uint64_t offset, std::span<std::uint8_t> into) {
    // The size test is written as a subtraction, so a huge offset plus the size cannot wrap around
    // and pass.
    if (offset > bytes.size() || into.size() > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
    return true;
  });
}

std::string fileVersionText(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return {};
  struct stat status {};
  std::string version;
  // Only regular files are read; a device or a FIFO gives an empty version.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    version = versionText([&](std::uint64_t offset, std::span<std::uint8_t> into) {
      if (offset > fileSize || into.size() > fileSize - offset) return false;
      std::size_t done = 0;
      while (done < into.size()) {
        // pread may return fewer bytes than asked, so the loop continues where it stopped; an
        // error or the end of the file fails the whole read.
        const ssize_t got = ::pread(descriptor, into.data() + done, into.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
      }
      return true;
    });
  }
  ::close(descriptor);
  return version;
}

std::string fileDateText(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return {};
  std::tm local{};
  if (!::localtime_r(&status.st_mtime, &local)) return {};
  // Day, month, then a four-digit year; tm_mon counts from 0 and tm_year from 1900.
  return fmt::format("{:02d}/{:02d}/{:04d}", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

std::string runningExecutable() {
  std::error_code error;
  // On Linux this link names the running program's file; any failure gives an empty path.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : executable.string();
}

}  // namespace zelbus
