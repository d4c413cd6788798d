/*
 * Emulates a 16550 UART's register file on top of a simulated wire and virtual clock. Register
 * reads and writes go through readRegister/writeRegister to the Uart methods, with LCR bit 7
 * switching offsets 0 and 1 to the divisor bytes. Written bytes queue in a transmit ring, and the
 * wire takes them one at a time, calling back onTransmitComplete so the next can start. Incoming
 * symbols land in a receive ring via onSymbol. Interrupt state comes from pendingInterrupt on
 * demand, and each change either raises it at once or defers it through raiseSoon.
 */
#include "sim/sim_uart16550.h"

#include "driver/nine_bit.h"

namespace zelbus::sim {

namespace {
constexpr std::uint8_t kDivisorLatchAccess = 0x80;
// Four frame times with the receive FIFO below its trigger level set the character time-out.
constexpr int kCharacterTimeoutFrames = 4;
}  // namespace

SimUart16550::SimUart16550(VirtualClock& clock, Wire& wire) : clock_(clock), wire_(wire) {
  wire_.attach(this);
}

// Both clock callbacks capture this, so they are cancelled before the object goes away.
SimUart16550::~SimUart16550() {
  wire_.detach(this);
  clock_.cancel(timeoutEvent_);
  clock_.cancel(raiseEvent_);
}

std::uint8_t SimUart16550::readRegister(int offset) {
  const bool latch = lcr_ & kDivisorLatchAccess;
  // Only the low three bits select a register, so offset 8 reaches the same register as offset 0.
  switch (offset & 7) {
    case 0: return latch ? divisor_ & 0xFF : readReceiveBuffer();
    case 1: return latch ? divisor_ >> 8 : ier_;
    case 2: return readInterruptIdentification();
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return readLineStatus();
    case 6: return readModemStatus();
    default: return scratch_;
  }
}

void SimUart16550::writeRegister(int offset, std::uint8_t value) {
  const bool latch = lcr_ & kDivisorLatchAccess;
  switch (offset & 7) {
    case 0:
      if (latch)
        writeDivisor(static_cast<std::uint16_t>((divisor_ & 0xFF00) | value));
      else
        writeTransmitHolding(value);
      return;
    case 1:
      if (latch)
        writeDivisor(static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8));
      else
        writeInterruptEnable(value);
      return;
    case 2: writeFifoControl(value); return;
    case 3: writeLineControl(value); return;
    case 4: writeModemControl(value); return;
    case 7: scratch_ = value; return;
    default: return;  // the status registers are read-only
  }
}

// Start bit, five plus the word-length field, optional parity, then stop bits; a field of 3 with
// no parity and one stop bit gives 1+5+3+0+1 = 10.
int SimUart16550::frameBits() const {
  return 1 + 5 + (lcr_ & uart::kWordLengthMask) + ((lcr_ & uart::kParityEnable) ? 1 : 0) +
         ((lcr_ & uart::kTwoStopBits) ? 2 : 1);
}

int SimUart16550::triggerLevel() const {
  static constexpr int kLevels[] = {1, 4, 8, 14};
  // The top two FCR bits index the level, so an FCR of 0xC1 gives 14; with FIFOs off every byte
  // triggers.
  return fifoEnabled_ ? kLevels[fifoControl_ >> 6] : 1;
}

std::uint8_t SimUart16550::pendingInterrupt() const {
  // Priority order: line errors or overrun, then received data or time-out, then holding empty.
  // Only the error bits of the byte at the head of the FIFO count.
  const bool receiveError = receiveCount_ > 0 && receiveFifo_[receiveHead_].errors != 0;
  if ((ier_ & uart::kLineStatusInterrupt) && (overrun_ || receiveError)) return uart::kLineStatusId;
  if (ier_ & uart::kReceivedDataInterrupt) {
    if (receiveCount_ >= triggerLevel()) return uart::kReceivedDataId;
    if (characterTimeout_) return uart::kCharacterTimeoutId;
  }
  if ((ier_ & uart::kHoldingEmptyInterrupt) && holdingEmptyInterrupt_) return uart::kHoldingEmptyId;
  return uart::kNoInterruptPending;
}

void SimUart16550::raiseIfPending() {
  // OUT2 in MCR gates the interrupt line: with it clear nothing is raised even if an interrupt is
  // pending.
  if ((mcr_ & uart::kOut2) && pendingInterrupt() != uart::kNoInterruptPending) raiseInterrupt();
}

void SimUart16550::raiseSoon() {
  // At most one deferred raise is queued at a time; extra requests fold into it.
  if (clock_.pending(raiseEvent_)) return;
  raiseEvent_ = clock_.scheduleAfter(0, [this] { raiseIfPending(); });
}

std::uint8_t SimUart16550::readLineStatus() {
  std::uint8_t lsr = 0;
  if (receiveCount_ > 0) lsr |= uart::kDataReady | receiveFifo_[receiveHead_].errors;
  if (overrun_) lsr |= uart::kOverrunError;
  // Overrun clears on this read, while a byte's error bits stay until that byte is read.
  overrun_ = false;
  if (transmitCount_ == 0) lsr |= uart::kHoldingEmpty;
  if (transmitCount_ == 0 && !shifting_) lsr |= uart::kTransmitterEmpty;
  return lsr;
}

std::uint8_t SimUart16550::readReceiveBuffer() {
  characterTimeout_ = false;
  // An empty FIFO reads as 0 but still clears the time-out.
  if (receiveCount_ == 0) return 0;
  const std::uint8_t value = receiveFifo_[receiveHead_].value;
  receiveHead_ = (receiveHead_ + 1) % kFifoSize;
  --receiveCount_;
  // Bytes left below the trigger level get a fresh time-out, so they still raise an interrupt.
  if (receiveCount_ > 0 && receiveCount_ < triggerLevel()) armCharacterTimeout();
  return value;
}

std::uint8_t SimUart16550::readInterruptIdentification() {
  const std::uint8_t id = pendingInterrupt();
  // Reading the identification acknowledges a transmitter-empty interrupt.
  if (id == uart::kHoldingEmptyId) holdingEmptyInterrupt_ = false;
  return id | (fifoEnabled_ ? uart::kFifosEnabled : 0);
}

void SimUart16550::writeTransmitHolding(std::uint8_t value) {
  holdingEmptyInterrupt_ = false;
  const int capacity = fifoEnabled_ ? kFifoSize : 1;
  if (transmitCount_ >= capacity) return;  // a full holding register loses the byte
  WireSymbol symbol;
  symbol.value = value;
  symbol.baud = baud();
  symbol.bits = frameBits();
  if (lcr_ & uart::kParityEnable) {
    const bool even = lcr_ & uart::kEvenParitySelect;
    // Stick parity sends the inverse of the even-select bit, whatever the data.
    symbol.parityBit = (lcr_ & uart::kStickParity) ? !even : nine_bit::parityBit(value, even);
  } else {
    symbol.parityBit = true;  // the stop bit sits where a parity bit would
  }
  transmitFifo_[(transmitHead_ + transmitCount_) % kFifoSize] = symbol;
  ++transmitCount_;
  // An idle transmitter takes the byte at once, so holding empty may already be true and an
  // interrupt is scheduled.
  if (!shifting_) {
    startTransmitter();
    raiseSoon();
  }
}

void SimUart16550::startTransmitter() {
  if (transmitCount_ == 0) return;
  const WireSymbol symbol = transmitFifo_[transmitHead_];
  transmitHead_ = (transmitHead_ + 1) % kFifoSize;
  --transmitCount_;
  shifting_ = true;
  // The holding-empty interrupt arms only when the last queued byte moves into the shifter.
  if (transmitCount_ == 0) holdingEmptyInterrupt_ = true;
  wire_.transmit(this, symbol);
}

void SimUart16550::onTransmitComplete() {
  shifting_ = false;
  startTransmitter();
  raiseIfPending();
}

void SimUart16550::writeInterruptEnable(std::uint8_t value) {
  // Only turning the enable bit on, not keeping it on, can set the interrupt.
  const bool holdingEnabled =
      !(ier_ & uart::kHoldingEmptyInterrupt) && (value & uart::kHoldingEmptyInterrupt);
  ier_ = value & 0x0F;
  // Enabling the transmitter interrupt with an empty holding register interrupts at once.
  if (holdingEnabled && transmitCount_ == 0) holdingEmptyInterrupt_ = true;
  raiseSoon();
}

void SimUart16550::writeFifoControl(std::uint8_t value) {
  fifoEnabled_ = value & uart::kFifoEnable;
  fifoControl_ = value;
  if (value & uart::kClearReceiveFifo) {
    receiveHead_ = receiveCount_ = 0;
    characterTimeout_ = false;
  }
  // Clearing the transmit FIFO leaves the byte already in the shifter on the wire.
  if (value & uart::kClearTransmitFifo) transmitHead_ = transmitCount_ = 0;
  raiseSoon();
}

void SimUart16550::writeModemControl(std::uint8_t value) {
  mcr_ = value;
  raiseSoon();
}

std::uint8_t SimUart16550::readModemStatus() {
  std::uint8_t msr = 0;
  if (mcr_ & uart::kRts) msr |= uart::kCts;
  if (mcr_ & uart::kDtr) msr |= uart::kDsr;
  return msr;
}

void SimUart16550::onSymbol(const WireSymbol& symbol) {
  std::uint8_t errors = 0;
  // A symbol sent at another baud rate or frame length counts as a framing error, and parity is
  // checked only when the frame matches.
  if (symbol.baud != baud() || symbol.bits != frameBits()) {
    errors |= uart::kFramingError;
  } else if (lcr_ & uart::kParityEnable) {
    const bool even = lcr_ & uart::kEvenParitySelect;
    const bool expected =
        (lcr_ & uart::kStickParity) ? !even : nine_bit::parityBit(symbol.value, even);
    if (symbol.parityBit != expected) errors |= uart::kParityError;
  }
  // On overrun the new symbol is dropped and the FIFO keeps its contents.
  if (receiveCount_ >= receiveCapacity()) {
    overrun_ = true;
    ++overruns_;
  } else {
    receiveFifo_[(receiveHead_ + receiveCount_) % kFifoSize] = {symbol.value, errors};
    ++receiveCount_;
    characterTimeout_ = false;
    if (receiveCount_ < triggerLevel()) armCharacterTimeout();
  }
  raiseIfPending();
}

void SimUart16550::armCharacterTimeout() {
  clock_.cancel(timeoutEvent_);
  timeoutEvent_ =
      clock_.scheduleAfter(kCharacterTimeoutFrames * Wire::frameNs(baud(), frameBits()), [this] {
        // When the timer fires after the FIFO has been emptied, the flag stays clear.
        characterTimeout_ = receiveCount_ > 0;
        raiseIfPending();
      });
}

}  // namespace zelbus::sim
