#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelbus {

using FormatArg = std::variant<std::int64_t, std::string>;

// Fills a text with printf-style directives (%s, %d, %u, %x, %X with optional width and
// precision such as %2.2d or %4.4x, and %%), as the system's published texts are written. The
// text may come from a translation: a directive without an argument, or of the wrong kind,
// never reads memory it should not; it prints what it can.
std::string formatText(std::string_view pattern, const std::vector<FormatArg>& args);

}  // namespace zelbus
