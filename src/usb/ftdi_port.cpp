/*
 * Runs one D2XX device per port. OpenDevice binds the library, opens by serial or description,
 * applies settings, purges and starts a TFTDIReadThread. It then pumps the port's window until the
 * thread reports that it is running or has ended. The thread waits on the library's event
 * notification and posts modem status and data blocks. HandleMessage delivers them to the On*
 * callbacks on the dispatcher's thread. CloseDevice reverses the steps in order: it stops the
 * thread, drains its messages, disarms the notification, closes the handle and unbinds. TftdiRS232
 * adds UART settings and modem lines on top of the handle.
 */
#include "usb/ftdi_port.h"

#include <fmt/format.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/texts.h"
#include "usb/ftdi_devices_detector.h"

namespace zelbus {

// The worker that waits for the library's event notification, reads what arrived and posts it
// to the port's window. It shares only the handle and the stop request with the main thread.
class TFTDIReadThread {
 public:
  explicit TFTDIReadThread(TFTDIPort& port) : port_(port) {
    // The mutex and condition are ready before the thread starts, since the library signals
    // through them.
    pthread_mutex_init(&event_.eMutex, nullptr);
    pthread_cond_init(&event_.eCondVar, nullptr);
    event_.iVar = 0;
  }
  ~TFTDIReadThread() {
    // Without stop() first, join would block for ever in the condition wait.
    stop();
    if (thread_.joinable()) thread_.join();
    // Destroyed only after join, when no thread can still wait on them.
    pthread_cond_destroy(&event_.eCondVar);
    pthread_mutex_destroy(&event_.eMutex);
  }

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    // Setting stopping_ under the mutex keeps the waiter from missing the signal between its check
    // and its wait.
    pthread_mutex_lock(&event_.eMutex);
    stopping_ = true;
    pthread_cond_signal(&event_.eCondVar);
    pthread_mutex_unlock(&event_.eMutex);
  }

 private:
  // Marks the thread at work between its wake-up and the post of what it read.
  struct HandingOver {
    // Raised for the scope of one wake-up and lowered on every exit, including continue.
    explicit HandingOver(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~HandingOver() { flag_ = false; }
    std::atomic<bool>& flag_;
  };

  void post(int message, std::uintptr_t wParam, std::vector<std::uint8_t> block = {}) {
    port_.window_.post({message, wParam, std::move(block)});
  }

  void run() {
    const FT_HANDLE handle = port_.handle_;
    const auto setNotification = port_.ZELBUS_D2XX(FT_SetEventNotification);
    // On failure the two posts make OpenDevice's wait loop see the thread as ended.
    if (setNotification(handle, FT_EVENT_RXCHAR | FT_EVENT_MODEM_STATUS, &event_) != FT_OK) {
      post(TFTDIPort::kReadThreadFailed, 0);
      post(TFTDIPort::kRunningState, 0);
      return;
    }
    post(TFTDIPort::kRunningState, 1);
    const auto getStatus = port_.ZELBUS_D2XX(FT_GetStatus);
    const auto getModemStatus = port_.ZELBUS_D2XX(FT_GetModemStatus);
    const auto read = port_.ZELBUS_D2XX(FT_Read);
    for (;;) {
      pthread_mutex_lock(&event_.eMutex);
      while (!stopping_ && event_.iVar == 0) pthread_cond_wait(&event_.eCondVar, &event_.eMutex);
      const bool stop = stopping_;
      event_.iVar = 0;  // the device event resets itself
      pthread_mutex_unlock(&event_.eMutex);
      if (stop) break;

      const HandingOver handingOver(port_.handingOver_);
      DWORD received = 0, queued = 0, events = 0;
      // A wake-up whose status cannot be read is dropped; the next event tries again.
      if (getStatus(handle, &received, &queued, &events) != FT_OK) continue;
      if (events & FT_EVENT_MODEM_STATUS) {
        ULONG status = 0;
        if (getModemStatus(handle, &status) == FT_OK) post(TFTDIPort::kModemStatus, status);
      }
      if (received > 0) {
        // The block is sized to what the device reports, then cut to what FT_Read returned.
        std::vector<std::uint8_t> block(received, 0);
        DWORD got = 0;
        if (read(handle, block.data(), received, &got) == FT_OK) {
          block.resize(got);
          // wParam carries the byte count, and the block moves into the message, which owns it
          // from then on.
          post(TFTDIPort::kData, got, std::move(block));
        }
      }
    }
    // CloseDevice keeps dispatching until this post clears threadRunning_.
    post(TFTDIPort::kRunningState, 0);
  }

  TFTDIPort& port_;
  EVENT_HANDLE event_{};
  bool stopping_ = false;  // guarded by the event's mutex
  std::thread thread_;
};

TFTDIPort::TFTDIPort(Clock& clock, Dispatcher& dispatcher)
    : clock_(clock),
      dispatcher_(dispatcher),
      window_(dispatcher, [this](WindowMessage& message) { HandleMessage(message); }) {}

TFTDIPort::~TFTDIPort() {
  // Unregistering first keeps the detector from keeping, or re-checking, a port being destroyed.
  setDevicesDetector(nullptr);
  CloseDevice();
}

void TFTDIPort::setDeviceID(const std::string& id) {
  if (id == deviceId_) return;
  deviceId_ = id;
  // A new ID is checked at once, which can open or close the device.
  if (detector_) detector_->CheckDevice(*this);
}

void TFTDIPort::setDevicesDetector(TFTDIDevicesDetector* detector) {
  if (detector == detector_) return;
  if (detector_) detector_->unregisterPort(*this);
  detector_ = detector;
  if (detector_) {
    detector_->registerPort(*this);
    // Registering is followed by a check, so a matching device may open right here.
    detector_->CheckDevice(*this);
  }
}

void TFTDIPort::fail(const std::string& what, FT_STATUS status) {
  throw EFTDIError(what + FTStatusText(status));
}

void TFTDIPort::HandleMessage(WindowMessage& message) {
  switch (message.message) {
    case kRunningState:
      threadRunning_ = message.wParam != 0;
      // threadEnded_ becomes true only from a running-state 0 post.
      threadEnded_ = !threadRunning_;
      return;
    case kData:
      DoReceiveData(message.block.data(), static_cast<std::uint16_t>(message.wParam));
      return;
    case kModemStatus:
      if (OnModemStatusChange)
        OnModemStatusChange(*this, static_cast<std::uint16_t>(message.wParam));
      return;
    case kReadThreadFailed:
      if (OnReadThreadError) OnReadThreadError(*this);
      return;
    default: return;
  }
}

void TFTDIPort::DoReceiveData(const std::uint8_t* buffer, std::uint16_t length) {
  if (OnReceiveData) OnReceiveData(*this, buffer, length);
}

bool TFTDIPort::OpenDevice() {
  // An open port reports success without re-opening.
  if (handle_) return true;
  const DWORD flag =
      OpenMode == TOpenMode::omByDescription ? FT_OPEN_BY_DESCRIPTION : FT_OPEN_BY_SERIAL_NUMBER;
  FT_HANDLE opened = nullptr;
  // Each open binds the library, and each close or failed open unbinds it.
  if (!BindLibrary()) {
    openError_ = LoadError();
    return false;
  }
  const FT_STATUS status =
      ZELBUS_D2XX(FT_OpenEx)(const_cast<char*>(deviceId_.c_str()), flag, &opened);
  if (status != FT_OK || !opened) {
    openError_ = "FT_OpenEx : " + FTStatusText(status);
    handle_ = nullptr;
    UnbindLibrary();
    return false;
  }
  openError_.clear();
  handle_ = opened;
  // The DTR and RTS caches start false with every open.
  dtr_ = rts_ = false;
  ZELBUS_D2XX(FT_ResetDevice)(handle_);
  // Settings go in before the purge, so bytes framed under the old settings are discarded.
  ApplySettings();
  ZELBUS_D2XX(FT_Purge)(handle_, FT_PURGE_RX | FT_PURGE_TX);

  readThread_ = std::make_unique<TFTDIReadThread>(*this);
  // Cleared before start, so the wait below reacts only to this thread's posts.
  threadEnded_ = false;
  try {
    readThread_->start();
  } catch (const std::system_error& error) {
    openError_ = error.what();
    readThread_.reset();
    CloseDevice();
    return false;
  }
  // A thread that could not arm the event notification reports it and stops at once.
  for (;;) {
    window_.dispatchOne(std::chrono::milliseconds(10));
    if (threadRunning_) return true;
    if (threadEnded_) break;
  }
  openError_ = ZT("FT_SetEventNotification : la lecture ne peut démarrer");
  CloseDevice();
  return false;
}

void TFTDIPort::CloseDevice() {
  if (!handle_) return;
  if (readThread_) {
    readThread_->stop();
    while (threadRunning_) window_.dispatchOne(std::chrono::milliseconds(10));
    // The device must stop signalling the thread's event before the event goes with it.
    ZELBUS_D2XX(FT_SetEventNotification)(handle_, 0, nullptr);
    readThread_.reset();
  }
  ZELBUS_D2XX(FT_Close)(handle_);
  handle_ = nullptr;
  // Pairs with the BindLibrary in OpenDevice.
  UnbindLibrary();
}

bool TFTDIPort::WriteData(std::span<const std::uint8_t> data) {
  // A closed port or empty data writes nothing and returns false.
  if (!handle_ || data.empty()) return false;
  const auto getStatus = ZELBUS_D2XX(FT_GetStatus);
  const auto write = ZELBUS_D2XX(FT_Write);
  std::size_t position = 0;
  while (position < data.size()) {
    // Let the transmit queue drain first, one second at most. The rest goes through the
    // dispatcher's idle step, as every wait of the core does, so that whatever moves the bytes
    // on (the front end, or a test's simulated devices) gets its turn before time goes on.
    const std::int64_t deadline = clock_.monotonicMs() + 1000;
    bool busy = true;
    for (;;) {
      DWORD received = 0, queued = 0, events = 0;
      const bool answered = getStatus(handle_, &received, &queued, &events) == FT_OK;
      // A failed status query counts as busy, so it waits out the full second.
      busy = !answered || queued != 0;
      if (!busy || clock_.monotonicMs() >= deadline) break;
      dispatcher_.Idle();
    }
    const auto remaining = static_cast<DWORD>(data.size() - position);
    DWORD written = 0;
    const FT_STATUS status =
        write(handle_, const_cast<std::uint8_t*>(data.data() + position), remaining, &written);
    if (status != FT_OK) {
      // The device is reset and the failure logged before the throw. The message ends in -1 when
      // the queue had not drained.
      ZELBUS_D2XX(FT_ResetDevice)(handle_);
      const std::string message =
          fmt::format("Cannot write data on FTDI : {} ({}, {},{})", FTStatusText(status), remaining,
                      written, busy ? "-1" : "0");
      logger_.LogMessage(message, TMyEventLogger::kError, 0, 0);
      throw EFTDIError(message);
    }
    // position advances by what was written, capped at the request. For example, 300 bytes with
    // 256 written leaves 44 for the next round, which waits for the queue again.
    position += std::min<std::size_t>(written, remaining);
  }
  return true;
}

bool TFTDIPort::checkModemStatus() {
  ULONG status = 0;
  // A closed port reads as not answering.
  return handle_ && ZELBUS_D2XX(FT_GetModemStatus)(handle_, &status) == FT_OK;
}

std::uint32_t TFTDIPort::DriverVersion() {
  DWORD version = 0;
  if (!handle_ || ZELBUS_D2XX(FT_GetDriverVersion)(handle_, &version) != FT_OK) return 0;
  return version;
}

std::string TFTDIPort::GetDescriptionBySerial(const std::string& serial) {
  // From the last device listed to the first; the serial number must match exactly.
  const auto devices = DeviceList();
  for (auto it = devices.rbegin(); it != devices.rend(); ++it)
    if (it->serialNumber == serial) return it->description;
  return {};
}

// --- UART settings ---

void TftdiRS232::ApplySettings() {
  // On a closed port the settings are only stored; OpenDevice applies them.
  if (!handle()) return;
  // Indexed by TFlowCtrl's order, fcNone to fcXonXoff.
  static constexpr USHORT kFlows[] = {FT_FLOW_NONE, FT_FLOW_RTS_CTS, FT_FLOW_DTR_DSR,
                                      FT_FLOW_XON_XOFF};
  FT_STATUS status =
      ZELBUS_D2XX(FT_SetFlowControl)(handle(), kFlows[static_cast<int>(flow_)],
                                     static_cast<UCHAR>(XonChar), static_cast<UCHAR>(XoffChar));
  if (status != FT_OK) fail("Cannot set flow control on FTDI : ", status);
  // The enumerators' positions are passed as the library's values; for example, pEven gives 2.
  status = ZELBUS_D2XX(FT_SetDataCharacteristics)(handle(), static_cast<UCHAR>(dataLength_),
                                                  static_cast<UCHAR>(stopBits_),
                                                  static_cast<UCHAR>(parity_));
  if (status != FT_OK) fail("Cannot set data characteristics on FTDI : ", status);
  // The steps run flow, data, baud, and a failing step throws before the later ones run.
  status = ZELBUS_D2XX(FT_SetBaudRate)(handle(), baudRate_);
  if (status != FT_OK) fail("Cannot set baudrate on FTDI : ", status);
}

void TftdiRS232::setBaudRate(std::uint32_t baud) {
  // An unchanged value skips the device calls. A changed one applies all settings again.
  if (baud == baudRate_) return;
  baudRate_ = baud;
  ApplySettings();
}

void TftdiRS232::setDataLength(int bits) {
  if (bits == dataLength_) return;
  dataLength_ = bits;
  ApplySettings();
}

void TftdiRS232::setParity(TParity parity) {
  if (parity == parity_) return;
  parity_ = parity;
  ApplySettings();
}

void TftdiRS232::setStopBits(TStopBits stopBits) {
  if (stopBits == stopBits_) return;
  stopBits_ = stopBits;
  ApplySettings();
}

void TftdiRS232::setFlowCtrl(TFlowCtrl flow) {
  if (flow == flow_) return;
  flow_ = flow;
  ApplySettings();
}

void TftdiRS232::setLine(bool& cache, bool on, std::string_view setName, std::string_view clearName,
                         const char* setText, const char* clearText) {
  // On a closed port the request is dropped and the cache keeps its old value.
  if (!handle() || on == cache) return;
  // All six line calls are looked up by name and typed with FT_SetDtr's signature.
  const auto call = entry<decltype(&::FT_SetDtr)>(on ? setName : clearName);
  const FT_STATUS status = call(handle());
  if (status != FT_OK) fail(on ? setText : clearText, status);
  // The cache changes only after the library accepts the change. On failure fail() throws first.
  cache = on;
}

void TftdiRS232::setDTR(bool on) {
  setLine(dtr_, on, "FT_SetDtr", "FT_ClrDtr",
          "Cannot set DTR on FTDI : ", "Cannot clear DTR on FTDI : ");
}

void TftdiRS232::setRTS(bool on) {
  setLine(rts_, on, "FT_SetRts", "FT_ClrRts",
          "Cannot set RTS on FTDI : ", "Cannot clear RTS on FTDI : ");
}

void TftdiRS232::setBFBreak(bool on) {
  setLine(breakOn_, on, "FT_SetBreakOn", "FT_SetBreakOff",
          "Cannot Set Break On on FTDI : ", "Cannot set Break Off on FTDI : ");
}

std::uint32_t TftdiRS232::modemStatus() {
  ULONG status = 0;
  // A closed port or failed read gives 0, so CTS and DSR read false.
  if (!handle() || ZELBUS_D2XX(FT_GetModemStatus)(handle(), &status) != FT_OK) return 0;
  return status;
}

bool TftdiRS232::CTS() {
  return modemStatus() & FT_MODEM_STATUS_CTS;
}
bool TftdiRS232::DSR() {
  return modemStatus() & FT_MODEM_STATUS_DSR;
}

bool TftdiRS232::PurgeBuffers() {
  // Purges both directions. A closed port returns false.
  return handle() && ZELBUS_D2XX(FT_Purge)(handle(), FT_PURGE_RX | FT_PURGE_TX) == FT_OK;
}

}  // namespace zelbus
