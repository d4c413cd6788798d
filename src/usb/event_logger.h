#pragma once

#include <cstdint>
#include <string>

namespace zelbus {

// Writes texts to the system log under a source name.
class TMyEventLogger {
 public:
  // Event types: 1 error, 2 warning, 4 information.
  static constexpr std::uint16_t kError = 1;
  static constexpr std::uint16_t kWarning = 2;
  static constexpr std::uint16_t kInformation = 4;

  explicit TMyEventLogger(std::string source) : source_(std::move(source)) {}
  ~TMyEventLogger();

  TMyEventLogger(const TMyEventLogger&) = delete;
  TMyEventLogger& operator=(const TMyEventLogger&) = delete;

  void LogMessage(const std::string& text, std::uint16_t eventType, std::uint16_t category,
                  std::uint32_t eventId);

 private:
  std::string source_;
  bool opened_ = false;
};

}  // namespace zelbus
