#include "platform/logger.h"

#include <cstdio>

namespace zelbus {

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

}  // namespace zelbus
