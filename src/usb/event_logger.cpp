#include "usb/event_logger.h"

#include <syslog.h>

namespace zelbus {

TMyEventLogger::~TMyEventLogger() {
  if (opened_) closelog();
}

void TMyEventLogger::LogMessage(const std::string& text, std::uint16_t eventType,
                                std::uint16_t category, std::uint32_t eventId) {
  if (!opened_) {
    // syslog keeps the identity pointer: the source string lives as long as this logger.
    openlog(source_.c_str(), LOG_PID, LOG_USER);
    opened_ = true;
  }
  const int priority = eventType == kError     ? LOG_ERR
                       : eventType == kWarning ? LOG_WARNING
                                               : LOG_INFO;
  syslog(priority, "%s (catégorie %u, événement %u)", text.c_str(), static_cast<unsigned>(category),
         static_cast<unsigned>(eventId));
}

}  // namespace zelbus
