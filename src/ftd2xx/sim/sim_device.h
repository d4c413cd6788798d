#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "ftd2xx/common/device.h"
#include "ftd2xx/sim/sim_device_model.h"

namespace zelbus::d2xx {

// A simulated device: what the host writes waits in a transmit queue until the worker thread
// hands it to the device model, as the USB link carries it to the chip after FT_Write has
// returned; what the model sends comes back through the receive queue.
class SimDevice final : public Device, private d2xx_sim::SimHostPort {
 public:
  SimDevice(DeviceEntry entry, const d2xx_sim::SimDeviceInfo& info,
            const d2xx_sim::SimDeviceModelFactory& factory);
  ~SimDevice() override;

  FT_STATUS write(std::span<const std::uint8_t> bytes, DWORD& written) override;
  FT_STATUS setBaudRate(ULONG baud) override;
  FT_STATUS setLineProperties(const LineProperties& line) override;
  FT_STATUS setFlowControl(USHORT flow, UCHAR xon, UCHAR xoff) override;
  FT_STATUS setDtr(bool on) override;
  FT_STATUS setRts(bool on) override;
  FT_STATUS setBreak(bool on) override;
  FT_STATUS reset() override;
  FT_STATUS purge(ULONG mask) override;
  FT_STATUS setWriteTimeout(ULONG) override { return FT_OK; }  // a write never waits here
  FT_STATUS modemStatus(ULONG& status) override;
  DWORD transmitQueueBytes() override;
  FT_STATUS stopInTask() override;
  FT_STATUS restartInTask() override;
  DWORD driverVersion() const override;
  // What the host has not read yet.
  unsigned long long unreadBytes() const;

 private:
  // SimHostPort
  void sendToHost(std::span<const std::uint8_t> bytes) override;
  void setModemStatus(std::uint8_t lines) override;

  template <typename Change>
  FT_STATUS changeSettings(Change&& change);
  FT_STATUS changeModemLines(bool& line, bool on);
  void work();

  // The model is called one call at a time; the settings and lines change under the same lock.
  std::mutex modelMutex_;
  std::unique_ptr<d2xx_sim::SimDeviceModel> model_;
  d2xx_sim::SimLineSettings settings_;
  bool dtr_ = false;
  bool rts_ = false;

  std::atomic<std::uint8_t> modemLines_ = 0;

  std::mutex transmitMutex_;
  std::condition_variable transmitReady_;
  std::deque<std::vector<std::uint8_t>> transmitQueue_;
  std::size_t queuedBytes_ = 0;      // in transmitQueue_
  std::size_t deliveringBytes_ = 0;  // with the model now
  bool stopping_ = false;

  std::thread worker_;
};

}  // namespace zelbus::d2xx
