#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "usb/event_logger.h"
#include "usb/ftdi_object.h"
#include "usb/notification_window.h"

namespace zelbus {

class TFTDIDevicesDetector;

enum class TOpenMode { omBySerialNo = 0, omByDescription = 1 };

// A failure of the D2XX library, with the operation and the status text.
class EFTDIError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One opened D2XX device: a read thread waits for the library's event notification, reads
// what arrived and posts it to the port's notification window, so that data and modem status
// reach the port's events on the main thread, each block handed over with its post.
class TFTDIPort : public TFTDIObject {
 public:
  // Messages of the notification window.
  static constexpr int kRunningState = 1025;
  static constexpr int kData = 1026;
  static constexpr int kModemStatus = 1027;
  static constexpr int kReadThreadFailed = 1028;

  TFTDIPort(Clock& clock, Dispatcher& dispatcher);
  ~TFTDIPort() override;

  std::string DeviceID() const { return deviceId_; }
  void setDeviceID(const std::string& id);
  TFTDIDevicesDetector* DevicesDetector() const { return detector_; }
  void setDevicesDetector(TFTDIDevicesDetector* detector);
  TOpenMode OpenMode = TOpenMode::omBySerialNo;

  bool DevicePresent() const { return handle_ != nullptr; }
  std::uint32_t DriverVersion();

  std::function<void(TFTDIPort& sender, const std::uint8_t* buffer, std::uint16_t length)>
      OnReceiveData;
  std::function<void(TFTDIPort& sender, std::uint16_t modemStatus)> OnModemStatusChange;
  std::function<void(TFTDIPort& sender)> OnReadThreadError;

  // False with OpenError() saying why: the library, the device, or its reading.
  bool OpenDevice();
  const std::string& OpenError() const { return openError_; }
  void CloseDevice();
  // All bytes written; raises EFTDIError when the library refuses.
  bool WriteData(std::span<const std::uint8_t> data);
  std::string GetDescriptionBySerial(const std::string& serial);

  bool readThreadRunning() const { return threadRunning_; }
  // The read thread is between its wake-up and the post of what it read: once it is not, and
  // the device holds nothing unread, nothing is on its way to the main thread.
  bool handingOver() const { return handingOver_; }
  // The device still answers (its modem status can be read).
  bool checkModemStatus();

 protected:
  virtual void DoReceiveData(const std::uint8_t* buffer, std::uint16_t length);
  virtual void ApplySettings() {}
  FT_HANDLE handle() const { return handle_; }
  Clock& clock() { return clock_; }
  [[noreturn]] void fail(const std::string& what, FT_STATUS status);

  // Cached output lines.
  bool dtr_ = false;
  bool rts_ = false;

 private:
  friend class TFTDIReadThread;
  void HandleMessage(WindowMessage& message);

  Clock& clock_;
  Dispatcher& dispatcher_;
  FT_HANDLE handle_ = nullptr;
  std::string deviceId_;
  std::string openError_;
  TFTDIDevicesDetector* detector_ = nullptr;
  std::unique_ptr<class TFTDIReadThread> readThread_;
  bool threadRunning_ = false;
  bool threadEnded_ = false;
  std::atomic<bool> handingOver_ = false;
  TMyEventLogger logger_{"FTDI Port"};
  NotificationWindow window_;
};

enum class TParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TStopBits { sb1_0, sb1_5, sb2 };
enum class TFlowCtrl { fcNone, fcCtsRts, fcDtrDsr, fcXonXoff };

// A port with UART settings and modem lines. Changing a setting applies it to an open device.
class TftdiRS232 : public TFTDIPort {
 public:
  using TFTDIPort::TFTDIPort;

  std::uint32_t BaudRate() const { return baudRate_; }
  void setBaudRate(std::uint32_t baud);
  int DataLength() const { return dataLength_; }
  void setDataLength(int bits);
  TParity Parity() const { return parity_; }
  void setParity(TParity parity);
  TStopBits StopBits() const { return stopBits_; }
  void setStopBits(TStopBits stopBits);
  TFlowCtrl FlowCtrl() const { return flow_; }
  void setFlowCtrl(TFlowCtrl flow);
  char XonChar = 0;
  char XoffChar = 0;

  bool DTR() const { return dtr_; }
  void setDTR(bool on);
  bool RTS() const { return rts_; }
  void setRTS(bool on);
  bool bFBreak() const { return breakOn_; }
  void setBFBreak(bool on);
  bool CTS();
  bool DSR();

  // Raises EFTDIError with the step that failed.
  void ApplySettings() override;
  bool PurgeBuffers();

 private:
  void setLine(bool& cache, bool on, std::string_view setName, std::string_view clearName,
               const char* setText, const char* clearText);
  std::uint32_t modemStatus();

  std::uint32_t baudRate_ = 9600;
  int dataLength_ = 8;
  TParity parity_ = TParity::pNone;
  TStopBits stopBits_ = TStopBits::sb1_0;
  TFlowCtrl flow_ = TFlowCtrl::fcNone;
  bool breakOn_ = false;
};

}  // namespace zelbus
