#pragma once

#include <optional>
#include <string>
#include <string_view>

// The zlib stream of ".ctz" trace files.
namespace zelbus::trace {

// The text as one zlib stream at the highest compression level.
std::string DeflateText(std::string_view text);
// The text of a zlib stream; none when the stream is damaged, cut short, or would inflate past
// what a trace can hold.
std::optional<std::string> InflateText(std::string_view bytes);

}  // namespace zelbus::trace
