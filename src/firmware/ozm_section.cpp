/*
 * Splits a container's lines into "[NAME]" sections, each keeping its header's line index and its
 * "key=value" lines with their own indexes. Names compare with case ignored for ASCII letters
 * only, and the readers' lookups go through FindKey and SameOzmName.
 */
#include "firmware/ozm_section.h"

#include <algorithm>

namespace zelbus {

namespace {

char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSectionHeader(std::string_view line) {
  // The first "]" must be the last character: "[]" is too short, and "[A]B]" is rejected because
  // its first "]" comes before the end.
  return line.size() > 2 && line.front() == '[' && line.find(']') == line.size() - 1;
}

}  // namespace

bool SameOzmName(std::string_view a, std::string_view b) {
  // Texts of different lengths never compare equal. Only A to Z fold, so accented letters must
  // match exactly.
  return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

const TOZMKey* TOZMSection::FindKey(std::string_view name) const {
  const auto found = std::ranges::find_if(
      Keys, [name](const TOZMKey& key) { return SameOzmName(key.Name, name); });
  return found == Keys.end() ? nullptr : &*found;
}

std::vector<TOZMSection> ParseOzmSections(const std::vector<std::string>& lines) {
  std::vector<TOZMSection> sections;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!isSectionHeader(line)) continue;
    TOZMSection& section = sections.emplace_back();
    section.Name = line.substr(1, line.size() - 2);
    section.LineIndex = static_cast<int>(i);
    // The program's scrambled lines may hold any character: they are never keys.
    if (SameOzmName(section.Name, "Program")) continue;
    for (std::size_t k = i + 1; k < lines.size(); ++k) {
      const std::string& keyLine = lines[k];
      // Any "[" ends the keys, even one inside a value: after "A=x[y" the section takes no more
      // keys.
      if (keyLine.find('[') != std::string::npos) break;
      const std::size_t equals = keyLine.find('=');
      // A line with no "=" or starting with "=" is passed over but does not end the section.
      if (equals == std::string::npos || equals == 0) continue;
      section.Keys.push_back(
          TOZMKey{static_cast<int>(k), keyLine.substr(equals + 1), keyLine.substr(0, equals)});
    }
  }
  return sections;
}

}  // namespace zelbus
