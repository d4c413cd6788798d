// Any text read as an instrument's settings gives settings or a SettingsFileError; settings
// read are written back and read again as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "diagnosis/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const zelbus::InstrumentSettings settings =
        zelbus::SettingsFromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (zelbus::SettingsFromJson(zelbus::SettingsToJson(settings)) != settings) std::abort();
  } catch (const zelbus::SettingsFileError&) {
  }
  return 0;
}
