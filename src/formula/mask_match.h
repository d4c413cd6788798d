#pragma once

#include <string_view>

namespace zelbus::formula {

// Whether the whole text matches the mask: "*" any run of characters, "?" any one character,
// "[set]" one character of the set or range ("[!set]" one outside it); letters match
// regardless of case.
bool MaskMatches(std::string_view text, std::string_view mask);

}  // namespace zelbus::formula
