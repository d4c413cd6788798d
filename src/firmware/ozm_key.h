#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zelbus {

// One "name=value" line of a container section. Name and value are the text before and after the
// first "=", spaces included.
struct TOZMKey {
  int LineIndex = 0;
  std::string Value;
  std::string Name;

  // The value read as an integer: decimal, or hexadecimal after "$", with an optional sign. Any
  // other text throws ConversionError "'%s' n'est pas une valeur entière correcte".
  std::int32_t IntValue() const;
};

// The integer parser of container values (see TOZMKey::IntValue).
std::int32_t ParseOzmInteger(std::string_view text);

}  // namespace zelbus
