#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/program_image.h"

namespace zelbus {

// One line of an S-record or Intel HEX file whose count and checksum are right.
struct ImageRecord {
  // S-records: the digit after "S"; Intel HEX: the record type.
  int Type = 0;
  std::uint32_t Address = 0;
  std::vector<std::uint8_t> Data;
};

// An S-record line: "S", the type 0-9 but 4, the count, an address of 2, 3 or 4 bytes by type,
// the data, and the one's complement of the sum as the last byte. Nothing when it is not one.
std::optional<ImageRecord> ReadSRecordLine(std::string_view line);
// An Intel HEX line: ":", the count, a 16-bit address, the type, the data, and a last byte that
// makes the sum 0. Nothing when it is not one.
std::optional<ImageRecord> ReadHexRecordLine(std::string_view line);

// The program of an image file's text: S-records (S1, S2 and S3 data) or Intel HEX (data with
// extended segment and linear addresses, up to the end record), told apart by the first line.
// Throws FirmwareError naming the first faulty line, counted from 1.
ProgramImage ReadImageText(std::string_view text);
// An image file: its text as above, or its bytes at `base` when one is given. A FirmwareError
// about a line names the file.
ProgramImage LoadImageFile(const std::string& path, std::optional<std::uint32_t> base);

// The record lines of a container's program for the image: records of at most 16 data bytes that
// do not cross a 16-byte boundary, then an end record. `format` 0 gives S2 records (24-bit
// addresses), any other Intel HEX data records (16-bit addresses, as uploads send them). Throws
// FirmwareError when the image is empty or does not fit the format's addresses.
std::vector<std::string> MakeRecordLines(const ProgramImage& image, std::int32_t format);

}  // namespace zelbus
