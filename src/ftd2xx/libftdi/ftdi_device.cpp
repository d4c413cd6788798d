#include "ftd2xx/libftdi/ftdi_device.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace zelbus::d2xx {

namespace {

// libftdi's own write time-out, kept while the caller sets none.
constexpr int kDefaultWriteTimeoutMs = 5000;

// The chip reports the modem lines in the first status byte at the D2XX bit positions (CTS,
// DSR, RI, DCD), and the line status (overrun, parity, framing, break) in the second.
constexpr ULONG kModemLineBits =
    FT_MODEM_STATUS_CTS | FT_MODEM_STATUS_DSR | FT_MODEM_STATUS_RI | FT_MODEM_STATUS_DCD;
constexpr ULONG kLineStatusBits = 0x1E00;

ULONG toD2xxModemStatus(unsigned short status) {
  return status & (kModemLineBits | kLineStatusBits);
}

ftdi_bits_type toFtdi(UCHAR wordLength) {
  return wordLength == FT_BITS_7 ? BITS_7 : BITS_8;
}

ftdi_stopbits_type toFtdiStopBits(UCHAR stopBits) {
  return stopBits == FT_STOP_BITS_2 ? STOP_BIT_2 : STOP_BIT_1;
}

ftdi_parity_type toFtdiParity(UCHAR parity) {
  switch (parity) {
    case FT_PARITY_ODD: return ODD;
    case FT_PARITY_EVEN: return EVEN;
    case FT_PARITY_MARK: return MARK;
    case FT_PARITY_SPACE: return SPACE;
    default: return NONE;
  }
}

FT_STATUS okOrIo(int result) {
  return result < 0 ? FT_IO_ERROR : FT_OK;
}

}  // namespace

FtdiDevice::FtdiDevice(DeviceEntry entry, ftdi_context* context)
    : Device(std::move(entry)), context_(context), reader_([this] { readLoop(); }) {}

FtdiDevice::~FtdiDevice() {
  {
    std::lock_guard lock(pipeMutex_);
    stopping_ = true;
  }
  pipeChanged_.notify_all();
  reader_.join();
  ftdi_usb_close(context_);
  ftdi_free(context_);
}

template <typename Operation>
auto FtdiDevice::onInPipe(Operation&& operation) {
  ++pipeWaiters_;
  std::unique_lock lock(pipeMutex_);
  --pipeWaiters_;
  auto result = operation();
  lock.unlock();
  pipeChanged_.notify_all();
  return result;
}

void FtdiDevice::readLoop() {
  // Our own bulk reads rather than ftdi_read_data, which keeps reading while bytes keep coming
  // and would hold a busy bus's bytes back for hundreds of milliseconds. Each transfer ends
  // with the chip's first short packet, at the latest one latency period (1 ms) after a byte.
  std::vector<unsigned char> buffer(context_->readbuffer_chunksize);
  std::vector<std::uint8_t> payload;
  const std::size_t packetSize = context_->max_packet_size ? context_->max_packet_size : 64;
  std::optional<unsigned char> lastModem;
  for (;;) {
    int got = 0;
    int result;
    {
      std::unique_lock lock(pipeMutex_);
      pipeChanged_.wait(lock, [&] { return stopping_ || (!inTaskStopped_ && !pipeWaiters_); });
      if (stopping_) return;
      // libftdi names the endpoints from the chip's side: out_ep is our IN pipe.
      result = libusb_bulk_transfer(context_->usb_dev, static_cast<unsigned char>(context_->out_ep),
                                    buffer.data(), static_cast<int>(buffer.size()), &got,
                                    context_->usb_read_timeout);
    }
    // Every packet starts with the modem status and line status bytes.
    payload.clear();
    for (std::size_t at = 0; at + 2 <= static_cast<std::size_t>(got); at += packetSize) {
      const std::size_t end = std::min(at + packetSize, static_cast<std::size_t>(got));
      payload.insert(payload.end(), buffer.begin() + at + 2, buffer.begin() + end);
      const auto modem = static_cast<unsigned char>(buffer[at] & kModemLineBits);
      if (lastModem && *lastModem != modem) rx_.signalModemStatus();
      lastModem = modem;
    }
    rx_.push(payload);
    if (result < 0 && result != LIBUSB_ERROR_TIMEOUT && result != LIBUSB_ERROR_INTERRUPTED) {
      failed_ = true;  // unplugged, or the pipe broke: reads and status say so from now on
      rx_.stop();
      return;
    }
  }
}

FT_STATUS FtdiDevice::write(std::span<const std::uint8_t> bytes, DWORD& written) {
  std::lock_guard lock(writeMutex_);
  // Chunk by chunk, so that a failure part way still tells how much went out.
  const std::size_t chunk = context_->writebuffer_chunksize;
  while (written < bytes.size()) {
    const auto size = static_cast<int>(std::min(chunk, bytes.size() - written));
    const int sent = ftdi_write_data(context_, bytes.data() + written, size);
    // A time-out is a short write, as D2XX reports it; anything else is a failure.
    if (sent == LIBUSB_ERROR_TIMEOUT) return FT_OK;
    if (sent < 0) return FT_IO_ERROR;
    written += static_cast<DWORD>(sent);
    if (sent < size) break;
  }
  return FT_OK;
}

FT_STATUS FtdiDevice::setBaudRate(ULONG baud) {
  std::lock_guard lock(controlMutex_);
  switch (ftdi_set_baudrate(context_, static_cast<int>(baud))) {
    case 0: return FT_OK;
    case -1: return FT_INVALID_BAUD_RATE;
    default: return FT_IO_ERROR;
  }
}

FT_STATUS FtdiDevice::applyLineProperties() {
  return okOrIo(ftdi_set_line_property2(context_, toFtdi(line_.wordLength),
                                        toFtdiStopBits(line_.stopBits), toFtdiParity(line_.parity),
                                        breakOn_ ? BREAK_ON : BREAK_OFF));
}

FT_STATUS FtdiDevice::setLineProperties(const LineProperties& line) {
  std::lock_guard lock(controlMutex_);
  line_ = line;
  return applyLineProperties();
}

FT_STATUS FtdiDevice::setBreak(bool on) {
  std::lock_guard lock(controlMutex_);
  breakOn_ = on;
  return applyLineProperties();
}

FT_STATUS FtdiDevice::setFlowControl(USHORT flow, UCHAR xon, UCHAR xoff) {
  std::lock_guard lock(controlMutex_);
  switch (flow) {
    case FT_FLOW_RTS_CTS: return okOrIo(ftdi_setflowctrl(context_, SIO_RTS_CTS_HS));
    case FT_FLOW_DTR_DSR: return okOrIo(ftdi_setflowctrl(context_, SIO_DTR_DSR_HS));
    case FT_FLOW_XON_XOFF: return okOrIo(ftdi_setflowctrl_xonxoff(context_, xon, xoff));
    default: return okOrIo(ftdi_setflowctrl(context_, SIO_DISABLE_FLOW_CTRL));
  }
}

FT_STATUS FtdiDevice::setDtr(bool on) {
  std::lock_guard lock(controlMutex_);
  return okOrIo(ftdi_setdtr(context_, on ? 1 : 0));
}

FT_STATUS FtdiDevice::setRts(bool on) {
  std::lock_guard lock(controlMutex_);
  return okOrIo(ftdi_setrts(context_, on ? 1 : 0));
}

FT_STATUS FtdiDevice::reset() {
  // The reset also drops what libftdi holds of the IN pipe: the reader must be out of it.
  return onInPipe([this] {
    std::lock_guard lock(controlMutex_);
    const FT_STATUS status = okOrIo(ftdi_usb_reset(context_));
    rx_.clear();
    return status;
  });
}

FT_STATUS FtdiDevice::purge(ULONG mask) {
  if (mask & FT_PURGE_TX) {
    std::lock_guard lock(controlMutex_);
    if (ftdi_tcoflush(context_) < 0) return FT_IO_ERROR;
  }
  if (!(mask & FT_PURGE_RX)) return FT_OK;
  return onInPipe([this] {
    std::lock_guard lock(controlMutex_);
    const FT_STATUS status = okOrIo(ftdi_tciflush(context_));
    rx_.clear();
    return status;
  });
}

FT_STATUS FtdiDevice::setWriteTimeout(ULONG ms) {
  std::lock_guard lock(writeMutex_);
  context_->usb_write_timeout = ms ? static_cast<int>(ms) : kDefaultWriteTimeoutMs;
  return FT_OK;
}

FT_STATUS FtdiDevice::modemStatus(ULONG& status) {
  unsigned short polled = 0;
  std::lock_guard lock(controlMutex_);
  if (ftdi_poll_modem_status(context_, &polled) < 0) return FT_IO_ERROR;
  status = toD2xxModemStatus(polled);
  return FT_OK;
}

FT_STATUS FtdiDevice::stopInTask() {
  // Returns once the reader thread is out of the pipe and will stay out.
  return onInPipe([this] {
    inTaskStopped_ = true;
    return FT_OK;
  });
}

FT_STATUS FtdiDevice::restartInTask() {
  return onInPipe([this] {
    inTaskStopped_ = false;
    return FT_OK;
  });
}

DWORD FtdiDevice::driverVersion() const {
  // libftdi is the whole driver here.
  return backend().libraryVersion();
}

}  // namespace zelbus::d2xx
