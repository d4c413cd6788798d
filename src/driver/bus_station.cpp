/*
 * Drives a UART either as a plain byte port or, after the bus-mode escape, as a station on a
 * nine-bit bus. The program's calls (open, setState, write, read, escapeFunction and the rest) and
 * the interrupt handler share every field under mutex_. The handler loops over pending interrupt
 * sources. In bus mode each received byte becomes a BusWord that first feeds the request machine
 * and the talker machine, which reply through sendWord and report outcomes in the ControlBlock's
 * xonChar, xoffChar, xonLim and eofChar; the word is then queued as a value and kind pair. The
 * transmit queue holds value and code pairs: each one either sends a bus byte or sets up the
 * BusArea slots and timings.
 */
#include "driver/bus_station.h"

#include <algorithm>
#include <utility>

#include "bus/request_stream.h"
#include "driver/nine_bit.h"

namespace zelbus {

namespace {

// Put in xoffChar when an identity or network-command request completes.
constexpr std::uint8_t kIdentityAcknowledge = 1;
// An offered address equal to this ends the acquisition as a finished request.
constexpr std::uint8_t kForbiddenOfferedAddress = 17;

std::uint8_t lineControlFor(const ControlBlock& block) {
  // The word length goes in the low bits as byteSize − 5, so 8 bits give 3. For example, 7 bits
  // with even parity and one stop bit give 2 | kParityEnable | kEvenParitySelect. Any parity value
  // not listed leaves the parity bits clear.
  std::uint8_t lcr = static_cast<std::uint8_t>(block.byteSize - 5);
  if (block.stopBits != ControlBlock::kOneStopBit) lcr |= uart::kTwoStopBits;
  switch (block.parity) {
    case ControlBlock::kOddParity: lcr |= uart::kParityEnable; break;
    case ControlBlock::kEvenParity: lcr |= uart::kParityEnable | uart::kEvenParitySelect; break;
    case ControlBlock::kMarkParity: lcr |= uart::kParityEnable | uart::kStickParity; break;
    case ControlBlock::kSpaceParity:
      lcr |= uart::kParityEnable | uart::kStickParity | uart::kEvenParitySelect;
      break;
    default: break;
  }
  return lcr;
}

}  // namespace

// --- byte queue ---

void BusStation::ByteQueue::resize(std::size_t capacity) {
  // Keeps at least 2 entries, so the modulo in push and pop never divides by zero.
  buffer_.assign(std::max<std::size_t>(capacity, 2), 0);
  clear();
}

void BusStation::ByteQueue::push(std::uint8_t byte) {
  // push does not check room: write and receiveByte check room() first. With head 3, size 2 and
  // capacity 4, the byte lands at index 1.
  buffer_[(head_ + size_) % buffer_.size()] = byte;
  ++size_;
}

std::uint8_t BusStation::ByteQueue::pop() {
  // Callers pop only within the size they have checked: read takes the minimum, and
  // serviceTransmitter tests size first.
  const std::uint8_t byte = buffer_[head_];
  head_ = (head_ + 1) % buffer_.size();
  --size_;
  return byte;
}

// --- the program's side ---

BusStation::BusStation(Uart& uart, Clock& clock) : uart_(uart), clock_(clock) {
  receiveQueue_.resize(kDefaultQueueSize);
  transmitQueue_.resize(kDefaultQueueSize);
  // The handler is removed again in the destructor, so no interrupt reaches a destroyed station.
  uart_.setInterruptHandler([this] { onInterrupt(); });
}

BusStation::~BusStation() {
  uart_.setInterruptHandler(nullptr);
}

void BusStation::open() {
  std::lock_guard lock(mutex_);
  receiveQueue_.clear();
  transmitQueue_.clear();
  errors_ = 0;
  paused_ = false;
  block_ = ControlBlock{};
  const std::uint16_t divisor = uart_.readDivisor();
  // The rate comes from the divisor already in the UART, and a divisor of 0 counts as 1.
  block_.baudRate = uart::kClockBaud / (divisor ? divisor : 1);
  block_.byteSize = 8;
  // Clearing the area drops bus mode, every armed slot and the held address. lineSet_ false makes
  // the next setState reprogram the line even when its values match.
  area_ = BusArea{};
  lineSet_ = false;
  uart_.writeModemControl(uart_.readModemControl() | uart::kOut2);
  open_ = true;
  // Interrupts are enabled last, once open_ is set, because enableInterrupts does nothing while
  // the port is closed.
  enableInterrupts();
}

void BusStation::close() {
  std::lock_guard lock(mutex_);
  // Interrupts are disabled before the queues are cleared. open_ false then makes onInterrupt
  // return at once.
  uart_.writeInterruptEnable(0);
  uart_.writeModemControl(uart_.readModemControl() & ~uart::kOut2);
  receiveQueue_.clear();
  transmitQueue_.clear();
  open_ = false;
}

bool BusStation::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int BusStation::setState(const ControlBlock& block) {
  // Invalid settings are refused before the lock is taken, and the line is left untouched.
  if (block.baudRate <= 1) return port_result::kBaudRate;
  if (block.byteSize < 5 || block.byteSize > 8) return port_result::kByteSize;
  if (block.parity > ControlBlock::kSpaceParity || block.stopBits > ControlBlock::kTwoStopBits)
    return port_result::kLineSettings;
  {
    std::lock_guard lock(mutex_);
    // Requiring lineSet_ makes the first setState after open always program the line.
    const bool sameLine = open_ && block.baudRate == block_.baudRate &&
                          block.byteSize == block_.byteSize && block.parity == block_.parity &&
                          block.stopBits == block_.stopBits && lineSet_;
    if (sameLine) {
      // Only the status fields change: the line needs no reprogramming.
      block_ = block;
      return port_result::kDone;
    }
    lineSet_ = true;
    uart_.writeInterruptEnable(0);
    // Divides kClockBaud by the rate and keeps the result in 1..FFFFh: a rate above kClockBaud
    // would give 0 and is raised to 1.
    const auto divisor = static_cast<std::uint16_t>(
        std::clamp<std::uint32_t>(uart::kClockBaud / block.baudRate, 1, 0xFFFF));
    uart_.writeDivisor(divisor);
    uart_.writeLineControl(lineControlFor(block));
    // Below 4800 baud the FIFO only delays the replies.
    if (block.baudRate < 4800)
      uart_.writeFifoControl(0);
    else
      uart_.writeFifoControl(area_.busMode ? kBusModeFifo : uart::kFifoEnable | 0x80);
    block_ = block;
  }
  // The line settles without the lock: the bus keeps being served meanwhile.
  clock_.sleepMs(kSettleMs);
  std::lock_guard lock(mutex_);
  // Re-enabling checks open_ and paused_ again, because a close or a pause may have come during
  // the sleep.
  enableInterrupts();
  return port_result::kDone;
}

ControlBlock BusStation::state() const {
  std::lock_guard lock(mutex_);
  return block_;
}

void BusStation::setQueueSizes(std::size_t receive, std::size_t transmit) {
  std::lock_guard lock(mutex_);
  receiveQueue_.resize(receive);
  transmitQueue_.resize(transmit);
}

bool BusStation::write(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // All or nothing: if the bytes do not fit, none is queued and the call returns false. In bus
  // mode the bytes are value and code pairs.
  if (bytes.size() > transmitQueue_.room()) return false;
  for (auto byte : bytes) transmitQueue_.push(byte);
  // The holding-empty interrupt makes serviceTransmitter drain the queue. While paused or closed
  // the bytes only wait.
  if (open_ && !paused_)
    uart_.writeInterruptEnable(uart_.readInterruptEnable() | uart::kHoldingEmptyInterrupt);
  return true;
}

std::size_t BusStation::read(std::span<std::uint8_t> out) {
  std::lock_guard lock(mutex_);
  // In bus mode each received word takes two entries, its value then its kind.
  const std::size_t count = std::min(out.size(), receiveQueue_.size());
  for (std::size_t i = 0; i < count; ++i) out[i] = receiveQueue_.pop();
  return count;
}

void BusStation::purge() {
  std::lock_guard lock(mutex_);
  receiveQueue_.clear();
  transmitQueue_.clear();
}

std::size_t BusStation::receivedCount() const {
  std::lock_guard lock(mutex_);
  return receiveQueue_.size();
}

std::size_t BusStation::transmitPending() const {
  std::lock_guard lock(mutex_);
  return transmitQueue_.size();
}

std::uint32_t BusStation::takeErrors() {
  std::lock_guard lock(mutex_);
  // Error bits collect across bytes until this call returns them and clears them.
  return std::exchange(errors_, 0);
}

std::uint8_t BusStation::modemStatus() {
  std::lock_guard lock(mutex_);
  // The low four status bits are masked out.
  return uart_.readModemStatus() & 0xF0;
}

void BusStation::setBusCapable(bool capable) {
  std::lock_guard lock(mutex_);
  busCapable_ = capable;
}

void BusStation::setReceiveNotify(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  receiveNotify_ = std::move(notify);
}

BusArea BusStation::busArea() const {
  std::lock_guard lock(mutex_);
  return area_;
}

bool BusStation::addressHeld() const {
  // The address stays held until the program clears both the acquisition mark (217) and
  // EofChar, or reopens the port.
  return area_.addressAssigned || block_.eofChar != 0;
}

std::uint8_t BusStation::normalInterrupts() const {
  // The holding-empty interrupt is included only when at least 2 bytes wait. For a single plain
  // byte, write enables it itself.
  return uart::kReceivedDataInterrupt | uart::kLineStatusInterrupt | uart::kModemStatusInterrupt |
         (transmitQueue_.size() >= 2 ? uart::kHoldingEmptyInterrupt : 0);
}

void BusStation::enableInterrupts() {
  if (open_ && !paused_) uart_.writeInterruptEnable(normalInterrupts());
}

void BusStation::startBusMode() {
  // Interrupts stay off while the FIFO is reprogrammed. The warm-up starts now, with the default
  // time.
  uart_.writeInterruptEnable(0);
  area_.busModeStart = nowMs();
  area_.busMode = true;
  area_.warmedUp = false;
  area_.warmUpTime = kDefaultWarmUpMs;
  uart_.writeFifoControl(kBusModeFifo);
  if (!fifoChecked_) {
    fifoChecked_ = true;
    // The FIFO is tested only once per station, by the FIFO bits of the interrupt identification.
    // A UART without one gets the FIFO turned off.
    fifoPresent_ =
        (uart_.readInterruptIdentification() & uart::kFifosEnabled) == uart::kFifosEnabled;
    if (!fifoPresent_) uart_.writeFifoControl(0);
  }
  paused_ = false;
  enableInterrupts();
  // Reading the line status and the receive buffer discards anything left over from before bus
  // mode.
  uart_.readLineStatus();
  uart_.readReceiveBuffer();
}

int BusStation::escapeFunction(int code) {
  std::lock_guard lock(mutex_);
  const auto flag = [](bool yes) { return yes ? port_result::kDone : port_result::kFailed; };
  switch (code) {
    case escape::kSetRts:
    case escape::kClearRts:
    case escape::kSetDtr:
    case escape::kClearDtr: {
      // Relies on the escape codes' order: codes up to kClearRts are the RTS ones.
      const std::uint8_t line = code <= escape::kClearRts ? uart::kRts : uart::kDtr;
      const bool raise = code == escape::kSetRts || code == escape::kSetDtr;
      const std::uint8_t mcr = uart_.readModemControl();
      uart_.writeModemControl(raise ? mcr | line : mcr & ~line);
      return port_result::kDone;
    }
    case escape::kSetBreak:
    case escape::kClearBreak: {
      const std::uint8_t lcr = uart_.readLineControl();
      uart_.writeLineControl(code == escape::kSetBreak ? lcr | uart::kSetBreak
                                                       : lcr & ~uart::kSetBreak);
      return port_result::kDone;
    }
    case escape::kStartBusMode:
      if (!busCapable_) return port_result::kFailed;
      startBusMode();
      return port_result::kDone;
    case escape::kPause:
      paused_ = true;
      uart_.writeInterruptEnable(0);
      return port_result::kDone;
    case escape::kResume:
      // Resuming starts both machines over, so an exchange cut by the pause is not continued.
      area_.requestStep = 0;
      area_.talkerStep = 0;
      paused_ = false;
      enableInterrupts();
      return port_result::kDone;
    case escape::kRequestOutstanding: return flag(area_.requestOutstanding);
    // Unsigned subtraction survives the millisecond counter wrapping: now 5 and last FFFFFFFEh
    // give 7.
    case escape::kSilence: return flag(nowMs() - area_.lastCommandTime >= area_.silenceTimeout);
    case escape::kMarkRequestOutstanding:
      area_.requestOutstanding = true;
      return port_result::kDone;
    case escape::kWarmedUp:
      // Warm-up counts only in bus mode; outside it the answer is always kFailed.
      return flag(area_.busMode && nowMs() - area_.busModeStart >= area_.warmUpTime);
    case escape::kAddressAssigned: return flag(area_.addressAssigned);
    case escape::kClearAddressAssigned: area_.addressAssigned = false; return port_result::kDone;
    default:
      // The other standard line escapes have nothing to do on this port.
      if (code >= 0 && code <= 13) return port_result::kDone;
      return port_result::kUnknownEscape;
  }
}

// --- the UART's side ---

void BusStation::onInterrupt() {
  // The callback is copied under the lock and called after the lock is released, so it can call
  // into the station, whose methods take mutex_.
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    for (;;) {
      const std::uint8_t iir = uart_.readInterruptIdentification();
      // Serves sources until the UART reports none pending. The default branch reads the modem
      // status to clear that source.
      if (iir & uart::kNoInterruptPending) break;
      switch (iir & uart::kInterruptIdMask) {
        case uart::kReceivedDataId:
        case uart::kCharacterTimeoutId: serviceReceivedData(); break;
        case uart::kLineStatusId: serviceLineStatus(); break;
        case uart::kHoldingEmptyId: serviceTransmitter(); break;
        default: uart_.readModemStatus(); break;
      }
    }
    // Notifies only when something was queued since the last call. The flag is cleared either way.
    if (queuedSinceNotify_ && receiveNotify_) notify = receiveNotify_;
    queuedSinceNotify_ = false;
  }
  if (notify) notify();
}

void BusStation::serviceLineStatus() {
  const std::uint8_t lsr = uart_.readLineStatus();
  // A byte found here is taken with this status, then the rest are drained. An overrun with no
  // data is only recorded.
  if (lsr & uart::kDataReady) {
    receiveByte(uart_.readReceiveBuffer(), lsr);
    serviceReceivedData();
  } else if (lsr & uart::kOverrunError) {
    errors_ |= line_error::kOverrun;
  }
}

void BusStation::serviceReceivedData() {
  for (;;) {
    const std::uint8_t lsr = uart_.readLineStatus();
    if (!(lsr & uart::kDataReady)) break;
    receiveByte(uart_.readReceiveBuffer(), lsr);
  }
}

void BusStation::receiveByte(std::uint8_t value, std::uint8_t lsr) {
  const std::uint32_t now = nowMs();
  lastReceiveTime_ = now;
  if (lsr & uart::kOverrunError) errors_ |= line_error::kOverrun;
  if (lsr & uart::kFramingError) errors_ |= line_error::kFraming;

  // As a plain port all four error kinds are kept. A byte that finds the queue full is dropped and
  // flagged.
  if (!area_.busMode) {
    if (lsr & uart::kParityError) errors_ |= line_error::kParity;
    if (lsr & uart::kBreakInterrupt) errors_ |= line_error::kBreak;
    if (receiveQueue_.room() < 1) {
      errors_ |= line_error::kQueueOverflow;
      return;
    }
    receiveQueue_.push(value);
    queuedSinceNotify_ = true;
    return;
  }

  // Bytes before the warm-up ends, and breaks, reach neither the machines nor the queue.
  area_.warmedUp = now - area_.busModeStart >= area_.warmUpTime;
  if (!area_.warmedUp || (lsr & uart::kBreakInterrupt)) return;

  // In bus mode a parity error is not an error: together with the parity selected, it gives the
  // ninth bit.
  const bool evenSelected = uart_.readLineControl() & uart::kEvenParitySelect;
  const BusWord word = BusWord::symbol(
      value, nine_bit::receivedNinthBit(value, evenSelected, lsr & uart::kParityError));
  // Both machines see every word, even one that the queue then drops for lack of room.
  runRequestMachine(word);
  runTalkerMachine(word);
  // A word needs two entries, so one free entry is not enough.
  if (receiveQueue_.room() < 2) {
    errors_ |= line_error::kQueueOverflow;
    return;
  }
  receiveQueue_.push(word.value());
  receiveQueue_.push(word.kind());
  queuedSinceNotify_ = true;
}

void BusStation::sendWord(std::uint8_t value, bool ninthBit) {
  // Waits for the transmitter to empty first, because changing the parity select would alter a
  // byte still being shifted out.
  uart_.waitTransmitterEmpty();
  const std::uint8_t lcr = uart_.readLineControl();
  const bool even = nine_bit::evenParityFor(value, ninthBit);
  // Flips even-parity select only when needed, so the parity bit sent is the ninth bit as
  // evenParityFor decides.
  if (static_cast<bool>(lcr & uart::kEvenParitySelect) != even)
    uart_.writeLineControl(lcr ^ uart::kEvenParitySelect);
  uart_.writeTransmitHolding(value);
}

void BusStation::finishRequest() {
  area_.requestOutstanding = false;
  // Disarming the slot and going back to step 0 ends the request. The program reads the outcome
  // from the ControlBlock fields.
  area_.slots[area_.requestSlot][0] = 0;
  area_.requestStep = 0;
}

// The request machine: sends the request of an armed slot when the master polls its address,
// byte after byte, each after the echo of the one before, and collects the reply into the
// status fields. "finish" and "abort" are the same end: the program reads the outcome.
void BusStation::runRequestMachine(BusWord word) {
  auto& a = area_;
  // slot is the slot chosen when the word arrives. Step 0 may change requestSlot, but it returns
  // at once, so later steps use the new slot from the next word on.
  const auto& slot = a.slots[a.requestSlot];
  const std::uint8_t v = word.value();
  const bool data = word.isData();
  const bool cmd = word.isCommand();

  switch (a.requestStep) {
    case 0:
      if (!cmd) return;
      // A poll of address 0 with slot 0 armed starts address acquisition with the reply 0x00.
      if (v == 0 && a.armed(0)) {
        a.requestSlot = 0;
        sendWord(0x00, false);
        a.requestStep = 5;
      } else if (address::isDisplay(v) && a.armed(v)) {
        a.requestSlot = v;
        block_.xonChar = 0;
        block_.xoffChar = 0;
        sendWord(a.slots[v][1], true);
        a.requestStep = 1;
      } else if (addressHeld() && v == a.address && a.enumerationPending) {
        a.enumerationPending = false;
        sendWord(0x00, false);
        a.requestStep = 18;
      } else if (v == command::kEnumerationStart) {
        if (addressHeld()) a.enumerationPending = true;
      }
      return;
    case 1:
      // Each later step expects the echo of the byte just sent. Any other word ends the request.
      if (!cmd || v != slot[1]) return finishRequest();
      sendWord(slot[2], false);
      a.requestStep = 2;
      return;
    case 2:
      if (!data || v != slot[2]) return finishRequest();
      // The slot's command decides what follows: sub-channel write sends bytes 3, 4 and 5;
      // sub-channel read sends byte 3 and then takes two bytes; identity takes three bytes;
      // network command sends bytes 3 and 4 and then a checksum.
      switch (slot[1]) {
        case command::kSubChannelWrite:
          sendWord(slot[3], false);
          a.requestStep = 3;
          return;
        case command::kSubChannelRead:
          sendWord(slot[3], false);
          a.requestStep = 15;
          return;
        case command::kIdentity: a.requestStep = 19; return;
        case command::kNetworkCommand:
          a.commandSum = slot[2];
          sendWord(slot[3], false);
          a.requestStep = 24;
          return;
        default: return finishRequest();
      }
    case 3:
      if (!data || v != slot[3]) return finishRequest();
      sendWord(slot[4], false);
      a.requestStep = 4;
      return;
    case 4:
      if (!data || v != slot[4]) return finishRequest();
      sendWord(slot[5], false);
      // xoffChar receives slot[2] to report the write. The request ends without waiting for the
      // echo of slot[5].
      block_.xoffChar = slot[2];
      return finishRequest();
    // Address acquisition: the station answers the poll of address 0 with 0x00 0xFF, the
    // master offers an address with F4 00 00 h h, the station echoes h and takes it.
    case 5:
      if (data && v == 0x00) {
        sendWord(0xFF, false);
        a.requestStep = 6;
      } else {
        a.requestStep = 0;
      }
      return;
    case 6: a.requestStep = data && v == 0xFF ? 7 : 0; return;
    case 7: a.requestStep = data && v == command::kSubChannelWrite ? 8 : 0; return;
    case 8: a.requestStep = data && v == 0x00 ? 9 : 0; return;
    case 9: a.requestStep = data && v == 0x00 ? 10 : 0; return;
    case 10:
      if (!data || v == kForbiddenOfferedAddress) return finishRequest();
      // A station that already holds an address keeps it, whatever is offered.
      if (!addressHeld()) a.address = v;
      // Acquisition goes on only when the offered value is a display address.
      a.requestStep = address::isDisplay(v) ? 11 : 0;
      return;
    case 11:
      // The master's repeated byte is echoed back. The address is then held, slot 0 is disarmed,
      // and eofChar reports the address.
      if (data && (v == a.address || addressHeld())) {
        sendWord(v, false);
        a.addressAssigned = true;
        a.slots[0][0] = 0;
        a.enumerationPending = false;
        block_.eofChar = a.address;
        return finishRequest();
      }
      a.requestStep = 0;
      return;
    case 15:
      if (!data || v != slot[3]) return finishRequest();
      a.requestStep = 16;
      return;
    case 16:
      if (!data) return finishRequest();
      // The reply comes high byte first: 12h then 34h give xonLim 1234h.
      block_.xonLim = static_cast<std::uint16_t>(v << 8 | (block_.xonLim & 0xFF));
      a.requestStep = 17;
      return;
    case 17:
      if (!data) return finishRequest();
      block_.xonLim = static_cast<std::uint16_t>((block_.xonLim & 0xFF00) | v);
      // xonChar receives slot[2] to report the completed read.
      block_.xonChar = slot[2];
      return finishRequest();
    case 18:
      if (!data || v != 0x00) return finishRequest();
      sendWord(0x00, false);
      return finishRequest();
    case 19:
      if (!data) return finishRequest();
      block_.xonChar = v;
      a.requestStep = 20;
      return;
    case 20:
      if (!data) return finishRequest();
      block_.xonLim = static_cast<std::uint16_t>(v << 8 | (block_.xonLim & 0xFF));
      a.requestStep = 21;
      return;
    case 21:
      if (!data) return finishRequest();
      block_.xonLim = static_cast<std::uint16_t>((block_.xonLim & 0xFF00) | v);
      block_.xoffChar = kIdentityAcknowledge;
      return finishRequest();
    case 24:
      if (!data || v != slot[3]) return finishRequest();
      // The sum wraps at 8 bits: bytes 10h, 20h and F0h give 20h.
      a.commandSum += v;
      sendWord(slot[4], false);
      a.requestStep = 25;
      return;
    case 25:
      if (!data || v != slot[4]) return finishRequest();
      a.commandSum += v;
      sendWord(a.commandSum, false);
      a.requestStep = 26;
      return;
    case 26:
      // The master's echo of the checksum must match before the command counts as acknowledged.
      if (!data || v != a.commandSum) return finishRequest();
      block_.xoffChar = kIdentityAcknowledge;
      return finishRequest();
    default: a.requestStep = 0; return;
  }
}

// The talker machine: answers the polls and sub-channel reads of the channels the program
// talks for, and keeps their sub-channels when another station writes them.
void BusStation::runTalkerMachine(BusWord word) {
  auto& a = area_;
  const std::uint8_t v = word.value();

  if (a.talkerStep == 0) {
    if (!word.isCommand()) return;
    // Every command restarts the silence time that kSilence measures.
    a.lastCommandTime = nowMs();
    // A poll of an armed talker channel is answered with the slot's data word, byte 1 now and byte
    // 2 on the next word.
    if (address::isChannel(v) && a.armed(v)) {
      a.talkerChannel = v;
      sendWord(a.slots[v][1], false);
      a.talkerStep = 1;
    } else if (v == command::kSubChannelRead) {
      a.talkerStep = 2;
    } else if (v == command::kSubChannelWrite) {
      a.talkerStep = 5;
    }
    return;
  }
  if (word.isCommand()) {
    // A command in the middle of an exchange abandons it. That command is not examined as the
    // start of a new exchange.
    a.talkerStep = 0;
    return;
  }

  // Only talker slots hold sub-channels: slot 0 and the display slots hold requests.
  const auto talkerSlotArmed = [&](std::uint8_t channel) {
    return address::isChannel(channel) && a.armed(channel);
  };
  const auto subChannelByte = [&](int index, int half) -> std::uint8_t& {
    // Sub-channel index i has its high byte at 3 + 2i and its low byte at 4 + 2i: index 21 uses
    // bytes 45 and 46 of the 48.
    return a.slots[a.observedChannel][3 + 2 * index + half];
  };

  switch (a.talkerStep) {
    case 1:
      sendWord(a.slots[a.talkerChannel][2], false);
      a.talkerStep = 0;
      return;
    case 2:
    case 5:
      if (talkerSlotArmed(v)) {
        a.observedChannel = v;
        a.talkerStep = a.talkerStep == 2 ? 3 : 6;
      } else {
        a.talkerStep = 0;
      }
      return;
    case 3: {
      a.observedCode = v;
      const int index = talkerSubChannelIndex(v);
      // A code outside 0..21 ends the exchange unanswered.
      if (index < 0) {
        a.talkerStep = 0;
        return;
      }
      sendWord(subChannelByte(index, 0), false);
      a.talkerStep = 4;
      return;
    }
    case 4:
      // observedCode was checked in step 3, so its index is valid here.
      sendWord(subChannelByte(talkerSubChannelIndex(a.observedCode), 1), false);
      a.talkerStep = 0;
      return;
    case 6:
      a.observedCode = v;
      a.talkerStep = talkerSubChannelIndex(v) >= 0 ? 7 : 0;
      return;
    case 7:
      // A write by another station is stored in the slot, so later reads answer the new value.
      subChannelByte(talkerSubChannelIndex(a.observedCode), 0) = v;
      a.talkerStep = 8;
      return;
    case 8:
      subChannelByte(talkerSubChannelIndex(a.observedCode), 1) = v;
      a.talkerStep = 0;
      return;
    default: a.talkerStep = 0; return;
  }
}

// --- transmission ---

void BusStation::storeParameterByte(std::uint32_t& parameter, std::uint8_t value) {
  // Holds up to four bytes, low byte first. byteCount is the same counter that kAppendToSlot uses,
  // and only kSelectSlot resets it.
  if (area_.byteCount >= 4) return;
  const int shift = 8 * area_.byteCount++;
  // Only the byte at this position is replaced: bytes 10h then 27h after a select set the low 16
  // bits to 2710h.
  parameter = (parameter & ~(0xFFu << shift)) | static_cast<std::uint32_t>(value) << shift;
}

void BusStation::executePair(std::uint8_t value, std::uint8_t code) {
  auto& a = area_;
  switch (static_cast<RequestCode>(code)) {
    case RequestCode::kAppendToSlot:
      // Bytes past kSlotContents are dropped, so the slot's last byte is byte 47.
      if (a.byteCount < BusArea::kSlotContents) a.slots[a.selectedSlot][1 + a.byteCount++] = value;
      return;
    // Any non-zero value arms the slot.
    case RequestCode::kArmSlot: a.slots[a.selectedSlot][0] = value; return;
    case RequestCode::kSelectSlot:
      a.selectedSlot = value;
      a.byteCount = 0;
      return;
    case RequestCode::kSilenceTimeoutByte: storeParameterByte(a.silenceTimeout, value); return;
    case RequestCode::kWarmUpTimeByte: storeParameterByte(a.warmUpTime, value); return;
    default: return;
  }
}

void BusStation::serviceTransmitter() {
  if (!area_.busMode) {
    // A plain serial port: one byte per interrupt, with the line settings in force.
    if (transmitQueue_.size() > 0) {
      // Returns after one byte and leaves the interrupt on for the next. An empty queue falls
      // through and disables it.
      uart_.writeTransmitHolding(transmitQueue_.pop());
      return;
    }
  } else {
    // Setup pairs run one after another until a send pair. A single leftover byte waits for its
    // code.
    while (transmitQueue_.size() >= 2) {
      const std::uint8_t value = transmitQueue_.pop();
      const std::uint8_t code = transmitQueue_.pop();
      if (code == static_cast<std::uint8_t>(RequestCode::kSendData) ||
          code == static_cast<std::uint8_t>(RequestCode::kSendCommand)) {
        // One bus byte per interrupt: the next pair waits for the transmitter to empty.
        sendWord(value, code == static_cast<std::uint8_t>(RequestCode::kSendCommand));
        uart_.waitTransmitterEmpty();
        return;
      }
      executePair(value, code);
    }
  }
  // With nothing left to send, the interrupt is turned off; write turns it on again.
  uart_.writeInterruptEnable(uart_.readInterruptEnable() & ~uart::kHoldingEmptyInterrupt);
}

}  // namespace zelbus
