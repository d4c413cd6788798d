/*
 * Implements InterruptFlag around one process-wide atomic that holds the caught signal number. The
 * constructor clears it and installs the handler for SIGINT, SIGTERM and SIGHUP, saving the
 * previous actions. The destructor restores those actions.
 */
#include "cli/interrupt_flag.h"

#include <atomic>

namespace zelbus::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free so the signal handler can store to it.
std::atomic<int> caught = 0;
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int number) {
  // exchange returns the earlier value, so a non-zero result means a signal was already caught.
  if (caught.exchange(number) != 0) {
    // The second signal: the default action, which ends the tool now.
    std::signal(number, SIG_DFL);
    std::raise(number);
  }
}

}  // namespace

InterruptFlag::InterruptFlag() {
  // Cleared so a signal caught under an earlier flag does not count for this one.
  caught = 0;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

InterruptFlag::~InterruptFlag() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool InterruptFlag::raised() const {
  return caught != 0;
}

int InterruptFlag::signal() const {
  return caught;
}

}  // namespace zelbus::cli
