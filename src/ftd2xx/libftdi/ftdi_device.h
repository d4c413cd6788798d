#pragma once

#include <ftdi.h>
#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ftd2xx/common/device.h"

namespace zelbus::d2xx {

// An FTDI chip opened through libftdi, with a reader thread that keeps pulling its IN pipe
// into the receive queue, as a D2XX driver does, and watches the modem lines that come
// with every packet.
class FtdiDevice final : public Device {
 public:
  // Takes the context, open on the device.
  FtdiDevice(DeviceEntry entry, ftdi_context* context);
  ~FtdiDevice() override;

  FT_STATUS write(std::span<const std::uint8_t> bytes, DWORD& written) override;
  FT_STATUS setBaudRate(ULONG baud) override;
  FT_STATUS setLineProperties(const LineProperties& line) override;
  FT_STATUS setFlowControl(USHORT flow, UCHAR xon, UCHAR xoff) override;
  FT_STATUS setDtr(bool on) override;
  FT_STATUS setRts(bool on) override;
  FT_STATUS setBreak(bool on) override;
  FT_STATUS reset() override;
  FT_STATUS purge(ULONG mask) override;
  FT_STATUS setWriteTimeout(ULONG ms) override;
  FT_STATUS modemStatus(ULONG& status) override;
  DWORD transmitQueueBytes() override { return 0; }  // ftdi_write_data returns once sent
  FT_STATUS stopInTask() override;
  FT_STATUS restartInTask() override;
  DWORD driverVersion() const override;
  FT_STATUS health() const override { return failed_ ? FT_IO_ERROR : FT_OK; }

 private:
  FT_STATUS applyLineProperties();
  // Runs `operation` on the IN pipe with the reader thread held off.
  template <typename Operation>
  auto onInPipe(Operation&& operation);
  void readLoop();

  ftdi_context* context_;

  std::mutex controlMutex_;  // control requests, and the line settings cached for the break
  LineProperties line_;
  bool breakOn_ = false;

  std::mutex writeMutex_;  // one write at a time, so that its count is its own

  // The IN pipe: the reader thread reads under it; a receive purge, a reset and a stop of the
  // IN task take it between reads, so that no transfer in flight outlives them.
  std::mutex pipeMutex_;
  std::condition_variable pipeChanged_;
  std::atomic<int> pipeWaiters_ = 0;  // the reader yields to them
  bool inTaskStopped_ = false;
  bool stopping_ = false;

  std::atomic<bool> failed_ = false;
  std::thread reader_;
};

}  // namespace zelbus::d2xx
