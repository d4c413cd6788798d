#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trace/trace_lines.h"

namespace zelbus::trace {

// A trace's text (Windows-1252, lines separated by CR LF) and where each line starts, so that a
// trace of an hour's traffic is one block of memory rather than a million strings.
class TraceText : public TraceLines {
 public:
  TraceText() = default;
  explicit TraceText(std::string text);

  std::size_t size() const override { return starts_.empty() ? 0 : starts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view line(std::size_t index) const override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  // Where each line starts, then where the text ends: a line runs to the next start, less its
  // line break (CR LF, CR or LF), which no line's text holds.
  std::vector<std::uint32_t> starts_;
};

}  // namespace zelbus::trace
