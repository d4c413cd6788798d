#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ftd2xx/common/receive_queue.h"
#include "usb/d2xx.h"

namespace zelbus::d2xx {

// Device types as D2XX device lists report them.
enum : ULONG {
  kDeviceBm = 0,
  kDeviceAm = 1,
  kDevice100Ax = 2,
  kDeviceUnknown = 3,
  kDevice2232C = 4,
  kDevice232R = 5,
  kDevice2232H = 6,
  kDevice4232H = 7,
  kDevice232H = 8,
  kDeviceXSeries = 9,
};

// Device-list flags.
enum : ULONG {
  kFlagOpened = 1,
  kFlagHighSpeed = 2,
};

// The longest strings a device list hands out, terminating NUL included: the sizes of the
// fields of a device-list node, and of the buffers callers pass.
inline constexpr std::size_t kSerialNumberSize = 16;
inline constexpr std::size_t kDescriptionSize = 64;

// One device as a list shows it.
struct DeviceEntry {
  std::string serialNumber;
  std::string description;
  ULONG type = kDeviceUnknown;
  DWORD id = 0;  // vendor id << 16 | product id
  DWORD locationId = 0;
  ULONG flags = 0;        // the opened bit is set by the front end, which knows the handles
  std::uint64_t key = 0;  // names the device to its back end from one enumeration to the next
};

// Line settings as the D2XX calls give them.
struct LineProperties {
  UCHAR wordLength = FT_BITS_8;
  UCHAR stopBits = FT_STOP_BITS_1;
  UCHAR parity = FT_PARITY_NONE;
};

bool isValid(const LineProperties& line);

// An open device, closed when destroyed. The front end validates handles and arguments, keeps
// the read time-out and serves reads and queue status from the receive queue that the device
// fills.
class Device {
 public:
  explicit Device(DeviceEntry entry) : entry_(std::move(entry)) {}
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  const DeviceEntry& entry() const { return entry_; }
  ReceiveQueue& receiveQueue() { return rx_; }

  // FT_OK with `written` below the size is a partial write.
  virtual FT_STATUS write(std::span<const std::uint8_t> bytes, DWORD& written) = 0;
  virtual FT_STATUS setBaudRate(ULONG baud) = 0;
  virtual FT_STATUS setLineProperties(const LineProperties& line) = 0;
  virtual FT_STATUS setFlowControl(USHORT flow, UCHAR xon, UCHAR xoff) = 0;
  virtual FT_STATUS setDtr(bool on) = 0;
  virtual FT_STATUS setRts(bool on) = 0;
  virtual FT_STATUS setBreak(bool on) = 0;
  virtual FT_STATUS reset() = 0;
  virtual FT_STATUS purge(ULONG mask) = 0;
  virtual FT_STATUS setWriteTimeout(ULONG ms) = 0;
  // Modem status in the low byte, line status in the next.
  virtual FT_STATUS modemStatus(ULONG& status) = 0;
  virtual DWORD transmitQueueBytes() = 0;
  virtual FT_STATUS stopInTask() = 0;
  virtual FT_STATUS restartInTask() = 0;
  virtual DWORD driverVersion() const = 0;
  // FT_IO_ERROR once the device has gone.
  virtual FT_STATUS health() const { return FT_OK; }

  std::atomic<ULONG> readTimeoutMs = 0;  // 0: a read waits until it has every byte it asked for

 protected:
  ReceiveQueue rx_;

 private:
  DeviceEntry entry_;
};

// What a D2XX library plugs into the front end.
class Backend {
 public:
  virtual ~Backend() = default;
  // The devices present now, in list order.
  virtual std::vector<DeviceEntry> enumerate() = 0;
  virtual FT_STATUS open(const DeviceEntry& entry, std::unique_ptr<Device>& device) = 0;
  virtual DWORD libraryVersion() const = 0;
};

// Each library defines its own.
Backend& backend();

}  // namespace zelbus::d2xx
