/*
 * Fills printf-style patterns without the C library's printf: formatText walks the pattern, parses
 * the '-' flag, width and precision itself and takes arguments in order from the vector, while
 * formatInteger pads integer conversions. Only a recognised conversion consumes an argument; other
 * directives are copied as written.
 */
#include "platform/text_format.h"

#include <fmt/format.h>

#include <cctype>

namespace zelbus {

namespace {

std::string formatInteger(std::int64_t value, char conversion, int width, int precision,
                          bool left) {
  std::string digits;
  const bool negative = value < 0 && (conversion == 'd' || conversion == 'u');
  // Negating value+1 then adding 1 avoids overflow at the int64 minimum. Only d and u print a
  // sign; x and X show the two's-complement bits, so -1 under %x gives ffffffffffffffff.
  const auto magnitude =
      negative ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  switch (conversion) {
    case 'x': digits = fmt::format("{:x}", magnitude); break;
    case 'X': digits = fmt::format("{:X}", magnitude); break;
    default: digits = fmt::format("{}", magnitude); break;
  }
  // Zeros go in before the sign, spaces after, so width counts the sign: -42 under %6.4d gives
  // "0042", "-0042", " -0042".
  if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  if (width > static_cast<int>(digits.size()))
    digits.insert(left ? digits.size() : 0, width - digits.size(), ' ');
  return digits;
}

}  // namespace

std::string formatText(std::string_view pattern, const std::vector<FormatArg>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < pattern.size() && pattern[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    const bool left = j < pattern.size() && pattern[j] == '-';
    if (left) ++j;
    int width = 0, precision = -1;
    // Digits stop accumulating once the value reaches 1000; the next digit is then read as the
    // conversion, unknown, so "%12345d" comes out as written.
    while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
           width < 1000)
      width = width * 10 + (pattern[j++] - '0');
    if (j < pattern.size() && pattern[j] == '.') {
      precision = 0;
      ++j;
      while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) &&
             precision < 1000)
        precision = precision * 10 + (pattern[j++] - '0');
    }
    if (j >= pattern.size()) {  // a lone % at the end stays as written
      out += pattern.substr(i);
      break;
    }
    const char conversion = pattern[j];
    if (std::string("sduxX").find(conversion) == std::string::npos) {
      out += pattern.substr(i, j - i + 1);
      i = j;
      continue;
    }
    i = j;
    // With no argument left the directive prints nothing.
    if (next >= args.size()) continue;
    const FormatArg& arg = args[next++];
    if (conversion == 's') {
      std::string text = std::holds_alternative<std::string>(arg)
                             ? std::get<std::string>(arg)
                             : fmt::format("{}", std::get<std::int64_t>(arg));
      // Precision truncates a string and width pads it: "abcdef" under %-5.3s gives "abc  ".
      if (precision >= 0 && precision < static_cast<int>(text.size())) text.resize(precision);
      if (width > static_cast<int>(text.size()))
        text.insert(left ? text.size() : 0, width - text.size(), ' ');
      out += text;
    } else if (std::holds_alternative<std::int64_t>(arg)) {
      out += formatInteger(std::get<std::int64_t>(arg), conversion, width, precision, left);
    } else {
      // A string under an integer conversion is copied without width or precision.
      out += std::get<std::string>(arg);
    }
  }
  return out;
}

}  // namespace zelbus
