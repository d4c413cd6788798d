#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zelbus {

// Process-wide settings of the link, changed by the application.
struct LinkSettings {
  std::int64_t RequestTimeout = 10000;  // ms, every wait of the link
  std::uint32_t SilenceTimeout = 500;   // ms, sent to the transport at every opening
  // Staleness limits of listeners: channels 21..30 and 208..210 and any other channel use the
  // first, 31..99 and 128..136 the second, 144..207 the third.
  std::array<std::int64_t, 3> StaleTime = {2500, 2500, 53000};
  std::string MinDriverVersion = "2.0.1.0";
  bool TraceUpload = false;
  bool TraceListCreation = false;
};

LinkSettings& linkSettings();

}  // namespace zelbus
