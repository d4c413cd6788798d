#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "usb/ftdi_object.h"
#include "usb/notification_window.h"

namespace zelbus {

class TFTDIPort;

// Keeps the list of attached devices and re-checks the ports registered with it when the list
// changes: an open port whose device went away is closed, a closed one whose device came is
// opened. Whatever watches the system for devices posts the new list to it.
class TFTDIDevicesDetector : public TFTDIObject {
 public:
  static constexpr int kRunningState = 1025;
  static constexpr int kDevicesChanged = 1029;
  static constexpr int kOpenTries = 51;
  static constexpr int kOpenRetryMs = 100;

  TFTDIDevicesDetector(Clock& clock, Dispatcher& dispatcher);
  ~TFTDIDevicesDetector() override;

  const std::vector<std::string>& ConnectedDevicesID() const { return connected_; }
  std::function<void(TFTDIDevicesDetector& sender)> OnDeviceChange;

  // Takes a new list (one identifier per line) and re-checks every registered port.
  void DevicesChanged(const std::string& text);
  // From any thread: the list, posted to the detector's window.
  void postDevicesChanged(const std::string& text);
  void CheckDevice(TFTDIPort& port);

  void registerPort(TFTDIPort& port);
  void unregisterPort(TFTDIPort& port);

 private:
  Clock& clock_;
  std::vector<std::string> connected_;
  std::vector<std::pair<std::string, TFTDIPort*>> ports_;
  bool destroying_ = false;
  NotificationWindow window_;
};

}  // namespace zelbus
