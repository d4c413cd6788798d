#pragma once

#include <csignal>

namespace zelbus::cli {

// While it lives, Ctrl-C, SIGTERM and SIGHUP set a flag instead of ending the tool: a long
// operation stops at its next safe point and cleans up (the cancel button of the window). A
// second signal ends the tool at once.
class InterruptFlag {
 public:
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  bool raised() const;
  // The signal that raised the flag, 0 while none has.
  int signal() const;

 private:
  struct sigaction previous_[3];
};

}  // namespace zelbus::cli
