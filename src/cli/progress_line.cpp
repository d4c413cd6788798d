/*
 * Implements ProgressLine. show remembers the last text and, on a terminal, redraws it after a
 * carriage return. end writes the kept text when the output is not a terminal, then the newline.
 * bar builds a fixed-width gauge.
 */
#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>

namespace zelbus::cli {

ProgressLine::ProgressLine() : out_(stderr), terminal_(isatty(fileno(stderr)) == 1) {}

ProgressLine::~ProgressLine() {
  end();
}

void ProgressLine::show(const std::string& text) {
  // Showing the same text again draws nothing.
  if (text == text_) return;
  text_ = text;
  if (!terminal_) return;
  // Blanks over what is left of a longer text drawn before.
  const std::size_t width = text.size();
  std::fputc('\r', out_);
  std::fputs(text.c_str(), out_);
  // drawnWidth_ is the widest text drawn on this line: for example, "50%" drawn after "100%" is
  // followed by one blank.
  if (drawnWidth_ > width) std::fputs(std::string(drawnWidth_ - width, ' ').c_str(), out_);
  drawnWidth_ = std::max(drawnWidth_, width);
  std::fflush(out_);
}

void ProgressLine::end() {
  // If no text was shown, end writes nothing, so the destructor after an explicit end adds no
  // empty line.
  if (text_.empty()) return;
  if (!terminal_) std::fputs(text_.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
  text_.clear();
  drawnWidth_ = 0;
}

std::string ProgressLine::bar(long long position, long long max, int width) {
  const long long filled =
      max > 0 ? std::clamp<long long>(position * width / max, 0, width) : width;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(width - filled), '.') + "]";
}

}  // namespace zelbus::cli
