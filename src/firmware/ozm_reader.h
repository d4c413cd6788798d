#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/ozm_keystream.h"
#include "firmware/ozm_section.h"

namespace zelbus {

// The texts a container reader throws (as FirmwareError) where the two readers differ.
struct OzmFailureTexts {
  const char* headerChecksum;
  const char* missingTextKey;
  const char* missingSection;
  const char* fileChecksum;
};

// What the two readers of firmware containers (".ozm") share: the header, the sections and the
// keystream. A container is a text: a header with section CONFIGURATION, the line "[PROGRAM]",
// one scrambled record per line, a separator line, then section CONTROL with the CHECKSUM of
// every line above the separator.
class OzmReader {
 public:
  // The text of a header that lacks a section or a key.
  static const char* damagedHeader();

  // Reads the header of `file`: the lines above the one that begins with "[PROGRAM]". Throws
  // FirmwareError, or ConversionError for an integer value that is not a number.
  void ReadHeader(const std::string& file);

  // The line of `key` in `section`, or of the section when no key is named or the key is
  // missing; -1 when the section is missing.
  int FindLine(std::string_view section, std::string_view key = {}) const;
  // The key's value; a missing section or key throws FirmwareError.
  std::int32_t GetIntValue(std::string_view section, std::string_view key) const;
  const std::string& GetStrValue(std::string_view section, std::string_view key) const;
  void ParseSections(const std::vector<std::string>& lines);

  // The line XORed with the next key bytes of the keystream, which runs on from line to line.
  std::string DescrambleLine(std::string_view line) { return keystream_.XorLine(line); }

  std::int32_t Identifier = 0;
  std::string Version;
  std::string MinVersion;
  std::string Comments;
  // 0 for S2 records, any other value for Intel HEX.
  std::int32_t Format = 0;
  std::vector<std::string> Compatible;
  std::chrono::system_clock::time_point FileDate;
  std::vector<TOZMSection> Sections;

 protected:
  explicit OzmReader(const OzmFailureTexts& texts) : texts_(texts) {}

  // The whole check and load: the header, both checksums, then `program` := the unscrambled
  // program lines. `program` is empty when a check fails.
  void LoadProgramInto(const std::string& file, std::vector<std::string>& program);

 private:
  struct Contents {
    std::string bytes;
    std::chrono::system_clock::time_point modified;
  };
  static Contents readFile(const std::string& file);
  void readHeaderFrom(const Contents& contents);
  const TOZMSection& section(std::string_view name) const;
  [[noreturn]] void fail(const char* text) const;

  OzmFailureTexts texts_;
  OzmKeystream keystream_;
};

// The items of a COMPATIBLE value: separated by commas or spaces; double quotes group an item,
// two double quotes inside it stand for one.
std::vector<std::string> SplitCompatibleList(std::string_view text);

}  // namespace zelbus
