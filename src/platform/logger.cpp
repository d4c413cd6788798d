/*
 * Sets up the two process-wide loggers and the sinks they write through. A Logger's log template
 * checks wants() and formats only then; write hands the entry to each sink in the order added,
 * holding the mutex so one logger's sinks never run concurrently. setupLogging first turns both
 * loggers off and empties them, then, for a valid MAINTIX_LOG level, gives each a sink to a shared
 * append file or to syslog and enables them.
 */
#include "platform/logger.h"

#include <fmt/chrono.h>
#include <syslog.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace zelbus {

void Logger::enableSession(int sessionLevel) {
  // Level 0 means no limit and becomes INT_MAX; any other n lets through levels up to n.
  setMaxLevel(sessionLevel == 0 ? INT_MAX : sessionLevel);
  setEnabled(true);
}

void Logger::addSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void Logger::clearSinks() {
  std::lock_guard lock(mutex_);
  sinks_.clear();
}

void Logger::write(const Entry& entry) {
  std::lock_guard lock(mutex_);
  for (const auto& sink : sinks_) sink(entry);
}

Logger& Logger::global() {
  // Function-local static, built on first call with initialisation the language makes thread-safe,
  // then shared by every caller.
  static Logger logger;
  return logger;
}

Logger& Logger::debugOutput() {
  static Logger logger;
  return logger;
}

Logger::Sink stderrSink() {
  return [](const Logger::Entry& entry) {
    fmt::print(stderr, "[{} {}] {}\n", entry.eventType, entry.level, entry.text);
  };
}

namespace {

constexpr int kMaxSessionLevel = 255;

// "[trace 1 4] Trame émise : ..." for the event logger, "[débogage] ..." for the debug output.
std::string lineOf(bool debug, const Logger::Entry& entry) {
  return debug ? fmt::format("[débogage] {}", entry.text)
               : fmt::format("[trace {} {}] {}", entry.eventType, entry.level, entry.text);
}

using SharedFile = std::shared_ptr<std::FILE>;

// One line a text, dated, written through at once so that a crash loses nothing.
Logger::Sink fileSink(SharedFile file, bool debug) {
  return [file = std::move(file), debug](const Logger::Entry& entry) {
    const auto now = std::chrono::system_clock::now();
    // Milliseconds within the current second, printed after the seconds: 1700000000042 ms after
    // the epoch gives 42, shown as ".042".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
    fmt::print(file.get(), "{:%Y-%m-%d %H:%M:%S}.{:03d} {}\n",
               fmt::localtime(std::chrono::system_clock::to_time_t(now)), millis.count(),
               lineOf(debug, entry));
    std::fflush(file.get());
  };
}

// Levels as the event-tracing levels read them: 1 critical, 2 error, 3 warning, 4 information,
// above that detail.
int priorityOf(bool debug, int level) {
  // Debug output always maps to LOG_DEBUG; levels 0 and below fall through to LOG_CRIT like level
  // 1.
  if (debug || level >= 5) return LOG_DEBUG;
  if (level == 4) return LOG_INFO;
  if (level == 3) return LOG_WARNING;
  if (level == 2) return LOG_ERR;
  return LOG_CRIT;
}

Logger::Sink systemLogSink(bool debug) {
  return [debug](const Logger::Entry& entry) {
    syslog(priorityOf(debug, entry.level), "%s", lineOf(debug, entry).c_str());
  };
}

}  // namespace

std::string setupLogging(const std::string& program, const EnvironmentVariable& environment) {
  Logger* const loggers[] = {&Logger::global(), &Logger::debugOutput()};
  for (Logger* logger : loggers) {
    // Both loggers are switched off and emptied first, so each early return below leaves them off
    // and a second call does not stack sinks.
    logger->setEnabled(false);
    logger->clearSinks();
  }
  const std::string levelText = environment("MAINTIX_LOG");
  if (levelText.empty()) return {};
  int level = -1;
  const char* end = levelText.data() + levelText.size();
  // from_chars must consume the whole text: "5x", " 5" and "+5" fail, as do "-1" and "256" on the
  // range check.
  const auto [stop, error] = std::from_chars(levelText.data(), end, level);
  if (error != std::errc() || stop != end || level < 0 || level > kMaxSessionLevel)
    return fmt::format("MAINTIX_LOG=« {} » : niveau de 0 à {} attendu ; journal désactivé",
                       levelText, kMaxSessionLevel);

  const std::string path = environment("MAINTIX_LOG_FILE");
  SharedFile file;
  if (!path.empty()) {
    // "a" appends; the glibc "e" flag opens the file with close-on-exec.
    std::FILE* opened = std::fopen(path.c_str(), "ae");
    if (!opened)
      return fmt::format("Journal impossible à ouvrir : {} : {} ; journal désactivé", path,
                         std::strerror(errno));
    // One FILE shared by both loggers' sinks; fclose runs once the last sink holding it is
    // destroyed.
    file.reset(opened, std::fclose);
  } else {
    // The system log keeps the name it is given: it must outlive every call.
    static std::string identity;
    identity = program;
    openlog(identity.c_str(), LOG_PID, LOG_USER);
  }
  for (Logger* logger : loggers) {
    // The debug output gets the "[débogage]" line form and LOG_DEBUG priority.
    const bool debug = logger == &Logger::debugOutput();
    logger->addSink(file ? fileSink(file, debug) : systemLogSink(debug));
    logger->enableSession(level);
  }
  return {};
}

}  // namespace zelbus
