#pragma once

#include <stdexcept>

namespace zelbus {

// A text that is not the number it must be: a script's output, a value typed by the user, a
// number in a firmware container.
class ConversionError : public std::runtime_error {
 public:
  static constexpr const char* kNotReal = "'%s' n'est pas une valeur en virgule flottante correcte";
  static constexpr const char* kNotInteger = "'%s' n'est pas une valeur entière correcte";
  // The display-to-raw script failed for the value: the value, then the script's message and
  // where it stands.
  static constexpr const char* kNoRawValue =
      "'%s' ne se convertit pas en valeur brute : %s (ligne %d, colonne %d)";
  using std::runtime_error::runtime_error;
};

}  // namespace zelbus
