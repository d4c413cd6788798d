#pragma once

#include <fmt/format.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelbus {

// Debug output of the system: every text carries an event type and a level. Disabled, a call
// costs one branch; the text is formatted only when it will be written.
class Logger {
 public:
  struct Entry {
    int eventType;
    int level;
    std::string text;
  };
  using Sink = std::function<void(const Entry&)>;

  bool enabled() const { return enabled_.load(std::memory_order_relaxed); }
  void setEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  // Texts above this level are dropped.
  int maxLevel() const { return maxLevel_.load(std::memory_order_relaxed); }
  void setMaxLevel(int level) { maxLevel_.store(level, std::memory_order_relaxed); }

  bool wants(int level) const { return enabled() && level <= maxLevel(); }
  // Turns the logger on for a listening session's level: 0 takes every level, n the levels up
  // to n.
  void enableSession(int sessionLevel);

  template <typename... Args>
  void log(int eventType, int level, fmt::format_string<Args...> format, Args&&... args) {
    if (!wants(level)) return;
    write({eventType, level, fmt::format(format, std::forward<Args>(args)...)});
  }

  void addSink(Sink sink);
  void clearSinks();

  // The process-wide event-trace logger: frame traces and events by type and level.
  static Logger& global();
  // The process-wide debugger output: the debug texts that the debug switches turn on.
  static Logger& debugOutput();

 private:
  void write(const Entry& entry);

  std::atomic<bool> enabled_ = false;
  std::atomic<int> maxLevel_ = 5;
  std::mutex mutex_;
  std::vector<Sink> sinks_;
};

// A sink that writes "type level text" lines to standard error.
Logger::Sink stderrSink();

// A variable of the environment, empty when unset.
using EnvironmentVariable = std::function<std::string(const char* name)>;

// Turns both loggers on or off as the environment asks, for the program named `program`:
// MAINTIX_LOG=<level> (0 every level, n the levels up to n) turns them on, writing to the file
// MAINTIX_LOG_FILE when set, else to the system log under the program's name (journalctl -t
// program). Unset or empty, they stay off. Returns what was wrong with the variables, naming the
// variable or the file and the cause (the loggers then stay off); empty when all went well.
std::string setupLogging(const std::string& program, const EnvironmentVariable& environment);

}  // namespace zelbus
