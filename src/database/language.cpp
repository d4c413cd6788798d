/*
 * Lists the six languages a name can carry, in the alphabetical order of their French names, and
 * turns a code into a display label, falling back to French. It also keeps the interface language
 * in one process-wide atomic, read and set with relaxed ordering.
 */
#include "database/language.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace zelbus {

namespace {
constexpr std::array<LanguageEntry, 6> kLanguages = {{
    {language::kGerman, "Allemand"},
    {language::kEnglish, "Anglais"},
    {language::kSpanish, "Espagnol"},
    {language::kFrench, "Français"},
    {language::kItalian, "Italien"},
    {language::kDutch, "Néerlandais"},
}};

// Atomic so that reads and writes from any thread are free of data races; relaxed ordering orders
// nothing else around them.
std::atomic<std::int32_t> currentLanguage{language::kFrench};
}  // namespace

std::span<const LanguageEntry> LanguageNames() {
  return kLanguages;
}

std::string LanguageName(std::int32_t code) {
  auto entry = std::find_if(kLanguages.begin(), kLanguages.end(),
                            [code](const LanguageEntry& e) { return e.code == code; });
  if (entry == kLanguages.end())
    entry = std::find_if(kLanguages.begin(), kLanguages.end(),
                         [](const LanguageEntry& e) { return e.code == language::kFrench; });
  // Upper-case hex padded to four digits: 1031 gives "Allemand (0407)".
  return fmt::format("{} ({:04X})", entry->name, static_cast<std::uint32_t>(entry->code));
}

std::int32_t CurrentLanguage() {
  return currentLanguage.load(std::memory_order_relaxed);
}

void SetCurrentLanguage(std::int32_t code) {
  currentLanguage.store(code, std::memory_order_relaxed);
}

}  // namespace zelbus
