#pragma once

#include <string>
#include <string_view>

// The chained scrambling of ".ctc" trace files.
namespace zelbus::trace {

// The file's bytes for `text`: the text scrambled byte by byte, then split into lines at CR, LF
// or CR LF, each written back with CR LF. A scrambled byte that is a line break or a zero is
// changed by that split, as the format has always done: such a text does not read back whole.
std::string ScrambleText(std::string_view text);
// The text of a file's bytes, without the line break written after the last line; a zero byte
// ends it.
std::string UnscrambleText(std::string_view bytes);

}  // namespace zelbus::trace
