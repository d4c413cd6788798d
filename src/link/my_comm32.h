#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "driver/control_block.h"
#include "link/port_device.h"
#include "platform/dispatcher.h"
#include "platform/texts.h"

namespace zelbus {

class ECommsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The serial port component: opens a port as a bus station and hands every block the station
// receives (at most 1024 bytes) to the main thread, through the dispatcher.
class TMyComm32 {
 public:
  static constexpr std::size_t kMaxBlock = 1024;
  using ReceiveCallback = std::function<void(const std::uint8_t* buffer, std::size_t length)>;

  TMyComm32(Dispatcher& dispatcher, PortOpener& opener);
  ~TMyComm32();

  TMyComm32(const TMyComm32&) = delete;
  TMyComm32& operator=(const TMyComm32&) = delete;

  std::string CommPort;
  std::string ErrLinkAlreadyOpened = ZT("Liaison déjà ouverte");
  std::string ErrOpeningPort = ZT("Erreur d'ouverture du port");
  std::string ErrInvalidHandle = ZT("Handle de port invalide.");
  std::string ErrCreatingReadThread = ZT("Impossible de créer le thread de lecture");

  std::uint8_t ByteSize = 8;
  std::uint8_t Parity = ControlBlock::kOddParity;
  std::uint8_t StopBits = ControlBlock::kOneStopBit;

  bool Open() const { return device_ != nullptr; }
  // Writing true opens, false closes.
  void setOpen(bool open);

  // Throws ECommsError with one of the texts above.
  bool open();
  void close();
  bool write(std::span<const std::uint8_t> bytes);
  // Both directions' queues emptied.
  void purge();

  std::uint32_t BaudRate() const { return baudRate_; }
  // Throws std::runtime_error("Comm access error") when the open port refuses the speed.
  void setBaudRate(std::uint32_t baud);

  // The station's calls; false / 0 when the port is closed.
  int escapeFunction(int code);
  bool getState(ControlBlock& block);
  bool setState(const ControlBlock& block);
  std::uint8_t modemStatus();

  void setReceiveCallback(ReceiveCallback callback) { receive_ = std::move(callback); }
  // Called on the main thread when the port went away.
  void setHangUpCallback(std::function<void()> callback) { hangUp_ = std::move(callback); }
  bool lineLost() const { return lineLost_; }
  bool threadStarted() const { return threadStarted_; }

 private:
  // What the reader side shares with posted items: they may outlive an open session.
  struct Session {
    bool open = true;
  };

  Dispatcher& dispatcher_;
  PortOpener& opener_;
  std::unique_ptr<PortDevice> device_;
  std::shared_ptr<Session> session_;
  std::uint32_t baudRate_ = 9600;
  ReceiveCallback receive_;
  std::function<void()> hangUp_;
  bool lineLost_ = false;
  bool threadStarted_ = false;
};

}  // namespace zelbus
