#pragma once

#include <string>

#include "link/transport.h"
#include "platform/dispatcher.h"
#include "usb/zelbus_usb.h"

namespace zelbus {

// The USB interface box: it takes the request streams and forwards the bus traffic, but has
// no station queries nor control block; what it does of its own is reached through box().
class BoxTransport final : public Transport {
 public:
  // `library` is the D2XX library to bind at each opening, as its owner sets it.
  BoxTransport(TZelbusUsb& box, Dispatcher& dispatcher, const std::string& library)
      : box_(box), dispatcher_(dispatcher), library_(library) {}

  // The box's device identifier, and the port name it was chosen by, for the texts.
  void setDevice(std::string identifier, std::string portName);
  const std::string& device() const { return device_; }

  void setReceiver(Receiver receiver) override { box_.setFrameSink(std::move(receiver)); }
  bool open() override;
  void close() override;
  bool sendRequest(std::span<const std::uint8_t> stream) override;
  int query(int) override { return 0; }
  bool readState(ControlBlock&) override { return false; }
  bool writeState(const ControlBlock&) override { return false; }
  // Everything pending at once; a rest when nothing was, not to spin.
  void pump() override { dispatcher_.PumpAll(); }
  bool busActive() override { return box_.IsBusActive(); }
  void purge() override { box_.PurgeBuffers(); }
  // The box runs the bus at a multiple of 9600 baud; its own link to the PC does not change.
  void setBaudRate(std::uint32_t baud, bool live) override;
  // The box has no modem lines to loop: its link always passes.
  bool lineLoopTest(bool) override { return true; }
  std::string driverVersion() const override { return kDriverVersion; }
  std::string openFailure(const std::string& text) const override;
  TZelbusUsb* box() override { return &box_; }

 private:
  static constexpr const char* kDriverVersion = "2.0.1.0";

  TZelbusUsb& box_;
  Dispatcher& dispatcher_;
  const std::string& library_;
  std::string device_;
  std::string portName_;
};

}  // namespace zelbus
