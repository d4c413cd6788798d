#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelbus {

// The lines of a text whose lines end with CR LF, LF or CR; a break after the last line does not
// start another one. Characters are single bytes, kept as they are.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace zelbus
