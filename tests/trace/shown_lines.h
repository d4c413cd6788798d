#pragma once

#include <cstdint>
#include <vector>

#include "trace/trace_view.h"

namespace zelbus::trace {

// The trace's lines that the view shows, by their index, in row order.
inline std::vector<std::uint32_t> shownLines(const TraceView& view) {
  std::vector<std::uint32_t> lines;
  for (std::size_t row = 0; row < view.RowCount(); ++row)
    lines.push_back(static_cast<std::uint32_t>(view.LineOf(row)));
  return lines;
}

}  // namespace zelbus::trace
