// Reads the version note of arbitrary bytes taken as an ELF file: never more than the bytes
// hold, and a version, when found, is four numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/file_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string version = zelbus::elfVersionText(std::span(data, size));
  if (version.empty()) return 0;
  int dots = 0;
  for (const char c : version) {
    if (c == '.')
      ++dots;
    else if (c < '0' || c > '9')
      std::abort();
  }
  if (dots != 3) std::abort();
  return 0;
}
