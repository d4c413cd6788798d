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

  std::size_t size() const override { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  std::string_view line(std::size_t index) const override;
  const std::string& text() const { return text_; }

 private:
  struct Span {
    std::uint32_t start;
    std::uint32_t length;
  };
  std::string text_;
  std::vector<Span> lines_;
};

}  // namespace zelbus::trace
