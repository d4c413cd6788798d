// Any bytes read as a firmware container by both readers, then its program checked as the verify
// command checks it: a FirmwareError or ConversionError, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/file_nav.h"
#include "firmware/firmware_error.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/program_check.h"
#include "formula/conversion.h"

namespace {

// The readers take a file name: one unlinked file, reached through its descriptor, rewritten for
// each input; nothing is left behind however the run ends.
int containerFile() {
  static const int fd = [] {
    std::string pattern = "/tmp/firmware-fuzz-XXXXXX";
    const int created = mkstemp(pattern.data());
    if (created >= 0) unlink(pattern.c_str());
    return created;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = containerFile();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    zelbus::TOZMFlashFile flash;
    flash.LoadProgram(path);
    zelbus::VerifyProgram(flash.ProgramLines, flash.Format);
  } catch (const zelbus::FirmwareError&) {
  } catch (const zelbus::ConversionError&) {
  }
  try {
    std::vector<std::string> program;
    zelbus::TFileNav().LoadProgram(path, program);
  } catch (const zelbus::FirmwareError&) {
  } catch (const zelbus::ConversionError&) {
  }
  return 0;
}
