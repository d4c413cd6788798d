#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace zelbus {

// Bits of the 16550 registers that the bus station uses.
namespace uart {
// Line status register.
inline constexpr std::uint8_t kDataReady = 0x01;
inline constexpr std::uint8_t kOverrunError = 0x02;
inline constexpr std::uint8_t kParityError = 0x04;
inline constexpr std::uint8_t kFramingError = 0x08;
inline constexpr std::uint8_t kBreakInterrupt = 0x10;
inline constexpr std::uint8_t kHoldingEmpty = 0x20;
inline constexpr std::uint8_t kTransmitterEmpty = 0x40;
// Line control register.
inline constexpr std::uint8_t kWordLengthMask = 0x03;
inline constexpr std::uint8_t kTwoStopBits = 0x04;
inline constexpr std::uint8_t kParityEnable = 0x08;
inline constexpr std::uint8_t kEvenParitySelect = 0x10;
inline constexpr std::uint8_t kStickParity = 0x20;
inline constexpr std::uint8_t kSetBreak = 0x40;
// Interrupt enable register.
inline constexpr std::uint8_t kReceivedDataInterrupt = 0x01;
inline constexpr std::uint8_t kHoldingEmptyInterrupt = 0x02;
inline constexpr std::uint8_t kLineStatusInterrupt = 0x04;
inline constexpr std::uint8_t kModemStatusInterrupt = 0x08;
// Interrupt identification register.
inline constexpr std::uint8_t kNoInterruptPending = 0x01;
inline constexpr std::uint8_t kInterruptIdMask = 0x0E;
inline constexpr std::uint8_t kModemStatusId = 0x00;
inline constexpr std::uint8_t kHoldingEmptyId = 0x02;
inline constexpr std::uint8_t kReceivedDataId = 0x04;
inline constexpr std::uint8_t kLineStatusId = 0x06;
inline constexpr std::uint8_t kCharacterTimeoutId = 0x0C;
inline constexpr std::uint8_t kFifosEnabled = 0xC0;
// FIFO control register.
inline constexpr std::uint8_t kFifoEnable = 0x01;
inline constexpr std::uint8_t kClearReceiveFifo = 0x02;
inline constexpr std::uint8_t kClearTransmitFifo = 0x04;
inline constexpr std::uint8_t kTriggerMask = 0xC0;
// Modem control register.
inline constexpr std::uint8_t kDtr = 0x01;
inline constexpr std::uint8_t kRts = 0x02;
inline constexpr std::uint8_t kOut2 = 0x08;  // gates the interrupt line on a PC
// Modem status register.
inline constexpr std::uint8_t kCts = 0x10;
inline constexpr std::uint8_t kDsr = 0x20;

inline constexpr std::uint32_t kClockBaud = 115200;  // baud rate of divisor 1
}  // namespace uart

// The UART operations that the bus station runs on: the registers of a 16550. A simulated
// 16550 on the virtual boat and a termios tty implement them. The back end calls the
// interrupt handler whenever an enabled interrupt becomes pending, never from inside a
// register operation the handler's owner is making.
class Uart {
 public:
  virtual ~Uart() = default;

  virtual std::uint8_t readLineStatus() = 0;
  virtual std::uint8_t readReceiveBuffer() = 0;
  virtual void writeTransmitHolding(std::uint8_t value) = 0;
  virtual std::uint8_t readInterruptIdentification() = 0;
  virtual std::uint8_t readInterruptEnable() = 0;
  virtual void writeInterruptEnable(std::uint8_t value) = 0;
  virtual std::uint8_t readLineControl() = 0;
  virtual void writeLineControl(std::uint8_t value) = 0;
  virtual void writeFifoControl(std::uint8_t value) = 0;
  virtual std::uint8_t readModemControl() = 0;
  virtual void writeModemControl(std::uint8_t value) = 0;
  virtual std::uint8_t readModemStatus() = 0;
  virtual std::uint16_t readDivisor() = 0;
  virtual void writeDivisor(std::uint16_t divisor) = 0;
  // Busy-waits until the transmitter has sent what it holds (at most one character time).
  // The byte written next then leaves with the line control in force at its writing.
  virtual void waitTransmitterEmpty() = 0;

  void setInterruptHandler(std::function<void()> handler) {
    interruptHandler_ = std::move(handler);
  }

 protected:
  void raiseInterrupt() {
    if (interruptHandler_) interruptHandler_();
  }

 private:
  std::function<void()> interruptHandler_;
};

}  // namespace zelbus
