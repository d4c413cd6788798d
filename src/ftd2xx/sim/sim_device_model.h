#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The far side of a device of the simulated D2XX library: what sits behind the USB chip of an
// interface box. The library hands the model what the host writes and sets; the model answers
// through the host port, from any thread.

namespace zelbus::d2xx_sim {

// Modem lines the device drives, at their D2XX modem-status positions.
inline constexpr std::uint8_t kCts = 0x10;
inline constexpr std::uint8_t kDsr = 0x20;
inline constexpr std::uint8_t kRi = 0x40;
inline constexpr std::uint8_t kDcd = 0x80;

// The serial settings as the host last made them, in D2XX terms.
struct SimLineSettings {
  std::uint32_t baudRate = 9600;
  std::uint8_t wordLength = 8;    // 7 or 8
  std::uint8_t stopBits = 0;      // 0: one, 2: two
  std::uint8_t parity = 0;        // none, odd, even, mark, space
  std::uint16_t flowControl = 0;  // FT_FLOW_*
  std::uint8_t xonChar = 0x11;
  std::uint8_t xoffChar = 0x13;
  bool breakOn = false;
};

// A device of the list, as the factory is told about it.
struct SimDeviceInfo {
  int index = 0;  // in the device list
  std::string serialNumber;
  std::string description;
};

// The host end of the USB link, for the model. Callable from any thread, also from inside the
// model's own callbacks; valid until the model is destroyed.
class SimHostPort {
 public:
  // Bytes for the host: they join the receive queue and signal RXCHAR.
  virtual void sendToHost(std::span<const std::uint8_t> bytes) = 0;
  // The lines the device drives now (kCts | kDsr | kRi | kDcd); a change signals MODEM_STATUS.
  virtual void setModemStatus(std::uint8_t lines) = 0;

 protected:
  ~SimHostPort() = default;
};

// The library calls a model one call at a time: onHostWrite from its worker thread, after
// FT_Write has returned, in the order of the writes; the others from the thread of the D2XX
// call that caused them. A model with threads of its own stops them in its destructor.
class SimDeviceModel {
 public:
  explicit SimDeviceModel(SimHostPort& host) : host_(host) {}
  virtual ~SimDeviceModel() = default;
  SimDeviceModel(const SimDeviceModel&) = delete;
  SimDeviceModel& operator=(const SimDeviceModel&) = delete;

  virtual void onHostWrite(std::span<const std::uint8_t> bytes) = 0;
  virtual void onLineSettings(const SimLineSettings& settings) { (void)settings; }
  // A loop-back cable unless the model says otherwise: CTS follows RTS, DSR follows DTR.
  virtual void onModemLines(bool dtr, bool rts) {
    host_.setModemStatus(static_cast<std::uint8_t>((rts ? kCts : 0) | (dtr ? kDsr : 0)));
  }

 protected:
  SimHostPort& host() const { return host_; }

 private:
  SimHostPort& host_;
};

// Makes the model of a device when it is opened; nullptr leaves that device an echo.
using SimDeviceModelFactory =
    std::function<std::unique_ptr<SimDeviceModel>(const SimDeviceInfo& device, SimHostPort& host)>;

}  // namespace zelbus::d2xx_sim

// Devices opened from now on get their model from `factory`; an empty factory brings back the
// library's own models: box models on a virtual boat, or the echo (every byte written comes
// back) with MAINTIX_SIM_MODEL=echo. C linkage, so that a program that loaded the library
// with dlopen finds it by this name.
extern "C" __attribute__((visibility("default"))) void zelbusSimSetModelFactory(
    zelbus::d2xx_sim::SimDeviceModelFactory factory);

// What every device of the library has in hand: the bytes written by the host and not yet taken
// by a model, and the bytes the models sent that the host has not read yet. A test on a virtual
// clock waits for the devices to be quiet before it lets simulated time go on. C linkage, found
// with dlsym.
extern "C" __attribute__((visibility("default"))) void zelbusSimTraffic(
    unsigned long long* pendingToDevices, unsigned long long* unreadByHost);
