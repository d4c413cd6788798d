#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zelbus {

// Windows language identifiers, as the database's name lists carry them.
namespace language {
inline constexpr std::int32_t kGerman = 1031;
inline constexpr std::int32_t kEnglish = 1033;
inline constexpr std::int32_t kSpanish = 1034;
inline constexpr std::int32_t kFrench = 1036;
inline constexpr std::int32_t kItalian = 1040;
inline constexpr std::int32_t kDutch = 1043;
}  // namespace language

struct LanguageEntry {
  std::int32_t code;
  const char* name;  // UTF-8
};

// The languages a name or hint can be written in, in the order the editor lists them.
std::span<const LanguageEntry> LanguageNames();
// "Français (040C)"; a code not in the table gives the French entry.
std::string LanguageName(std::int32_t code);

// The language of the user interface, French until the settings say otherwise.
std::int32_t CurrentLanguage();
void SetCurrentLanguage(std::int32_t code);

}  // namespace zelbus
