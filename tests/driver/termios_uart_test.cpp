/*
 * Tests the pieces that let a Linux tty stand in for the UART a BusStation drives. ParmrkDecoder
 * turns the kernel's PARMRK escapes into bytes with a flag, and the tty functions map that flag,
 * the line's stuck parity bit and the UART line control register to line status, ninth bit,
 * termios control flags and baud divisors. TermiosUart then runs on a pseudo-terminal, TermiosPort
 * opens device paths, and listSerialPorts, isFtdiUsbSerial and shortenReceiveDelays read and write
 * a sysfs tree built in a temporary directory.
 */
#include "driver/termios_uart.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/nine_bit.h"
#include "driver/parmrk_decoder.h"
#include "driver/termios_port.h"

namespace zelbus {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Decodes the whole input in one call with a fresh decoder, as the reference for chunked decoding.
std::vector<ParmrkByte> decodeInOneGo(const Bytes& input) {
  ParmrkDecoder decoder;
  std::vector<ParmrkByte> out;
  decoder.decode(input, out);
  return out;
}

// Up to `count` bytes from `fd`, waiting at most 5 s for them.
Bytes readFrom(int fd, std::size_t count) {
  Bytes got(count);
  std::size_t have = 0;
  // Stops early on a 5 s poll timeout, end of file or a read error, and returns only the bytes
  // received so far.
  while (have < count) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 5000) <= 0) break;
    const ssize_t n = read(fd, got.data() + have, count - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  got.resize(have);
  return got;
}

// --- ParmrkDecoder ---

TEST(ParmrkDecoderTest, DecodesEscapesAndPassesMalformedOnesThrough) {
  struct Case {
    const char* name;
    Bytes input;
    std::vector<ParmrkByte> expected;
  };
  // Under PARMRK the kernel sends a data 0xFF as FF FF and a byte with a parity or framing error
  // as FF 00 byte; each case pairs an input with the decoded values and their flags.
  const Case cases[] = {
      {"plain bytes", {0x00, 0x41, 0xFE}, {{0x00, false}, {0x41, false}, {0xFE, false}}},
      {"doubled FF is a data FF", {0xFF, 0xFF, 0x12}, {{0xFF, false}, {0x12, false}}},
      {"flagged byte", {0xFF, 0x00, 0x41}, {{0x41, true}}},
      {"flagged 00 (a command 0)", {0xFF, 0x00, 0x00}, {{0x00, true}}},
      {"flagged FF", {0xFF, 0x00, 0xFF, 0x07}, {{0xFF, true}, {0x07, false}}},
      {"escapes back to back",
       {0xFF, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0x02},
       {{0x01, true}, {0xFF, false}, {0x02, true}}},
      {"malformed FF Y gives FF and Y",
       {0xFF, 0x41, 0x42},
       {{0xFF, false}, {0x41, false}, {0x42, false}}},
      {"unfinished escape waits", {0x10, 0xFF, 0x00}, {{0x10, false}}},
  };
  // An escape cut off at the end yields nothing yet: the decoder keeps FF 00 and waits for the
  // byte that completes it.
  for (const Case& c : cases) EXPECT_EQ(decodeInOneGo(c.input), c.expected) << c.name;
}

TEST(ParmrkDecoderTest, ChunkBoundaryAnywhereGivesTheSameBytes) {
  // Holds a plain byte, a flagged 0x00, a data FF, a flagged 0xFF, a malformed FF 7E and a plain
  // byte, so every kind of escape gets cut at every position.
  const Bytes stream{0x41, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x7E, 0x02};
  const std::vector<ParmrkByte> whole = decodeInOneGo(stream);
  // Every pair of cut points, including cuts at the ends that give empty chunks, splits the stream
  // into three calls that must give the same output.
  for (std::size_t first = 0; first <= stream.size(); ++first) {
    for (std::size_t second = first; second <= stream.size(); ++second) {
      ParmrkDecoder decoder;
      std::vector<ParmrkByte> out;
      const std::span<const std::uint8_t> all(stream);
      decoder.decode(all.subspan(0, first), out);
      decoder.decode(all.subspan(first, second - first), out);
      decoder.decode(all.subspan(second), out);
      EXPECT_EQ(out, whole) << "cut at " << first << " and " << second;
    }
  }
}

TEST(ParmrkDecoderTest, ResetForgetsAnUnfinishedEscape) {
  ParmrkDecoder decoder;
  std::vector<ParmrkByte> out;
  decoder.decode(Bytes{0xFF, 0x00}, out);
  // reset drops the pending FF 00, so 0x41 comes out unflagged instead of completing the escape.
  decoder.reset();
  decoder.decode(Bytes{0x41}, out);
  EXPECT_EQ(out, (std::vector<ParmrkByte>{{0x41, false}}));
}

// --- ninth bit, parity and line status ---

TEST(TermiosLineTest, NinthBitFromStickParityAndFlag) {
  // Space line: a flag means the parity bit was 1. Mark line: a flag means it was 0.
  EXPECT_FALSE(tty::ninthBitFromStick(false, false));
  EXPECT_TRUE(tty::ninthBitFromStick(false, true));
  // Flag and line combine as an exclusive or: a mark line gives 1 unless the byte was flagged, and
  // a space line gives 1 only when it was.
  EXPECT_TRUE(tty::ninthBitFromStick(true, false));
  EXPECT_FALSE(tty::ninthBitFromStick(true, true));
}

// The wire carries `ninth` in the parity position; the kernel flags the byte when that bit
// differs from the stuck one. Whatever the line and the parity selection, the station's own
// decoding of the line status must give the ninth bit back.
TEST(TermiosLineTest, StationRecoversEveryNinthBitUnderAnyLineAndSelection) {
  // All 2048 combinations of byte, ninth bit, line and parity selection are checked; a byte is
  // flagged exactly when its ninth bit differs from the stuck line bit.
  for (int value = 0; value < 256; ++value) {
    const auto v = static_cast<std::uint8_t>(value);
    for (bool ninth : {false, true}) {
      for (bool markLine : {false, true}) {
        for (bool even : {false, true}) {
          const bool flagged = ninth != markLine;
          // receivedByte is told parity is enabled, so the flag reads as a parity mark and not as
          // a framing error.
          const tty::ReceivedByte byte = tty::receivedByte({v, flagged}, true, markLine);
          // 0x03 selects eight data bits; parity is enabled with even or odd selection, as the
          // station would set it.
          const std::uint8_t lcr =
              0x03 | uart::kParityEnable | (even ? uart::kEvenParitySelect : 0);
          const std::uint8_t lsr = tty::lineStatusFor(byte, lcr, false);
          // lineStatusFor must report a parity error exactly when the station's own decoding needs
          // one to recover the ninth bit.
          ASSERT_EQ(nine_bit::receivedNinthBit(v, even, lsr & uart::kParityError), ninth)
              << "value " << value << " ninth " << ninth << " mark " << markLine << " even "
              << even;
        }
      }
    }
  }
}

TEST(TermiosLineTest, LineStatusReportsWhatA16550Would) {
  // With nothing being sent, both transmitter-empty bits are set in every case.
  const std::uint8_t idle = uart::kHoldingEmpty | uart::kTransmitterEmpty;
  const std::uint8_t stickSpace = tty::kBusLineControl;
  // Clearing even parity select from the bus setting sticks the parity bit to mark instead of
  // space.
  const std::uint8_t stickMark = tty::kBusLineControl & ~uart::kEvenParitySelect;
  const std::uint8_t noParity = 0x03;
  struct Case {
    const char* name;
    std::optional<tty::ReceivedByte> head;
    std::uint8_t lcr;
    bool overrun;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"empty", std::nullopt, stickSpace, false, idle},
      {"overrun with nothing left", std::nullopt, stickSpace, true, idle | uart::kOverrunError},
      {"space byte on space line", tty::ReceivedByte{0x41, false, false}, stickSpace, false,
       idle | uart::kDataReady},
      {"mark byte on space line", tty::ReceivedByte{0x41, true, false}, stickSpace, false,
       idle | uart::kDataReady | uart::kParityError},
      {"mark byte on mark line", tty::ReceivedByte{0x41, true, false}, stickMark, false,
       idle | uart::kDataReady},
      {"no parity ignores the bit", tty::ReceivedByte{0x41, true, false}, noParity, false,
       idle | uart::kDataReady},
      {"framing error without parity", tty::ReceivedByte{0x41, false, true}, noParity, false,
       idle | uart::kDataReady | uart::kFramingError},
  };
  // A parity error is reported only when parity is enabled and the byte's parity bit differs from
  // the stuck one; a framing error is reported whatever the parity, and an overrun shows even with
  // the queue empty.
  for (const Case& c : cases) {
    EXPECT_EQ(tty::lineStatusFor(c.head, c.lcr, c.overrun), c.expected) << c.name;
  }
}

TEST(TermiosLineTest, WithoutParityAFlagIsAFramingError) {
  // With parity disabled the kernel's flag can only mean a framing error, so it is stored as one;
  // with parity on, the same flag is a parity mark.
  EXPECT_EQ(tty::receivedByte({0x41, true}, false, true), (tty::ReceivedByte{0x41, false, true}));
  EXPECT_EQ(tty::receivedByte({0x41, true}, true, false), (tty::ReceivedByte{0x41, true, false}));
}

// The station selects even or odd parity so that the parity bit equals the ninth bit; the tty
// must then stick the line to that same bit.
TEST(TermiosLineTest, TransmittedByteCarriesTheStationsNinthBit) {
  // For each byte and ninth bit the station's parity choice must make the transmitted parity bit
  // equal the ninth bit, and the control flags must then stick the line to it: CMSPAR with PARODD
  // gives mark, without PARODD space.
  for (int value = 0; value < 256; ++value) {
    const auto v = static_cast<std::uint8_t>(value);
    for (bool ninth : {false, true}) {
      const std::uint8_t lcr = 0x03 | uart::kParityEnable |
                               (nine_bit::evenParityFor(v, ninth) ? uart::kEvenParitySelect : 0);
      const bool mark = tty::transmittedParityBit(v, lcr);
      ASSERT_EQ(mark, ninth) << "value " << value;
      const tcflag_t cflag = tty::controlFlagsFor(0, lcr, mark);
      ASSERT_EQ(cflag & (PARENB | CMSPAR | PARODD),
                ninth ? (PARENB | CMSPAR | PARODD) : (PARENB | CMSPAR));
    }
  }
  // With stick parity on and even select off the bit is 1 whatever the byte; kBusLineControl
  // sticks it to 0.
  EXPECT_TRUE(tty::transmittedParityBit(0x01, 0x03 | uart::kParityEnable | uart::kStickParity));
  EXPECT_FALSE(tty::transmittedParityBit(0x01, tty::kBusLineControl));
}

TEST(TermiosLineTest, ControlFlagsFollowTheLineControlAndKeepTheRest) {
  // Flags outside size, stop bits and parity must survive, while stale ones from an earlier
  // setting must be cleared.
  const tcflag_t kept = CREAD | CLOCAL | HUPCL;
  const tcflag_t stale = CS7 | CSTOPB | PARENB | PARODD | CMSPAR;
  struct Case {
    std::uint8_t lcr;
    bool mark;
    tcflag_t expected;
  };
  const Case cases[] = {
      {0x00, false, CS5},
      {0x01, true, CS6},
      {0x02 | uart::kTwoStopBits, false, CS7 | CSTOPB},
      {0x03, true, CS8},
      {tty::kBusLineControl, false, CS8 | PARENB | CMSPAR},
      {tty::kBusLineControl, true, CS8 | PARENB | CMSPAR | PARODD},
      {0x03 | uart::kParityEnable | uart::kEvenParitySelect, false, CS8 | PARENB | CMSPAR},
  };
  // The low two bits of the line control pick CS5 to CS8; any enabled parity becomes stick parity,
  // with PARODD set by mark, even for a plain even-parity setting.
  for (const Case& c : cases) {
    EXPECT_EQ(tty::controlFlagsFor(kept | stale, c.lcr, c.mark), kept | c.expected)
        << "lcr " << int(c.lcr) << " mark " << c.mark;
  }
}

TEST(TermiosLineTest, DivisorsMapToStandardSpeedsWithinTolerance) {
  struct Case {
    std::uint16_t divisor;
    std::optional<speed_t> speed;
  };
  // Divisors are of a 115200 base: 12 gives 9600 and 857 gives about 134.4, close enough to B134;
  // 11 gives about 10473, near no standard speed, and 0 cannot divide.
  const Case cases[] = {
      {1, B115200}, {2, B57600}, {3, B38400},       {6, B19200},        {12, B9600},
      {857, B134},  {2304, B50}, {0, std::nullopt}, {11, std::nullopt}, {65535, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tty::speedForDivisor(c.divisor), c.speed) << c.divisor;

  // Turning each standard speed into a divisor and back gives the same speed.
  for (speed_t speed : {B50, B134, B300, B9600, B57600, B115200}) {
    EXPECT_EQ(tty::speedForDivisor(tty::divisorForSpeed(speed)), speed);
  }
  EXPECT_EQ(tty::divisorForSpeed(B9600), 12);
  // 230400 would need a divisor below 1 and B0 has none, so both give 0.
  EXPECT_EQ(tty::divisorForSpeed(B230400), 0);
  EXPECT_EQ(tty::divisorForSpeed(B0), 0);
}

TEST(TermiosLineTest, InterruptIdentificationPrefersReceivedData) {
  const std::uint8_t both = uart::kReceivedDataInterrupt | uart::kHoldingEmptyInterrupt;
  struct Case {
    std::uint8_t ier;
    bool dataReady;
    bool holdingEmpty;
    std::uint8_t expected;
  };
  // 0xC1 means no interrupt pending with the FIFO bits set, 0xC4 received data and 0xC2
  // transmitter holding empty; received data wins when both are enabled and due, and a cause whose
  // enable bit is clear is never reported.
  const Case cases[] = {
      {0, true, true, 0xC1},
      {both, false, false, 0xC1},
      {both, true, true, 0xC4},
      {both, false, true, 0xC2},
      {uart::kHoldingEmptyInterrupt, true, true, 0xC2},
      {uart::kReceivedDataInterrupt, false, true, 0xC1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tty::interruptIdentificationFor(c.ier, c.dataReady, c.holdingEmpty), c.expected)
        << "ier " << int(c.ier) << " data " << c.dataReady << " thre " << c.holdingEmpty;
  }
}

TEST(TermiosLineTest, BusLineIsRawWithMarkedParityAndAKnownSpeed) {
  termios line{};
  // Starts from a cooked, flow-controlled seven-bit line at 230400 baud, so every setting
  // makeBusLine must change starts out wrong.
  line.c_iflag = ICRNL | IXON | IGNPAR | ISTRIP | BRKINT;
  line.c_oflag = OPOST | ONLCR;
  line.c_lflag = ICANON | ECHO | ISIG;
  line.c_cflag = CS7 | CRTSCTS | PARODD;
  cfsetspeed(&line, B230400);
  tty::makeBusLine(line);

  // Parity checking with marking is on and breaks are ignored, so errors reach ParmrkDecoder as
  // escapes.
  EXPECT_EQ(line.c_iflag & (INPCK | PARMRK | IGNBRK), tcflag_t(INPCK | PARMRK | IGNBRK));
  EXPECT_EQ(line.c_iflag & (IGNPAR | ISTRIP | BRKINT | ICRNL | IXON), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(line.c_cflag & (CSIZE | PARENB | CMSPAR | PARODD | CSTOPB | CRTSCTS),
            tcflag_t(CS8 | PARENB | CMSPAR));
  EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  // The speed 230400 is replaced by 9600, while 19200 below is kept as it is.
  EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));

  cfsetspeed(&line, B19200);
  tty::makeBusLine(line);
  EXPECT_EQ(cfgetospeed(&line), speed_t(B19200));
}

// --- TermiosUart on a pseudo-terminal ---
// A pty flags no parity errors, so these check the plumbing: reading, queueing, interrupts,
// writing, the line parity in force when bytes are read.

class TermiosUartPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips the test when the system cannot give a pty.
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pty";
    // Attributes set through either end apply to the slave: only the slave is set.
    termios line{};
    ASSERT_EQ(tcgetattr(slave_, &line), 0);
    tty::makeBusLine(line);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &line), 0);
    // The UART works on the slave end; the test plays the far station through the master end.
    uart_ = std::make_unique<TermiosUart>(slave_);
    // Counts interrupts under the mutex and wakes waitForInterrupts on each one.
    uart_->setInterruptHandler([this] {
      std::lock_guard lock(mutex_);
      ++interrupts_;
      changed_.notify_all();
    });
    uart_->start();
  }

  void TearDown() override {
    // The UART is destroyed before the descriptors it uses are closed.
    uart_.reset();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  void sendFromFarEnd(const Bytes& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }

  // True once at least count interrupts have been seen in total since SetUp, false after 5 s
  // without them.
  bool waitForInterrupts(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return interrupts_ >= count; });
  }

  // Reads `count` bytes with their line status, as the station does.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> receive(std::size_t count) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      const std::uint8_t lsr = uart_->readLineStatus();
      // Reads the receive buffer only when the status shows data, pairing each byte with the
      // status seen just before it.
      if (lsr & uart::kDataReady) {
        got.emplace_back(uart_->readReceiveBuffer(), lsr);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return got;
  }

  Bytes readFarEnd(std::size_t count) { return readFrom(master_, count); }

  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TermiosUart> uart_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int interrupts_ = 0;
};

TEST_F(TermiosUartPtyTest, ReceivedBytesRaiseTheInterruptAndQueueInOrder) {
  uart_->writeInterruptEnable(uart::kReceivedDataInterrupt);
  sendFromFarEnd({0x41, 0xFF, 0x00});
  ASSERT_TRUE(waitForInterrupts(1));
  // 0xC4: received data pending, with the FIFO bits set.
  EXPECT_EQ(uart_->readInterruptIdentification(), 0xC4);

  const auto got = receive(3);
  ASSERT_EQ(got.size(), 3u);
  // A pty flags nothing, so even 0xFF, doubled by the kernel and undoubled by the decoder, and
  // 0x00 come through as plain data with no error bits.
  const std::uint8_t ready = uart::kDataReady | uart::kHoldingEmpty | uart::kTransmitterEmpty;
  EXPECT_EQ(got[0], std::make_pair(std::uint8_t{0x41}, ready));
  EXPECT_EQ(got[1], std::make_pair(std::uint8_t{0xFF}, ready));
  EXPECT_EQ(got[2], std::make_pair(std::uint8_t{0x00}, ready));
  EXPECT_FALSE(uart_->readLineStatus() & uart::kDataReady);
  // With the queue emptied the identification falls back to 0xC1.
  EXPECT_EQ(uart_->readInterruptIdentification(), 0xC1);
}

TEST_F(TermiosUartPtyTest, BytesReadWhileTheLineIsMarkCarryNinthBitOne) {
  // Sending a byte with ninth bit 1 sticks the line to mark; an unflagged byte read then had
  // a parity bit of 1, which the station's space selection reports as a parity error.
  uart_->writeLineControl(tty::kBusLineControl & ~uart::kEvenParitySelect);
  // Sending under the mark setting sticks the line to mark, and it stays there after the register
  // goes back to space selection until the next byte is sent.
  uart_->writeTransmitHolding(0x35);
  EXPECT_EQ(readFarEnd(1), Bytes{0x35});
  uart_->writeLineControl(tty::kBusLineControl);
  sendFromFarEnd({0x20});
  const auto got = receive(1);
  ASSERT_EQ(got.size(), 1u);
  // Read on a mark line, the unflagged byte had parity bit 1, which the space selection reports as
  // a parity error.
  EXPECT_TRUE(got[0].second & uart::kParityError);

  // Sending under the space setting sticks the line back to space, so the next byte read is clean.
  uart_->writeTransmitHolding(0x36);  // back to space
  EXPECT_EQ(readFarEnd(1), Bytes{0x36});
  sendFromFarEnd({0x21});
  const auto after = receive(1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0].second & uart::kParityError);
}

TEST_F(TermiosUartPtyTest, EnablingTheHoldingEmptyInterruptRaisesItOnce) {
  // Enabling the holding-empty interrupt while the transmitter is idle raises it at once; reading
  // the identification clears it, so the second read gives 0xC1.
  uart_->writeInterruptEnable(uart::kHoldingEmptyInterrupt);
  ASSERT_TRUE(waitForInterrupts(1));
  EXPECT_EQ(uart_->readInterruptIdentification(), 0xC2);
  EXPECT_EQ(uart_->readInterruptIdentification(), 0xC1);

  uart_->writeTransmitHolding(0x55);
  EXPECT_EQ(readFarEnd(1), Bytes{0x55});
  // Each byte sent raises it once more when it has left.
  ASSERT_TRUE(waitForInterrupts(2));
  EXPECT_EQ(uart_->readInterruptIdentification(), 0xC2);
}

TEST_F(TermiosUartPtyTest, ClearingTheReceiveFifoDropsQueuedBytes) {
  sendFromFarEnd({0x01, 0x02});
  ASSERT_EQ(receive(1).size(), 1u);
  // Clearing the receive FIFO drops the second byte, which was queued but not yet read.
  uart_->writeFifoControl(uart::kFifoEnable | uart::kClearReceiveFifo);
  EXPECT_FALSE(uart_->readLineStatus() & uart::kDataReady);
}

TEST_F(TermiosUartPtyTest, HungUpLineDoesNotKeepTheReaderBusy) {
  // With the master closed the slave reports a hangup; the reader must not spin on it, so across
  // 300 ms of sleep the process may use at most 100 ms of CPU.
  close(master_);
  master_ = -1;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const auto cpuUs = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1'000'000L + r.ru_utime.tv_usec +
           r.ru_stime.tv_usec;
  };
  EXPECT_LT(cpuUs(after) - cpuUs(before), 100'000L);
}

// --- TermiosPort ---

class StillClock final : public Clock {
 public:
  // A clock stopped at zero whose sleeps return at once, so TermiosPort needs no real time.
  WallTime wallNow() override { return {}; }
  std::int64_t monotonicNs() override { return 0; }
  void sleepNs(std::int64_t) override {}
};

TEST(TermiosPortTest, RefusesMissingDevicesAndNonTtys) {
  StillClock clock;
  const auto messageOf = [&](const std::string& path) -> std::string {
    try {
      // Constructing the port is the whole check; a PortError carries the cause as its text.
      TermiosPort port(path, clock);
    } catch (const PortError& error) {
      return error.what();
    }
    return "opened";
  };
  // The cause: the system's reason, or what the device is not.
  EXPECT_EQ(messageOf("/nonexistent/ttyS0"), "No such file or directory");
  EXPECT_EQ(messageOf("/dev"), "Is a directory");
  // /dev/null opens but is no serial port, so the message is the port's own instead of the
  // system's.
  EXPECT_EQ(messageOf("/dev/null"), "ce n'est pas un port série");
}

TEST(TermiosPortTest, PtyBecomesAStationThatExchangesBytes) {
  int master = -1;
  int slave = -1;
  char name[64] = {};
  // name receives the slave's device path, which TermiosPort then opens by name.
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) GTEST_SKIP() << "no pty";
  {
    StillClock clock;
    TermiosPort port(name, clock);
    BusStation& station = port.station();
    ASSERT_TRUE(station.isOpen());

    const Bytes sent{0x41, 0xFF, 0x00};
    ASSERT_EQ(write(master, sent.data(), sent.size()), ssize_t(sent.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to 5 s for the station to queue all three bytes.
    while (station.receivedCount() < sent.size() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Bytes got(sent.size());
    // read fills got and returns how many bytes it copied, which trims got to them.
    got.resize(station.read(got));
    EXPECT_EQ(got, sent);

    ASSERT_TRUE(station.write(Bytes{0x55, 0xAA}));
    EXPECT_EQ(readFrom(master, 2), (Bytes{0x55, 0xAA}));
  }
  // The port is gone, by leaving its scope, before the pty ends are closed.
  close(slave);
  close(master);
}

// A sysfs tree as the kernel lays it out for a PC with two 16550s, an FTDI and a PL2303
// adapter and a CDC modem.
class FakeSysfsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so pattern then names the created directory.
    char pattern[] = "/tmp/termios_sysfs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // ttyS1's type 0 and the entries below without a device link are what listSerialPorts must
    // drop.
    addTty("ttyS0", "serial8250", "4");
    addTty("ttyS1", "serial8250", "0");  // placeholder without a UART
    addTty("ttyS10", "serial8250", "4");
    addTty("ttyS2", "pnp", "");  // no type file: kept
    addTty("ttyUSB0", "ftdi_sio", "", "ftdi_sio");
    addTty("ttyUSB1", "pl2303", "", "pl2303");
    // ttyUSB2's device has no driver link; only its parent names ftdi_sio.
    addTty("ttyUSB2", "", "", "ftdi_sio");  // only the USB interface names the driver
    addTty("ttyACM0", "", "", "cdc_acm");
    // Entries without a device link, which listSerialPorts must leave out.
    fs::create_directories(root_ / "class/tty/tty0");   // a console, no device
    fs::create_directories(root_ / "class/tty/ttyS3");  // no device link
    fs::create_directories(root_ / "class/tty/ttyprintk");
  }

  void TearDown() override { fs::remove_all(root_); }

  void addTty(const std::string& name, const std::string& driver, const std::string& type,
              const std::string& parentDriver = "") {
    // The device sits in a parent directory of its own, so a driver link on the parent can name
    // the driver one level up.
    const fs::path parent = root_ / "devices" / ("parent_" + name);
    const fs::path device = parent / name;
    fs::create_directories(device);
    // The links point into bus/drivers, which is never created; only the link's target name is
    // there to read.
    if (!driver.empty())
      fs::create_directory_symlink(root_ / "bus/drivers" / driver, device / "driver");
    if (!parentDriver.empty()) {
      fs::create_directory_symlink(root_ / "bus/drivers" / parentDriver, parent / "driver");
    }
    const fs::path tty = root_ / "class/tty" / name;
    fs::create_directories(tty);
    fs::create_directory_symlink(device, tty / "device");
    // Written with a trailing newline, as sysfs files are.
    if (!type.empty()) std::ofstream(tty / "type") << type << "\n";
  }

  fs::path root_;
};

TEST_F(FakeSysfsTest, ListsSerialTtysWithADeviceInNaturalOrder) {
  // Natural order compares numbers by value, so ttyS2 comes before ttyS10; ttyS1, tty0, ttyS3 and
  // ttyprintk are left out, and a missing root gives an empty list, not an error.
  EXPECT_EQ(listSerialPorts(root_),
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10",
                                      "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}));
  EXPECT_TRUE(listSerialPorts(root_ / "missing").empty());
}

TEST_F(FakeSysfsTest, TellsFtdiAdaptersApart) {
  // A tty counts when ftdi_sio drives its device or the device's parent; the pl2303 one, an
  // onboard port and an unknown tty do not.
  EXPECT_TRUE(isFtdiUsbSerial("/dev/ttyUSB0", root_));
  EXPECT_TRUE(isFtdiUsbSerial("/dev/ttyUSB2", root_));
  EXPECT_FALSE(isFtdiUsbSerial("/dev/ttyUSB1", root_));
  EXPECT_FALSE(isFtdiUsbSerial("/dev/ttyS0", root_));
  EXPECT_FALSE(isFtdiUsbSerial("/dev/ttyUSB9", root_));

  // A /dev/serial/by-id name links to the tty node.
  fs::create_directories(root_ / "dev");
  // The fake node under root/dev lets the by-id style link resolve to a file named ttyUSB0.
  std::ofstream(root_ / "dev/ttyUSB0").put('\n');
  fs::create_symlink(root_ / "dev/ttyUSB0", root_ / "usb-FTDI-if00-port0");
  EXPECT_TRUE(isFtdiUsbSerial(root_ / "usb-FTDI-if00-port0", root_));
}

TEST_F(FakeSysfsTest, ReceiveDelaysShortenWhereTheDriverHasThem) {
  // Seeds both attributes with larger values for the calls below to lower.
  std::ofstream(root_ / "class/tty/ttyS0/rx_trig_bytes") << "8\n";
  std::ofstream(root_ / "class/tty/ttyUSB0/device/latency_timer") << "16\n";
  const auto contents = [](const fs::path& file) {
    std::string text;
    std::ifstream(file) >> text;
    return text;
  };

  // ttyUSB1 has neither attribute, so its call must write nothing.
  shortenReceiveDelays("/dev/ttyS0", root_);
  shortenReceiveDelays("/dev/ttyUSB0", root_);
  shortenReceiveDelays("/dev/ttyUSB1", root_);
  // Both delays end at 1.
  EXPECT_EQ(contents(root_ / "class/tty/ttyS0/rx_trig_bytes"), "1");
  EXPECT_EQ(contents(root_ / "class/tty/ttyUSB0/device/latency_timer"), "1");
  // Attributes a driver lacks are not made up.
  EXPECT_FALSE(fs::exists(root_ / "class/tty/ttyUSB1/rx_trig_bytes"));
  EXPECT_FALSE(fs::exists(root_ / "class/tty/ttyUSB1/device/latency_timer"));
}

}  // namespace
}  // namespace zelbus
