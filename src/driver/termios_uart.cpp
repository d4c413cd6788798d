/*
 * Presents a termios tty as the registers of a 16550, with the register-to-termios mapping kept in
 * the pure functions of tty. Register writes reach the tty through applyLine, which drains output
 * and queues pending input before changing attributes, and through writeByte. The reader thread
 * started by start() polls the tty and an eventfd, decodes PARMRK-marked input into fifo_ under
 * mutex_, and raises the interrupt outside the lock. Register operations never call the handler:
 * they bump the eventfd through signal() and the reader raises it. The constructor fills the
 * shadow registers from the tty's current attributes.
 */
#include "driver/termios_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <system_error>

#include "driver/nine_bit.h"

namespace zelbus {

namespace tty {

namespace {

struct StandardSpeed {
  speed_t speed;
  double baud;
};

// Searched in order, so the first rate within tolerance wins; no entry is above kClockBaud, so
// faster tty speeds have no divisor.
constexpr std::array<StandardSpeed, 17> kStandardSpeeds{{
    {B50, 50},
    {B75, 75},
    {B110, 110},
    {B134, 134.5},
    {B150, 150},
    {B200, 200},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
}};

constexpr double kSpeedTolerance = 0.03;

// Indexed by the two word-length bits of the line control register: 0 gives CS5, 3 gives CS8.
constexpr std::array<tcflag_t, 4> kCharacterSizes{CS5, CS6, CS7, CS8};

}  // namespace

bool transmittedParityBit(std::uint8_t value, std::uint8_t lineControl) {
  const bool evenSelected = lineControl & uart::kEvenParitySelect;
  // Under stick parity the even-select bit alone fixes the bit: set gives space (false), clear
  // gives mark, so kBusLineControl always sends 0.
  if (lineControl & uart::kStickParity) return !evenSelected;
  return nine_bit::parityBit(value, evenSelected);
}

ReceivedByte receivedByte(ParmrkByte byte, bool parityOn, bool markParity) {
  // Without parity an error mark can only mean a framing error, so the flag goes there and the
  // ninth bit reads 0.
  if (!parityOn) return {byte.value, false, byte.flagged};
  return {byte.value, ninthBitFromStick(markParity, byte.flagged), false};
}

std::uint8_t lineStatusFor(const std::optional<ReceivedByte>& head, std::uint8_t lineControl,
                           bool overrun) {
  std::uint8_t status = uart::kHoldingEmpty | uart::kTransmitterEmpty;
  if (overrun) status |= uart::kOverrunError;
  if (!head) return status;
  status |= uart::kDataReady;
  // With kBusLineControl, which sends 0, a byte received with ninth bit 1 shows kParityError; this
  // is how the station sees the ninth bit.
  if ((lineControl & uart::kParityEnable) &&
      head->ninthBit != transmittedParityBit(head->value, lineControl)) {
    status |= uart::kParityError;
  }
  if (head->framingError) status |= uart::kFramingError;
  return status;
}

std::uint8_t interruptIdentificationFor(std::uint8_t interruptEnable, bool dataReady,
                                        bool holdingEmptyPending) {
  std::uint8_t id = uart::kNoInterruptPending;
  // Received data outranks holding-empty, as on a 16550; the FIFO bits are set in every case.
  if ((interruptEnable & uart::kReceivedDataInterrupt) && dataReady) {
    id = uart::kReceivedDataId;
  } else if ((interruptEnable & uart::kHoldingEmptyInterrupt) && holdingEmptyPending) {
    id = uart::kHoldingEmptyId;
  }
  return id | uart::kFifosEnabled;
}

tcflag_t controlFlagsFor(tcflag_t cflag, std::uint8_t lineControl, bool markParity) {
  // Every field set below is cleared first, so a change from mark to space or from two stop bits
  // to one takes effect.
  cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  cflag |= kCharacterSizes[lineControl & uart::kWordLengthMask];
  if (lineControl & uart::kTwoStopBits) cflag |= CSTOPB;
  if (lineControl & uart::kParityEnable) {
    // The tty always carries stick parity: under Linux CMSPAR with PARODD gives mark, without it
    // space.
    cflag |= PARENB | CMSPAR;
    if (markParity) cflag |= PARODD;
  }
  return cflag;
}

std::optional<speed_t> speedForDivisor(std::uint16_t divisor) {
  // Divisor 0 would divide by zero. Example: divisor 12 gives 9600, so B9600; divisor 1047 gives
  // about 110.03, within 3 % of 110, so B110.
  if (divisor == 0) return std::nullopt;
  const double rate = static_cast<double>(uart::kClockBaud) / divisor;
  for (const StandardSpeed& standard : kStandardSpeeds) {
    if (std::abs(rate - standard.baud) <= kSpeedTolerance * standard.baud) return standard.speed;
  }
  return std::nullopt;
}

std::uint16_t divisorForSpeed(speed_t speed) {
  for (const StandardSpeed& standard : kStandardSpeeds) {
    if (standard.speed == speed) {
      return static_cast<std::uint16_t>(std::lround(uart::kClockBaud / standard.baud));
    }
  }
  return 0;
}

void makeBusLine(termios& line) {
  cfmakeraw(&line);
  // Parity errors must reach the reader marked, not dropped (IGNPAR) or stripped (ISTRIP);
  // software flow control would take bus bytes as XON/XOFF.
  line.c_iflag &= ~(IGNPAR | ISTRIP | BRKINT | IXON | IXOFF | IXANY);
  line.c_iflag |= INPCK | PARMRK | IGNBRK;
  line.c_cflag = controlFlagsFor(line.c_cflag, kBusLineControl, false);
  line.c_cflag &= ~CRTSCTS;
  line.c_cflag |= CREAD | CLOCAL;
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  // A speed outside the table has divisor 0, which the station could not read back, so the line
  // falls back to 9600.
  if (divisorForSpeed(cfgetospeed(&line)) == 0) cfsetspeed(&line, B9600);
}

}  // namespace tty

namespace {

// Below the kernel's threaded interrupt handlers (50), which deliver the received bytes.
constexpr int kReaderPriority = 10;
constexpr int kWriteTimeoutMs = 1000;
constexpr std::size_t kReadChunk = 256;

bool markParityOf(tcflag_t cflag) {
  // Mark needs all three flags; PARODD without CMSPAR is plain odd parity.
  return (cflag & PARENB) && (cflag & CMSPAR) && (cflag & PARODD);
}

}  // namespace

TermiosUart::TermiosUart(int fd) : fd_(fd) {
  if (tcgetattr(fd_, &line_) != 0) throw std::system_error(errno, std::system_category());
  // The reader drains the tty after poll() and before a parity switch: reads must not block.
  const int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::system_category());
  }
  eventFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd_ < 0) throw std::system_error(errno, std::system_category());
  // Stays 0 when the current speed has no standard divisor.
  divisor_ = tty::divisorForSpeed(cfgetospeed(&line_));
  parityOn_ = line_.c_cflag & PARENB;
  markParity_ = markParityOf(line_.c_cflag);
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) == 0) {
    if (lines & TIOCM_DTR) modemControl_ |= uart::kDtr;
    if (lines & TIOCM_RTS) modemControl_ |= uart::kRts;
  }
}

TermiosUart::~TermiosUart() {
  // The reader polls eventFd_, so it must be joined before the descriptor closes.
  stop();
  close(eventFd_);
}

void TermiosUart::start() {
  // stopping_ is cleared before the thread starts, or a flag left by an earlier stop() would end
  // the new reader at its first wake-up.
  if (reader_.joinable()) return;
  stopping_ = false;
  reader_ = std::thread(&TermiosUart::run, this);
  // Real-time priority shortens the reply time; without the privilege the thread still works.
  sched_param param{};
  param.sched_priority = kReaderPriority;
  // The result is ignored: without the privilege the thread keeps normal priority.
  pthread_setschedparam(reader_.native_handle(), SCHED_FIFO, &param);
}

void TermiosUart::stop() {
  if (!reader_.joinable()) return;
  // Set before the eventfd is written, so the reader sees it once it wakes on that event.
  stopping_ = true;
  signal();
  reader_.join();
}

void TermiosUart::setLineLostHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  lineLostHandler_ = std::move(handler);
}

void TermiosUart::run() {
  for (;;) {
    std::array<pollfd, 2> fds{};
    fds[0] = {eventFd_, POLLIN, 0};
    {
      std::lock_guard lock(mutex_);
      // poll() ignores a negative descriptor: a lost line is no longer watched, so that its
      // hang-up does not wake the thread for ever.
      fds[1] = {lineLost_ ? -1 : fd_, POLLIN, 0};
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;  // interrupted by a signal
    bool raise = false;
    if (fds[0].revents & POLLIN) {
      eventfd_t count = 0;
      eventfd_read(eventFd_, &count);
      // Reading resets the eventfd counter, so several signals before a wake-up give one
      // interrupt.
      if (stopping_) return;
      raise = true;
    }
    std::function<void()> lost;
    if (fds[1].revents) {
      std::lock_guard lock(mutex_);
      const bool wasLost = lineLost_;
      const bool came = ingestLocked();
      // Lost only when an error or hang-up came with no data; bytes arriving with a hang-up are
      // still queued.
      if (!came && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) lineLost_ = true;
      raise = raise || came;
      // Copied under the lock and called after it, only on the transition to lost, so the handler
      // runs once per loss.
      if (lineLost_ && !wasLost) lost = lineLostHandler_;
    }
    if (raise) raiseInterrupt();
    if (lost) lost();
  }
}

bool TermiosUart::ingestLocked() {
  bool came = false;
  std::array<std::uint8_t, kReadChunk> buffer;
  for (;;) {
    // Reads until EAGAIN on the non-blocking descriptor, since poll() only tells that something is
    // there.
    const ssize_t count = read(fd_, buffer.data(), buffer.size());
    if (count > 0) {
      came = true;
      decoded_.clear();
      decoder_.decode({buffer.data(), static_cast<std::size_t>(count)}, decoded_);
      for (const ParmrkByte& byte : decoded_) {
        if (fifo_.size() < kFifoCapacity) {
          fifo_.push_back(tty::receivedByte(byte, parityOn_, markParity_));
        } else {
          // Bytes beyond kFifoCapacity are dropped; the flag stays until readLineStatus reports
          // it.
          overrun_ = true;
        }
      }
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    // End of file or any error other than EAGAIN marks the line lost.
    if (count == 0 || errno != EAGAIN) lineLost_ = true;
    return came;
  }
}

void TermiosUart::applyLine(const termios& line) {
  // Output already queued must leave under the old parity before the attributes change.
  tcdrain(fd_);
  bool came = false;
  {
    std::lock_guard lock(mutex_);
    // Input that arrived under the old parity is decoded with the old parityOn_ and markParity_
    // before they change.
    came = ingestLocked();
    // On failure line_ and the parity state keep the values still in force on the tty.
    if (tcsetattr(fd_, TCSADRAIN, &line) == 0) {
      line_ = line;
      parityOn_ = line_.c_cflag & PARENB;
      markParity_ = markParityOf(line_.c_cflag);
    }
  }
  // Bytes taken here escape the reader's poll(), so the reader is woken to raise the interrupt for
  // them.
  if (came) signal();
}

void TermiosUart::writeByte(std::uint8_t value) {
  for (;;) {
    const ssize_t count = write(fd_, &value, 1);
    if (count == 1) return;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno == EAGAIN) {
      pollfd out{fd_, POLLOUT, 0};
      // Waits up to kWriteTimeoutMs for room; on time-out or any other error the byte is dropped.
      if (poll(&out, 1, kWriteTimeoutMs) > 0) continue;
    }
    // A line that takes nothing drops the byte, as a UART with its cable pulled.
    return;
  }
}

void TermiosUart::signal() {
  // Fails only on a full counter, which is a pending signal too.
  eventfd_write(eventFd_, 1);
}

void TermiosUart::signalIfPending() {
  bool dataReady = false;
  {
    std::lock_guard lock(mutex_);
    dataReady = !fifo_.empty();
  }
  const std::uint8_t id =
      tty::interruptIdentificationFor(interruptEnable_, dataReady, holdingEmptyPending_);
  // Wakes the reader only for a pending, enabled interrupt, so the handler runs on the reader
  // thread, never inside this operation.
  if (!(id & uart::kNoInterruptPending)) signal();
}

std::uint8_t TermiosUart::readLineStatus() {
  std::lock_guard lock(mutex_);
  std::optional<tty::ReceivedByte> head;
  if (!fifo_.empty()) head = fifo_.front();
  const std::uint8_t status = tty::lineStatusFor(head, lineControl_, overrun_);
  // Reading the line status clears overrun, as on a 16550.
  overrun_ = false;
  return status;
}

std::uint8_t TermiosUart::readReceiveBuffer() {
  std::lock_guard lock(mutex_);
  if (fifo_.empty()) return 0;
  const std::uint8_t value = fifo_.front().value;
  fifo_.pop_front();
  return value;
}

void TermiosUart::writeTransmitHolding(std::uint8_t value) {
  holdingEmptyPending_ = false;
  if (lineControl_ & uart::kParityEnable) {
    const bool mark = tty::transmittedParityBit(value, lineControl_);
    // Example: kBusLineControl with even select cleared asks for mark; on a space line the line is
    // switched to mark before the byte goes.
    if (mark != markParity_) {
      termios line = line_;
      line.c_cflag = tty::controlFlagsFor(line.c_cflag, lineControl_, mark);
      applyLine(line);
    }
  }
  writeByte(value);
  // The kernel has taken the byte: the holding register is empty again.
  holdingEmptyPending_ = true;
  signalIfPending();
}

std::uint8_t TermiosUart::readInterruptIdentification() {
  bool dataReady = false;
  {
    std::lock_guard lock(mutex_);
    dataReady = !fifo_.empty();
  }
  const std::uint8_t id =
      tty::interruptIdentificationFor(interruptEnable_, dataReady, holdingEmptyPending_);
  // Reading the identification clears a holding-empty interrupt, as on a 16550; received data
  // stays pending until the FIFO is empty.
  if ((id & uart::kInterruptIdMask) == uart::kHoldingEmptyId) holdingEmptyPending_ = false;
  return id;
}

void TermiosUart::writeInterruptEnable(std::uint8_t value) {
  interruptEnable_ = value;
  signalIfPending();
}

void TermiosUart::writeLineControl(std::uint8_t value) {
  const std::uint8_t changed = lineControl_ ^ value;
  lineControl_ = value;
  if (changed & uart::kSetBreak) ioctl(fd_, (value & uart::kSetBreak) ? TIOCSBRK : TIOCCBRK);
  // Parity select and stick bits only matter for the next byte sent: writeTransmitHolding
  // sets the line's parity then.
  const tcflag_t cflag = tty::controlFlagsFor(line_.c_cflag, value, markParity_);
  // Passing the current markParity_ means only word length, stop bits or parity enable cause a
  // termios change.
  if (cflag != line_.c_cflag) {
    termios line = line_;
    line.c_cflag = cflag;
    applyLine(line);
  }
}

void TermiosUart::writeFifoControl(std::uint8_t value) {
  // Kernel buffer, FIFO, decoder and overrun are cleared under one lock, so the reader cannot
  // queue bytes from before the clear.
  if (value & uart::kClearReceiveFifo) {
    std::lock_guard lock(mutex_);
    tcflush(fd_, TCIFLUSH);
    fifo_.clear();
    decoder_.reset();
    overrun_ = false;
  }
  if (value & uart::kClearTransmitFifo) tcflush(fd_, TCOFLUSH);
}

void TermiosUart::writeModemControl(std::uint8_t value) {
  modemControl_ = value;
  int on = 0;
  if (value & uart::kDtr) on |= TIOCM_DTR;
  if (value & uart::kRts) on |= TIOCM_RTS;
  // Only DTR and RTS reach the tty; other bits, such as kOut2, live only in the shadow register.
  const int off = (TIOCM_DTR | TIOCM_RTS) & ~on;
  if (on) ioctl(fd_, TIOCMBIS, &on);
  if (off) ioctl(fd_, TIOCMBIC, &off);
}

std::uint8_t TermiosUart::readModemStatus() {
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return 0;
  std::uint8_t status = 0;
  if (lines & TIOCM_CTS) status |= uart::kCts;
  if (lines & TIOCM_DSR) status |= uart::kDsr;
  return status;
}

void TermiosUart::writeDivisor(std::uint16_t divisor) {
  // A divisor with no standard speed keeps the line and the divisor as they are, so that
  // reading it back tells the speed actually in force.
  const std::optional<speed_t> speed = tty::speedForDivisor(divisor);
  if (!speed) return;
  // A divisor for the speed already set only updates divisor_, leaving the line untouched.
  if (cfgetospeed(&line_) == *speed) {
    divisor_ = divisor;
    return;
  }
  termios line = line_;
  cfsetspeed(&line, *speed);
  applyLine(line);
  // divisor_ changes only if tcsetattr took the new speed.
  if (cfgetospeed(&line_) == *speed) divisor_ = divisor;
}

void TermiosUart::waitTransmitterEmpty() {
  tcdrain(fd_);
}

}  // namespace zelbus
