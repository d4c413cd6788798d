// Any lines decoded as Intel HEX records, and read as an image file (Intel HEX or S-records)
// whose records are then written again: a payload or nothing, an image or a FirmwareError, never
// a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "firmware/firmware_error.h"
#include "firmware/image_file.h"
#include "firmware/program_check.h"
#include "firmware/text_lines.h"
#include "firmware/upload_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : zelbus::SplitLines(text)) {
    const zelbus::UploadPayload payload = zelbus::DecodeHexRecord(line);
    if (!payload.empty() && payload[2] != 0) __builtin_trap();
  }
  try {
    const zelbus::ProgramImage image = zelbus::ReadImageText(text);
    for (const int format : {0, 1}) {
      try {
        // What the tool writes, the verify command accepts.
        zelbus::VerifyProgram(zelbus::MakeRecordLines(image, format), format);
      } catch (const zelbus::FirmwareError& e) {
        if (std::string_view(e.what()).starts_with("Ligne") ||
            std::string_view(e.what()).starts_with("Le CHK"))
          __builtin_trap();
      }
    }
  } catch (const zelbus::FirmwareError&) {
  }
  return 0;
}
