#pragma once

#include <cstdio>
#include <string>

namespace zelbus::cli {

// A progress line of the tool, on the error output. On a terminal it is redrawn in place each
// time its text changes; into a pipe or a file only the last text of each line is written, once,
// as the line ends, so that a log holds one line per phase instead of thousands of redraws.
// The line also ends when the object dies, so that an error never lands on its end.
class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void show(const std::string& text);
  // Ends the current line; the next show starts a new one.
  void end();

  // "[####......]" for `position` of `max`, full when there is nothing to do.
  static std::string bar(long long position, long long max, int width = 30);

 private:
  std::FILE* out_;
  bool terminal_;
  std::string text_;
  std::size_t drawnWidth_ = 0;
};

}  // namespace zelbus::cli
