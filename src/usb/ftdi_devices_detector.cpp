/*
 * Turns each device list posted to the detector's window into connected_ and then re-checks every
 * registered port against it, on the dispatcher's thread. CheckDevice closes an open port whose
 * device no longer answers and tries to open a closed one, retrying for a while when its ID is in
 * the list. Ports join and leave ports_ through registerPort and unregisterPort, which
 * TFTDIPort::setDevicesDetector calls.
 */
#include "usb/ftdi_devices_detector.h"

#include <algorithm>
#include <sstream>

#include "usb/ftdi_port.h"

namespace zelbus {

TFTDIDevicesDetector::TFTDIDevicesDetector(Clock& clock, Dispatcher& dispatcher)
    : clock_(clock), window_(dispatcher, [this](WindowMessage& message) {
        if (message.message == kDevicesChanged)
          DevicesChanged(std::string(message.block.begin(), message.block.end()));
      }) {}

TFTDIDevicesDetector::~TFTDIDevicesDetector() {
  destroying_ = true;
  // The loop runs over a copy because setDevicesDetector(nullptr) calls unregisterPort, which
  // erases from ports_.
  for (auto& [id, port] : std::vector(ports_)) port->setDevicesDetector(nullptr);
}

void TFTDIDevicesDetector::postDevicesChanged(const std::string& text) {
  window_.post({kDevicesChanged, 0, std::vector<std::uint8_t>(text.begin(), text.end())});
}

void TFTDIDevicesDetector::DevicesChanged(const std::string& text) {
  // Lists still queued while the detector is destroyed are ignored.
  if (destroying_) return;
  connected_.clear();
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines may end in CRLF; the CR is dropped so IDs compare equal, and blank lines are skipped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) connected_.push_back(line);
  }
  for (auto& [id, port] : std::vector(ports_)) CheckDevice(*port);
  if (OnDeviceChange) OnDeviceChange(*this);
}

void TFTDIDevicesDetector::CheckDevice(TFTDIPort& port) {
  if (port.DevicePresent()) {
    if (!port.checkModemStatus()) port.CloseDevice();
    return;
  }
  const bool listed =
      std::find(connected_.begin(), connected_.end(), port.DeviceID()) != connected_.end();
  // A device that has just arrived may need a moment before it opens.
  for (int attempt = 0; attempt < (listed ? kOpenTries : 1); ++attempt) {
    if (port.OpenDevice()) return;
    if (listed) clock_.sleepMs(kOpenRetryMs);
  }
}

void TFTDIDevicesDetector::registerPort(TFTDIPort& port) {
  ports_.emplace_back(port.DeviceID(), &port);
}

void TFTDIDevicesDetector::unregisterPort(TFTDIPort& port) {
  std::erase_if(ports_, [&](const auto& entry) { return entry.second == &port; });
}

}  // namespace zelbus
