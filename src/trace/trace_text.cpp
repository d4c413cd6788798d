#include "trace/trace_text.h"

#include <algorithm>

namespace zelbus::trace {

TraceText::TraceText(std::string text) : text_(std::move(text)) {
  // Lines end at CR LF, CR or LF; a break at the very end starts no new line. Counted first, so
  // that a million lines take one exact allocation.
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const auto lineAfter = [end](const char* at) {
    const char* stop = at;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') ++stop;
    return stop + 1;
  };
  std::size_t count = 0;
  for (const char* at = begin; at < end; at = lineAfter(at)) ++count;
  starts_.reserve(count + 1);
  for (const char* at = begin; at < end; at = lineAfter(at))
    starts_.push_back(static_cast<std::uint32_t>(at - begin));
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
}

std::string_view TraceText::line(std::size_t index) const {
  std::string_view line(text_.data() + starts_[index], starts_[index + 1] - starts_[index]);
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace zelbus::trace
