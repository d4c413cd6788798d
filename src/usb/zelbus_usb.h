#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bus/identity.h"
#include "usb/box_frame.h"
#include "usb/ftdi_port.h"

namespace zelbus {

// Debug switches of the USB box protocol, set from the debug configuration for the run.
struct UsbDebugSettings {
  bool DebugUsbMessages = false;
  bool DebugUsbFrames = false;
};
UsbDebugSettings& usbDebugSettings();

// Codes of the box's commands.
namespace box_command {
inline constexpr std::uint8_t kSetChannelData = 1;
inline constexpr std::uint8_t kSetChannelState = 2;
inline constexpr std::uint8_t kSetChannelSub = 4;
inline constexpr std::uint8_t kWriteSubChannel = 6;
inline constexpr std::uint8_t kReadSubChannel = 7;
inline constexpr std::uint8_t kForwardValues = 8;  // request streams in mode 4
inline constexpr std::uint8_t kForwardPairs = 9;
inline constexpr std::uint8_t kSetMode = 11;
inline constexpr std::uint8_t kGetMode = 12;
inline constexpr std::uint8_t kRequestListCreation = 13;
inline constexpr std::uint8_t kGetInterfaceFlags = 16;
inline constexpr std::uint8_t kGetSlaveAddress = 17;
inline constexpr std::uint8_t kReqChannelID = 18;
inline constexpr std::uint8_t kSetBusSpeed = 19;
inline constexpr std::uint8_t kRestartInterface = 20;
inline constexpr std::uint8_t kGetVersion = 21;
inline constexpr std::uint8_t kEraseFlash = 24;
inline constexpr std::uint8_t kFinishFlash = 25;
inline constexpr std::uint8_t kWriteFlashBlock = 27;
inline constexpr std::uint8_t kBoxNetworkCommand = 28;
inline constexpr std::uint8_t kGetUploadStatus = 30;
inline constexpr std::uint8_t kGetIdentity = 31;
}  // namespace box_command

// What the box reports of itself as an instrument of the bus.
namespace box_identity {
inline constexpr std::uint8_t kId = 45;
inline constexpr std::uint8_t kBufferSize = 60;
}  // namespace box_identity

// Modes of the box that the upload uses.
namespace box_mode {
inline constexpr std::uint8_t kPointToPoint = 4;  // with the instrument's address
inline constexpr std::uint8_t kBootLoader = 5;    // with the guard below
}  // namespace box_mode

// The box's own boot loader: the value that must come with mode 5, so that no stray request
// starts a reprogramming, and the box's flash zone.
namespace box_boot {
inline constexpr std::uint8_t kModeGuard = 0xA5;
inline constexpr std::uint32_t kFlashFirst = 0xE0000;
inline constexpr std::uint32_t kFlashEnd = 0x100000;
// Nothing is written from here on: the boot loader's own zone.
inline constexpr std::uint32_t kWritableEnd = 0xFBFFF;
}  // namespace box_boot

// The command protocol of the USB interface box, over its FTDI link: requests that the box
// answers, and the bus traffic it forwards, handed to the link engine as bus words.
class TZelbusUsb {
 public:
  static constexpr int kOpenTries = 201;
  static constexpr int kKeepAliveSeconds = 5;
  static constexpr std::size_t kOversizeChunk = 32768;

  TZelbusUsb(Clock& clock, Dispatcher& dispatcher);
  ~TZelbusUsb();

  TZelbusUsb(const TZelbusUsb&) = delete;
  TZelbusUsb& operator=(const TZelbusUsb&) = delete;

  int TimeOutUsbZelbus = 500;
  int NumberTry = 5;
  bool KeepAliveEnabled = true;
  bool ForceBusActive = false;
  std::string DeviceID;
  bool WarningVoltage() const { return warningVoltage_; }
  // The low-battery bit of the last reply to a request.
  bool lowBattery() const { return battery_; }
  std::function<void(TZelbusUsb& sender, bool lowBattery)> OnLowBattery;

  bool Open() const { return open_; }
  void setOpen(bool open);
  // Why the last opening failed (the D2XX library, or the device).
  const std::string& OpenError() const { return port_.OpenError(); }
  std::uint32_t DriverVersion() { return port_.DriverVersion(); }
  std::uint32_t LibraryVersion() { return port_.LibraryVersion(); }
  TftdiRS232& port() { return port_; }

  // Where the forwarded bus traffic goes, as bus words.
  void setFrameSink(std::function<void(const std::uint8_t* buffer, std::size_t length)> sink) {
    frameSink_ = std::move(sink);
  }

  bool ForwardRequests(std::span<const std::uint8_t> stream);
  bool ForwardPairs(std::span<const std::uint8_t> pairs);
  bool SetMode(std::uint8_t mode, std::optional<std::uint8_t> parameter = std::nullopt);
  bool GetMode(std::uint8_t& mode);
  bool GetInterfaceFlags(std::uint8_t& flags);
  bool GetSlaveAddress(std::uint8_t& address);
  bool ReqChannelID(std::uint8_t channel, Identity& identity);
  bool ReadSubChannel(std::uint8_t channel, std::uint8_t code, std::uint16_t& value);
  bool WriteSubChannel(std::uint8_t channel, std::uint8_t code, std::uint16_t value);
  bool SetChannelData(std::uint8_t channel, std::uint16_t value);
  bool SetChannelSub(std::uint8_t channel, std::uint8_t index, std::uint16_t value);
  bool SetChannelState(std::uint8_t channel, std::uint8_t state);
  bool RequestListCreation();
  bool SetBusSpeed(std::uint8_t speedFactor);
  bool BoxNetworkCommand(std::uint8_t command, std::uint8_t parameter);
  bool GetUploadStatus(std::uint16_t& status);
  bool EraseFlash();
  bool WriteFlashBlock(std::uint32_t address, std::span<const std::uint8_t> block);
  bool FinishFlash();
  bool GetIdentity(Identity& identity);
  bool GetVersion(std::uint8_t& major, std::uint8_t& minor);
  void RestartInterface();
  bool IsBusActive();
  bool PurgeBuffers() { return port_.PurgeBuffers(); }
  std::string GetDescriptionBySerial(const std::string& serial) {
    return port_.GetDescriptionBySerial(serial);
  }

  // Called with every chunk the FTDI port receives.
  void ReceiveData(const std::uint8_t* buffer, std::size_t length);

 private:
  // Sends a request and waits for its reply; true when the box accepted it. `results` gets the
  // reply's data after the status byte.
  bool transact(std::uint8_t code, std::span<const std::uint8_t> data, int timeoutMs,
                bool inProgress, std::vector<std::uint8_t>* results = nullptr);
  bool refusedWhileClosed();
  void sendFrame(std::uint8_t command, std::span<const std::uint8_t> data);
  void onReply(std::uint8_t code, std::span<const std::uint8_t> data);
  std::optional<std::int64_t> takeOwedReply(std::uint8_t code);
  void onTraffic(std::uint8_t command, std::span<const std::uint8_t> data);
  void afterFrame();
  void updateBattery(std::uint8_t status);

  Clock& clock_;
  Dispatcher& dispatcher_;
  TftdiRS232 port_;
  BoxFrameDecoder decoder_;
  bool open_ = false;
  bool warningVoltage_ = false;
  bool battery_ = false;
  bool mode4_ = false;
  bool requestInProgress_ = false;
  // The code of the request that waits for its reply.
  std::optional<std::uint8_t> awaited_;
  // Requests that gave up waiting, oldest first: (code, since when the box is behind with that
  // code's replies). The box still answers each of them; those replies are no one's.
  std::deque<std::pair<std::uint8_t, std::int64_t>> owed_;
  // Set when a reply owed to an earlier request of the awaited code came during the wait.
  std::optional<std::int64_t> behindSince_;
  // The last reply.
  std::uint8_t replyCode_ = 0;
  std::vector<std::uint8_t> replyData_;
  int status_ = 0;  // 255 waiting or timed out, 0 reply decoded, 1 frame refused
  std::int64_t lastKeepAliveMs_ = 0;
  std::int64_t lastTrafficMs_ = 0;
  std::function<void(const std::uint8_t*, std::size_t)> frameSink_;
  // Posted notices check it: the component may be gone when they run.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zelbus
