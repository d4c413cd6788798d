/*
 * Opens a named serial port as a bus station and passes what it receives to the main thread.
 * open() gets a device from the PortOpener and sets the line parameters. It then installs two
 * notifiers that post to the dispatcher: one posts each received block, the other marks the line
 * lost and calls the hang-up callback. A shared Session flag, cleared by close(), lets items still
 * queued drop their data. The other calls forward to the open station and return a failure value
 * when the port is closed.
 */
#include "link/my_comm32.h"

#include <system_error>
#include <vector>

#include "driver/termios_port.h"
#include "link/port_name.h"
#include "platform/texts.h"

namespace zelbus {

TMyComm32::TMyComm32(Dispatcher& dispatcher, PortOpener& opener)
    : dispatcher_(dispatcher), opener_(opener) {}

TMyComm32::~TMyComm32() {
  close();
}

void TMyComm32::setOpen(bool open) {
  if (open)
    this->open();
  else
    close();
}

bool TMyComm32::open() {
  if (device_) throw ECommsError(ErrLinkAlreadyOpened);
  std::unique_ptr<PortDevice> device;
  try {
    device = opener_.openPort(CommPort);
  } catch (const PortError& error) {
    // Any reason other than the two named ones falls back to ErrOpeningPort.
    const std::string& text = error.reason() == PortError::Reason::kNotATty ? ErrInvalidHandle
                              : error.reason() == PortError::Reason::kNoReaderThread
                                  ? ErrCreatingReadThread
                                  : ErrOpeningPort;
    throw ECommsError(portFailureText(text, CommPort, error.what()));
  }
  ControlBlock block;
  block.baudRate = baudRate_;
  block.byteSize = ByteSize;
  block.parity = Parity;
  block.stopBits = StopBits;
  if (device->station().setState(block) != port_result::kDone)
    throw ECommsError(
        portFailureText(ErrOpeningPort, CommPort, ZT("réglages de la ligne refusés")));

  auto session = std::make_shared<Session>();
  BusStation* station = &device->station();
  // Runs where the station queued bytes (its reader thread, or the virtual boat's clock):
  // each block changes owner when it is posted.
  station->setReceiveNotify([this, station, session] {
    std::vector<std::uint8_t> block(kMaxBlock);
    while (const std::size_t count = station->read(block)) {
      block.resize(count);
      dispatcher_.post([this, session, block = std::move(block)] {
        // After close() the session flag is false, so blocks posted earlier are dropped here on
        // the main thread.
        if (session->open && receive_) receive_(block.data(), block.size());
      });
      // The block was moved into the posted item; refilling it to kMaxBlock gives the next read
      // room.
      block.assign(kMaxBlock, 0);
    }
  });
  device->setLineLostNotify([this, session] {
    dispatcher_.post([this, session] {
      if (!session->open) return;
      lineLost_ = true;
      if (hangUp_) hangUp_();
    });
  });
  // Stored only after the line settings were accepted, so a throw above leaves the component
  // closed.
  session_ = session;
  device_ = std::move(device);
  lineLost_ = false;
  threadStarted_ = true;
  return true;
}

void TMyComm32::close() {
  if (!device_) return;
  // The flag is cleared and the notifier removed before the station closes, so nothing more is
  // delivered.
  session_->open = false;
  device_->station().setReceiveNotify(nullptr);
  device_->station().close();
  device_.reset();
  session_.reset();
}

bool TMyComm32::write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  // Once the line is lost, writes fail even though the device is still held until close().
  if (!device_ || lineLost_) return false;
  return device_->station().write(bytes);
}

void TMyComm32::setBaudRate(std::uint32_t baud) {
  // A closed port only records the speed, and the next open() applies it.
  if (baud == baudRate_) return;
  if (device_) {
    ControlBlock block = device_->station().state();
    block.baudRate = baud;
    if (device_->station().setState(block) != port_result::kDone)
      throw std::runtime_error("Comm access error");
  }
  baudRate_ = baud;
}

int TMyComm32::escapeFunction(int code) {
  return device_ ? device_->station().escapeFunction(code) : port_result::kFailed;
}

void TMyComm32::purge() {
  if (device_) device_->station().purge();
}

bool TMyComm32::getState(ControlBlock& block) {
  if (!device_) return false;
  block = device_->station().state();
  return true;
}

bool TMyComm32::setState(const ControlBlock& block) {
  return device_ && device_->station().setState(block) == port_result::kDone;
}

std::uint8_t TMyComm32::modemStatus() {
  return device_ ? device_->station().modemStatus() : 0;
}

}  // namespace zelbus
