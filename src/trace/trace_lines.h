#pragma once

#include <cstddef>
#include <string_view>

namespace zelbus::trace {

// Lines of trace text reached by their index: one file's text, or several files read as one.
class TraceLines {
 public:
  virtual ~TraceLines() = default;
  virtual std::size_t size() const = 0;
  virtual std::string_view line(std::size_t index) const = 0;

 protected:
  TraceLines() = default;
  TraceLines(const TraceLines&) = default;
  TraceLines(TraceLines&&) = default;
  TraceLines& operator=(const TraceLines&) = default;
  TraceLines& operator=(TraceLines&&) = default;
};

}  // namespace zelbus::trace
