// Any lines decoded as S2 records, loaded into a memory image and summed over it: a payload or
// nothing, an image or a FirmwareError, never a crash or a runaway loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firmware/file_s2.h"
#include "firmware/firmware_error.h"
#include "firmware/text_lines.h"
#include "firmware/upload_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes choose the zone, the bounds and the checksum range, within 64 KB.
  if (size < 8) return 0;
  const std::uint32_t start = static_cast<std::uint32_t>(data[0] << 8 | data[1]);
  const std::uint32_t length = static_cast<std::uint32_t>(data[2] << 8 | data[3]);
  const bool bounded = data[4] & 1;
  const int kind = data[4] >> 1 & 7;
  const std::uint32_t first = start + data[5];
  const std::uint32_t end = first + static_cast<std::uint32_t>(data[6] << 8 | data[7]);
  const std::string_view text(reinterpret_cast<const char*>(data + 8), size - 8);
  const auto lines = zelbus::SplitLines(text);
  for (const std::string& line : lines) {
    const zelbus::UploadPayload payload = zelbus::DecodeS2Record(line);
    if (!payload.empty() && payload[3] != zelbus::PayloadData(payload).size()) __builtin_trap();
  }
  zelbus::TFileS2 image;
  image.ZoneStart = start;
  image.ZoneEnd = start + length;
  image.AllocateImage();
  try {
    image.LoadRecords(lines, bounded ? start : 0, bounded ? start + length : 0);
  } catch (const zelbus::FirmwareError&) {
  }
  try {
    image.ImageChecksum(kind, first, end);
  } catch (const zelbus::FirmwareError&) {
  }
  return 0;
}
