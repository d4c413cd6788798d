#include "trace/trace_text.h"

namespace zelbus::trace {

TraceText::TraceText(std::string text) : text_(std::move(text)) {
  // Lines end at CR LF, CR or LF; a break at the very end starts no new line.
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* at = begin;
  lines_.reserve(text_.size() / 12);  // about the length of a trace line
  while (at < end) {
    const char* stop = at;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    lines_.push_back(
        {static_cast<std::uint32_t>(at - begin), static_cast<std::uint32_t>(stop - at)});
    if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') ++stop;
    at = stop + 1;
  }
}

std::string_view TraceText::line(std::size_t index) const {
  return std::string_view(text_.data() + lines_[index].start, lines_[index].length);
}

}  // namespace zelbus::trace
