#pragma once

#include <cstdint>
#include <string>

namespace zelbus::update {

// The texts of the update check that carry numbers, shared by the window and the tool.

// A size with its unit (translated): the bytes in "Octets", "Ko" (÷ 1024 above 1024) or "Mo"
// (÷ 1024 again when still above 1024).
struct ScaledSize {
  double value;
  const char* unit;
};
ScaledSize scaledSize(std::uint64_t bytes);

// The question asked before a folder's files are downloaded, for the kind label "tdb", "OZM",
// "PDF" or "EXE": the one-file form or the several-files form.
std::string countingQuestion(const std::string& kind, unsigned count, std::uint64_t totalBytes);

// "Vitesse de téléchargement : 12 Ko/s": bytes per second in o/s, Ko/s or Mo/s, rounded.
std::string speedText(double bytesPerSecond);

// The progress window's caption while downloading: "Téléchargement" at 0 %, else with the
// folder's file count and the overall percentage.
std::string downloadCaption(unsigned fileCount, int percent);
// The overall percentage, rounded, of `position` bytes out of `maximum`.
int percentOf(std::uint64_t position, std::uint64_t maximum);

}  // namespace zelbus::update
