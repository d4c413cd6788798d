#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "driver/parmrk_decoder.h"
#include "driver/uart.h"

namespace zelbus {

// The translation between 16550 registers and a termios line, kept apart from the tty so that
// it can be checked without one.
namespace tty {

// Line control of a bus line: 8 data bits, one stop bit, parity bit stuck at 0 (space).
inline constexpr std::uint8_t kBusLineControl =
    uart::kWordLengthMask | uart::kParityEnable | uart::kStickParity | uart::kEvenParitySelect;

// A received byte as a 16550 FIFO would hold it.
struct ReceivedByte {
  std::uint8_t value;
  bool ninthBit;      // the parity bit that came on the wire
  bool framingError;  // only known while the line has no parity bit

  bool operator==(const ReceivedByte&) const = default;
};

// The parity bit that came with a byte received under stick parity: an error flag means it
// differed from the stuck value.
constexpr bool ninthBitFromStick(bool markParity, bool flagged) {
  return markParity != flagged;
}

// The parity bit a 16550 sends after `value` under line control `lineControl` (parity
// enabled): the stuck value under stick parity, otherwise the even or odd parity of the byte.
bool transmittedParityBit(std::uint8_t value, std::uint8_t lineControl);

// What the line discipline reported, as a FIFO entry, given the line's parity at reception.
ReceivedByte receivedByte(ParmrkByte byte, bool parityOn, bool markParity);

// The line status register with `head` at the top of the receive FIFO. Parity errors are
// judged under the line control in force now, as the 16550 whose registers the station reads.
std::uint8_t lineStatusFor(const std::optional<ReceivedByte>& head, std::uint8_t lineControl,
                           bool overrun);

// The interrupt identification register, FIFOs reported present.
std::uint8_t interruptIdentificationFor(std::uint8_t interruptEnable, bool dataReady,
                                        bool holdingEmptyPending);

// `cflag` with character size, stop bits and parity taken from a line control register; with
// parity enabled the line carries stick parity, mark or space as given.
tcflag_t controlFlagsFor(tcflag_t cflag, std::uint8_t lineControl, bool markParity);

// The standard speed within 3 % of 115200 / divisor, if any.
std::optional<speed_t> speedForDivisor(std::uint16_t divisor);
// The divisor of a standard speed up to 115200 baud, 0 for any other.
std::uint16_t divisorForSpeed(speed_t speed);

// Makes `line` a bus line: raw, kBusLineControl, parity errors marked in the data (PARMRK),
// breaks ignored (a flagged 00 looks like one), no flow control, 9600 baud unless its speed
// has a divisor.
void makeBusLine(termios& line);

}  // namespace tty

// A tty presented as the registers of a 16550, so that the bus station runs on it unchanged.
//
// The ninth bit travels as stick parity: before each byte the line is switched to mark or
// space, only when the parity bit differs from the one in force. Received bytes are flagged
// by the kernel when their parity bit differs from the stuck value, which gives their ninth
// bit back. A reader thread blocks in poll() on the tty and on an event descriptor, queues
// the received bytes and raises the interrupt; register operations only signal the event, so
// that the interrupt handler never runs inside one.
//
// The register operations must not run concurrently with each other (the bus station
// serialises them); they may run concurrently with the reader thread.
class TermiosUart final : public Uart {
 public:
  // Receive FIFO depth; beyond it bytes are lost and the overrun bit is set.
  static constexpr std::size_t kFifoCapacity = 4096;

  // `fd`: a tty set up with tty::makeBusLine, which stays the caller's.
  explicit TermiosUart(int fd);
  ~TermiosUart() override;

  TermiosUart(const TermiosUart&) = delete;
  TermiosUart& operator=(const TermiosUart&) = delete;

  // The reader thread calls the interrupt handler: install it before starting, and stop
  // before it goes.
  void start();
  void stop();
  // Called once from the reader thread when the tty goes away (hang-up, device unplugged).
  void setLineLostHandler(std::function<void()> handler);

  std::uint8_t readLineStatus() override;
  std::uint8_t readReceiveBuffer() override;
  void writeTransmitHolding(std::uint8_t value) override;
  std::uint8_t readInterruptIdentification() override;
  std::uint8_t readInterruptEnable() override { return interruptEnable_; }
  void writeInterruptEnable(std::uint8_t value) override;
  std::uint8_t readLineControl() override { return lineControl_; }
  void writeLineControl(std::uint8_t value) override;
  void writeFifoControl(std::uint8_t value) override;
  std::uint8_t readModemControl() override { return modemControl_; }
  void writeModemControl(std::uint8_t value) override;
  std::uint8_t readModemStatus() override;
  std::uint16_t readDivisor() override { return divisor_; }
  void writeDivisor(std::uint16_t divisor) override;
  void waitTransmitterEmpty() override;

 private:
  void run();
  // Reads what the tty holds into the FIFO; true when bytes came. Needs mutex_.
  bool ingestLocked();
  // Sets new termios attributes once the output has left; bytes already received are queued
  // first, under the parity they came with.
  void applyLine(const termios& line);
  void writeByte(std::uint8_t value);
  // Makes the reader thread raise the interrupt.
  void signal();
  void signalIfPending();

  const int fd_;
  int eventFd_ = -1;
  termios line_{};
  // Shadow registers; only register operations touch them.
  std::uint8_t lineControl_ = tty::kBusLineControl;
  std::uint8_t interruptEnable_ = 0;
  std::uint8_t modemControl_ = 0;
  std::uint16_t divisor_ = 0;
  bool holdingEmptyPending_ = true;

  // Shared with the reader thread.
  std::mutex mutex_;
  ParmrkDecoder decoder_;
  std::vector<ParmrkByte> decoded_;
  std::deque<tty::ReceivedByte> fifo_;
  bool overrun_ = false;
  bool parityOn_ = false;
  bool markParity_ = false;
  bool lineLost_ = false;
  std::function<void()> lineLostHandler_;

  std::atomic<bool> stopping_ = false;
  std::thread reader_;
};

}  // namespace zelbus
