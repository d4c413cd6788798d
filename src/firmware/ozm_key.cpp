/*
 * Reads a container value as a signed 32-bit integer, with an optional sign and "$" for
 * hexadecimal, throwing ConversionError on any other text.
 */
#include "firmware/ozm_key.h"

#include <limits>

#include "firmware/hex_digits.h"
#include "platform/conversion_error.h"
#include "platform/text_format.h"

namespace zelbus {

std::int32_t TOZMKey::IntValue() const {
  return ParseOzmInteger(Value);
}

std::int32_t ParseOzmInteger(std::string_view text) {
  const auto fail = [text] {
    return ConversionError(formatText(ConversionError::kNotInteger, {std::string(text)}));
  };
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  // A hexadecimal value stands for its 32 bits, as "$FFFFFFFF" for -1.
  const bool hexadecimal = digits.starts_with('$');
  if (hexadecimal) digits.remove_prefix(1);
  if (digits.empty()) throw fail();
  const std::uint64_t base = hexadecimal ? 16 : 10;
  const std::uint64_t limit =
      hexadecimal ? 0xFFFFFFFFull
                  : static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + negative;
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = hex::Digit(c);
    if (!digit || *digit >= base) throw fail();
    value = value * base + *digit;
    // Checking after each digit keeps the value below 2^32, so the next multiplication cannot
    // overflow 64 bits.
    if (value > limit) throw fail();
  }
  const auto bits = static_cast<std::uint32_t>(value);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

}  // namespace zelbus
