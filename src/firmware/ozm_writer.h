#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zelbus {

// The header of a container to write. Texts are Windows-1252, as the container holds them.
struct OzmHeader {
  std::int32_t Identifier = 0;
  std::string Version;
  std::string MinVersion;
  std::string Comments;
  // 0 for S2 records, 1 for Intel HEX.
  std::int32_t Format = 0;
  std::vector<std::int32_t> Compatible;
};

// The bytes of a container holding `program` (plain record lines), as the readers check them:
// the header with its checksum as the last key of CONFIGURATION, the scrambled program, an
// empty separator line and the file checksum; lines end with CR LF. Throws FirmwareError for a
// header text holding "[" or a line break (it would hide the keys below it) and for a program
// line holding a control character (scrambled, it could become a line break).
std::string OzmContainerText(const OzmHeader& header, const std::vector<std::string>& program);
// Writes that container to `path` whole or not at all. Throws FirmwareError.
void WriteOzmFile(const std::string& path, const OzmHeader& header,
                  const std::vector<std::string>& program);

}  // namespace zelbus
