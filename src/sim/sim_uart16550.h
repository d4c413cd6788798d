#pragma once

#include <array>
#include <cstdint>

#include "driver/uart.h"
#include "sim/wire.h"

namespace zelbus::sim {

// A 16550 attached to the virtual boat's wire, at register level: 16-byte receive and
// transmit FIFOs, trigger levels, the character time-out, interrupt priorities, the divisor
// latch, OUT2 gating the interrupt line, and a cable that loops RTS to CTS and DTR to DSR.
//
// Interrupts that line events raise (a symbol heard, the transmitter emptied) call the
// handler at once, as the interrupt line would. Interrupts that a register write makes
// pending are delivered from the clock right after, so the handler never runs inside a
// register operation of its own caller. Each byte leaves with the line control in force when
// it was written, which the station's wait before each write guarantees on hardware.
class SimUart16550 final : public Uart, public WireNode {
 public:
  static constexpr int kFifoSize = 16;

  SimUart16550(VirtualClock& clock, Wire& wire);
  ~SimUart16550() override;

  // Register access by offset (0..7), with the divisor latch behind LCR bit 7.
  std::uint8_t readRegister(int offset);
  void writeRegister(int offset, std::uint8_t value);

  // Uart
  std::uint8_t readLineStatus() override;
  std::uint8_t readReceiveBuffer() override;
  void writeTransmitHolding(std::uint8_t value) override;
  std::uint8_t readInterruptIdentification() override;
  std::uint8_t readInterruptEnable() override { return ier_; }
  void writeInterruptEnable(std::uint8_t value) override;
  std::uint8_t readLineControl() override { return lcr_; }
  void writeLineControl(std::uint8_t value) override { lcr_ = value; }
  void writeFifoControl(std::uint8_t value) override;
  std::uint8_t readModemControl() override { return mcr_; }
  void writeModemControl(std::uint8_t value) override;
  std::uint8_t readModemStatus() override;
  std::uint16_t readDivisor() override { return divisor_; }
  void writeDivisor(std::uint16_t divisor) override { divisor_ = divisor ? divisor : 1; }
  void waitTransmitterEmpty() override {}

  // WireNode
  void onSymbol(const WireSymbol& symbol) override;
  void onTransmitComplete() override;

  // Puts a frame into the receiver as if it had come off the wire (benchmarks, fuzzing).
  void receive(const WireSymbol& symbol) { onSymbol(symbol); }

  std::uint32_t baud() const { return uart::kClockBaud / divisor_; }
  std::uint64_t overruns() const { return overruns_; }

 private:
  struct Received {
    std::uint8_t value;
    std::uint8_t errors;  // parity, framing, break bits of the line status register
  };

  int frameBits() const;
  int triggerLevel() const;
  int receiveCapacity() const { return fifoEnabled_ ? kFifoSize : 1; }
  std::uint8_t pendingInterrupt() const;
  void startTransmitter();
  void raiseIfPending();
  void raiseSoon();
  void armCharacterTimeout();

  VirtualClock& clock_;
  Wire& wire_;
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0x03;
  std::uint8_t mcr_ = 0;
  std::uint8_t scratch_ = 0;
  std::uint16_t divisor_ = 12;  // 9600 baud
  bool fifoEnabled_ = false;
  std::uint8_t fifoControl_ = 0;
  std::array<Received, kFifoSize> receiveFifo_{};
  int receiveHead_ = 0;
  int receiveCount_ = 0;
  bool overrun_ = false;
  bool characterTimeout_ = false;
  VirtualClock::EventId timeoutEvent_ = 0;
  std::array<WireSymbol, kFifoSize> transmitFifo_{};
  int transmitHead_ = 0;
  int transmitCount_ = 0;
  bool shifting_ = false;
  bool holdingEmptyInterrupt_ = false;
  VirtualClock::EventId raiseEvent_ = 0;
  std::uint64_t overruns_ = 0;
};

}  // namespace zelbus::sim
