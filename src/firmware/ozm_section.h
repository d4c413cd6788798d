#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "firmware/ozm_key.h"

namespace zelbus {

// A "[NAME]" section of a container with its keys in file order.
struct TOZMSection {
  std::string Name;
  int LineIndex = 0;
  std::vector<TOZMKey> Keys;

  // The first key of that name, letter case ignored; null when there is none.
  const TOZMKey* FindKey(std::string_view name) const;
};

// The sections of a container's lines. A section header is a line longer than two characters
// that begins with "[" and whose first "]" ends it. Except in section "Program", the lines after
// a header up to the first line holding a "[" are its keys: those whose first "=" is not the
// first character.
std::vector<TOZMSection> ParseOzmSections(const std::vector<std::string>& lines);

// Section and key names compare without regard to letter case.
bool SameOzmName(std::string_view a, std::string_view b);

}  // namespace zelbus
