/*
 * Opens system serial devices as termios bus stations. Each open wraps a TermiosPort in a device
 * that exposes its station and hands the line-lost handler to the port's UART. Port names come
 * from listSerialPorts.
 */
#include "driver/termios_port.h"
#include "link/port_device.h"

namespace zelbus {

namespace {

class TermiosDevice final : public PortDevice {
 public:
  TermiosDevice(const std::string& path, Clock& clock) : port_(path, clock) {}
  BusStation& station() override { return port_.station(); }
  void setLineLostNotify(std::function<void()> notify) override {
    port_.uart().setLineLostHandler(std::move(notify));
  }

 private:
  TermiosPort port_;
};

}  // namespace

std::unique_ptr<PortDevice> SystemPortOpener::openPort(const std::string& name) {
  return std::make_unique<TermiosDevice>(name, clock_);
}

std::vector<std::string> SystemPortOpener::portNames() {
  return listSerialPorts();
}

}  // namespace zelbus
