/*
 * Drives a BusStation through BusFixture, which puts requests into the station as RequestStream
 * records, plays a peer station on a shared wire and lets simulated time run. Words are nine bits:
 * 0x1xx is a command word and 0x0xx a data word. Each test checks what the PC put on the wire
 * (takeWire), what came back into its receive queue, the ControlBlock fields the station fills
 * from answers, and the escape-function results that report flags such as an outstanding request
 * or an assigned address.
 */
#include "driver/bus_station.h"

#include <gtest/gtest.h>

#include "support/bus_fixture.h"

namespace zelbus {
namespace {

using testing::BusFixture;
using testing::words;

class BusStationTest : public BusFixture {
 protected:
  void SetUp() override { openBusMode(); }
};

TEST_F(BusStationTest, RawWordsLeaveWithTheirNinthBitAndComeBackAsEchoes) {
  // Commands leave with the ninth bit set (0x35 becomes 0x135) and data words with it clear; the
  // station reads its own words back from the wire as echoes.
  deposit(RequestStream()
              .add(0x35, RequestCode::kSendCommand)
              .add(0x34, RequestCode::kSendCommand)
              .add(0x35, RequestCode::kSendData)
              .add(0x34, RequestCode::kSendData));
  run(10);
  EXPECT_EQ(takeWire(), words({0x135, 0x134, 0x035, 0x034}));
  EXPECT_EQ(received(), words({0x135, 0x134, 0x035, 0x034}));
}

TEST_F(BusStationTest, ParityFollowsTheNinthBitOfEachByte) {
  // 0x35 has four ones: a command goes out with odd parity; 0x34 (three ones) with even.
  deposit(RequestStream().add(0x35, RequestCode::kSendCommand));
  // The parity bit carries the ninth bit, so the selection follows the count of ones: 0x35 has
  // four ones and needs odd parity to give a parity bit of 1.
  EXPECT_FALSE(pc.uart().readLineControl() & uart::kEvenParitySelect);
  deposit(RequestStream().add(0x34, RequestCode::kSendCommand));
  EXPECT_TRUE(pc.uart().readLineControl() & uart::kEvenParitySelect);
}

TEST_F(BusStationTest, SubChannelReadOfSlot5IsSentWhenPolledAndFillsTheStatus) {
  // Marks a request outstanding; the later query reports it until the answer has been taken.
  ASSERT_EQ(station().escapeFunction(escape::kMarkRequestOutstanding), port_result::kDone);
  deposit(RequestStream::subChannelRead(5, 58, 81));
  // The peer's poll of address 5 (0x105) lets the station send its read: 0x1FC, then channel 58 as
  // 0x03A and 81 as 0x051.
  peer.send({0x105});
  run(10);
  EXPECT_EQ(takeWire(), words({0x105, 0x1FC, 0x03A, 0x051}));
  EXPECT_EQ(station().escapeFunction(escape::kRequestOutstanding), port_result::kDone);
  // The two answer bytes make xonLim high byte first, 0x12 and 0x34 giving 0x1234; xonChar keeps
  // channel 58, and both the outstanding flag and slot 5's arming are cleared.
  peer.send({0x012, 0x034});
  run(10);
  const ControlBlock block = station().state();
  EXPECT_EQ(block.xonChar, 58);
  EXPECT_EQ(block.xonLim, 0x1234);
  EXPECT_EQ(station().escapeFunction(escape::kRequestOutstanding), port_result::kFailed);
  EXPECT_FALSE(station().busArea().armed(5));
}

TEST_F(BusStationTest, MismatchingEchoAbortsAndDisarms) {
  ASSERT_EQ(station().escapeFunction(escape::kMarkRequestOutstanding), port_result::kDone);
  deposit(RequestStream::subChannelRead(5, 58, 81));
  // Another station talks at the same time as the PC's 0x1FC: the echo is the wired AND.
  peer.sendWhenHeard(BusWord(0x105), BusWord(0x10F));
  peer.send({0x105});
  run(10);
  EXPECT_EQ(takeWire(), words({0x105, 0x10C}));
  EXPECT_EQ(wire.collisions(), 1u);
  // An aborted request clears the outstanding flag and slot 5 and leaves xonChar at 0.
  EXPECT_EQ(station().escapeFunction(escape::kRequestOutstanding), port_result::kFailed);
  EXPECT_FALSE(station().busArea().armed(5));
  EXPECT_EQ(station().state().xonChar, 0);
}

TEST_F(BusStationTest, ListCreationHandshakeTakesTheOfferedAddress) {
  deposit(RequestStream::listCreation());
  peer.send({0x100});
  run(10);
  // Answering poll 0x100 the station sends 0x000 and 0x0FF; after the peer's five words offering
  // address 7 twice it adds one more 0x007 and keeps 7 in eofChar.
  EXPECT_EQ(takeWire(), words({0x100, 0x000, 0x0FF}));
  peer.send({0x0F4, 0x000, 0x000, 0x007, 0x007});
  run(10);
  EXPECT_EQ(takeWire(), words({0x0F4, 0x000, 0x000, 0x007, 0x007, 0x007}));
  EXPECT_EQ(station().state().eofChar, 7);
  EXPECT_EQ(station().escapeFunction(escape::kAddressAssigned), port_result::kDone);
  EXPECT_FALSE(station().busArea().armed(0));
  // kClearAddressAssigned resets the flag, so the next query reports failed.
  ASSERT_EQ(station().escapeFunction(escape::kClearAddressAssigned), port_result::kDone);
  EXPECT_EQ(station().escapeFunction(escape::kAddressAssigned), port_result::kFailed);
}

TEST_F(BusStationTest, OfferedAddress17Aborts) {
  deposit(RequestStream::listCreation());
  peer.send({0x100});
  run(10);
  // The same exchange offering 17 ends without the closing word: eofChar stays 0 and no address is
  // assigned.
  peer.send({0x0F4, 0x000, 0x000, 0x011, 0x011});
  run(10);
  EXPECT_EQ(takeWire(), words({0x100, 0x000, 0x0FF, 0x0F4, 0x000, 0x000, 0x011, 0x011}));
  EXPECT_EQ(station().state().eofChar, 0);
  EXPECT_EQ(station().escapeFunction(escape::kAddressAssigned), port_result::kFailed);
  EXPECT_FALSE(station().busArea().armed(0));
}

TEST_F(BusStationTest, HeldAddressAnswersItsPollWithTwoZerosAfterAnEnumeration) {
  deposit(RequestStream::listCreation());
  peer.send({0x100});
  run(10);
  peer.send({0x0F4, 0x000, 0x000, 0x007, 0x007});
  run(10);
  takeWire();
  // Until an enumeration has been announced, the poll of the held address 7 gets no reply.
  peer.send({0x107});  // no enumeration announced: nothing to say
  run(10);
  // After 0x1F0 the next poll of address 7 is answered with two zero data words.
  peer.send({0x1F0, 0x107});
  run(10);
  EXPECT_EQ(takeWire(), words({0x107, 0x1F0, 0x107, 0x000, 0x000}));
}

TEST_F(BusStationTest, TalkerAnswersThePollOfItsChannel) {
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
  subChannels[1] = 0xABCD;  // code 1
  // Registers channel 58 with the value 0x03E8 and a sub-channel table whose code 1 holds 0xABCD.
  deposit(RequestStream::talkerRegistration(58, 0x03E8, subChannels));
  peer.send({0x13A});
  run(10);
  // The channel's poll 0x13A is answered with 0x03E8 split into 0x003 and 0x0E8.
  EXPECT_EQ(takeWire(), words({0x13A, 0x003, 0x0E8}));

  // Another station reads sub-channel code 1 of channel 58, then writes code 16.
  peer.send({0x1FC, 0x03A, 0x001});
  run(10);
  // A read of code 1 on channel 58 gets 0xABCD back as 0x0AB and 0x0CD.
  EXPECT_EQ(takeWire(), words({0x1FC, 0x03A, 0x001, 0x0AB, 0x0CD}));
  peer.send({0x1F4, 0x03A, 0x010, 0x012, 0x034});
  run(10);
  const auto area = station().busArea();
  // The write of code 16 lands in slot 58 at offsets 9 and 10, high byte first.
  EXPECT_EQ(area.slots[58][3 + 2 * 3], 0x12);
  EXPECT_EQ(area.slots[58][4 + 2 * 3], 0x34);

  // After removal the poll gets no reply: only the poll word is on the wire.
  deposit(RequestStream::talkerRemoval(58));
  takeWire();
  peer.send({0x13A});
  run(10);
  EXPECT_EQ(takeWire(), words({0x13A}));
}

TEST_F(BusStationTest, IdentityAndNetworkCommandRequests) {
  deposit(RequestStream::identityQuery(5, 78));
  peer.send({0x105});
  run(10);
  peer.send({0x02D, 0x012, 0x03C});  // ID, Version, BufferSize from the instrument
  run(10);
  // Asks address 5 with 0x1F1 and 78 (0x04E); the three answer bytes are kept as xonChar 0x2D and
  // xonLim 0x123C, and xoffChar becomes 1.
  EXPECT_EQ(takeWire(), words({0x105, 0x1F1, 0x04E, 0x02D, 0x012, 0x03C}));
  ControlBlock block = station().state();
  EXPECT_EQ(block.xonChar, 0x2D);
  EXPECT_EQ(block.xonLim, 0x123C);
  EXPECT_EQ(block.xoffChar, 1);

  deposit(RequestStream::networkCommand(5, 0x10, 0x20, 0xF0));
  peer.send({0x105});
  run(10);
  // The checksum is the sum of the three bytes modulo 256: 0x10 + 0x20 + 0xF0 = 0x120, sent as
  // 0x020.
  EXPECT_EQ(takeWire(), words({0x105, 0x1F3, 0x010, 0x020, 0x0F0, 0x020}));  // sum modulo 256
  EXPECT_EQ(station().state().xoffChar, 1);
}

TEST_F(BusStationTest, SubChannelWriteIsAcknowledgedWithItsChannel) {
  deposit(RequestStream::subChannelWrite(5, 58, 22, 0xBEEF));
  peer.send({0x105});
  run(10);
  // Code 22 goes out as 0x016 and 0xBEEF as two bytes high first; xoffChar records channel 58 and
  // slot 5 is disarmed.
  EXPECT_EQ(takeWire(), words({0x105, 0x1F4, 0x03A, 0x016, 0x0BE, 0x0EF}));
  EXPECT_EQ(station().state().xoffChar, 58);
  EXPECT_FALSE(station().busArea().armed(5));
}

TEST_F(BusStationTest, SlotKeepsAtMost47Bytes) {
  RequestStream stream;
  stream.add(5, RequestCode::kSelectSlot);
  for (int i = 1; i <= 48; ++i)
    stream.add(static_cast<std::uint8_t>(i), RequestCode::kAppendToSlot);
  deposit(stream);
  const auto area = station().busArea();
  // After 48 appends the 47th byte sits at index 47 and index 0 is untouched; the 48th is dropped
  // and does not spill into slot 6.
  EXPECT_EQ(area.slots[5][47], 47);
  EXPECT_EQ(area.slots[5][0], 0);
  EXPECT_EQ(area.slots[6], BusArea::Slot{});
}

TEST_F(BusStationTest, SilenceTimeOutCountsFromTheLastCommandWord) {
  deposit(RequestStream::silenceTimeout(1000));
  EXPECT_EQ(station().busArea().silenceTimeout, 1000u);
  peer.send({0x115});
  // At 999 run units after command word 0x115 the 1000-unit timeout has not yet passed.
  run(999);
  EXPECT_EQ(station().escapeFunction(escape::kSilence), port_result::kFailed);
  peer.send({0x015});  // data words do not count
  // The data word 0x015 does not restart the count, so 1001 units after the command the line
  // counts as silent.
  run(2);
  EXPECT_EQ(station().escapeFunction(escape::kSilence), port_result::kDone);
}

TEST_F(BusStationTest, FullReceiveQueueDropsWordsAndReportsOverflow) {
  // A receive queue of size 4 holds only the first two of the three words; the third is dropped
  // and flagged.
  station().setQueueSizes(4, BusStation::kDefaultQueueSize);
  peer.send({0x001, 0x002, 0x003});
  run(10);
  EXPECT_EQ(received(), words({0x001, 0x002}));
  EXPECT_EQ(station().takeErrors(), line_error::kQueueOverflow);
  // takeErrors clears what it returns, so a second call gives 0.
  EXPECT_EQ(station().takeErrors(), 0u);
}

TEST_F(BusStationTest, PauseStopsReceptionAndResumeRestartsTheMachines) {
  deposit(RequestStream::subChannelRead(5, 58, 81));
  peer.send({0x105});
  run(10);
  // Step 16 is where the station waits for the read's value after sending the request.
  ASSERT_EQ(station().busArea().requestStep, 16);  // awaiting the value
  ASSERT_EQ(station().escapeFunction(escape::kPause), port_result::kDone);
  peer.send({0x012});
  run(10);
  // receivedCount stays at 8 while paused: the 0x012 sent during the pause stays in the UART.
  EXPECT_EQ(station().receivedCount(), 8u);  // the request's words before the pause only
  ASSERT_EQ(station().escapeFunction(escape::kResume), port_result::kDone);
  // Resume sets the request machine back to step 0, so the held 0x012 is then received as a plain
  // word and xonChar is not filled.
  EXPECT_EQ(station().busArea().requestStep, 0);
  run(1);
  // The word the UART held during the pause is read on resume, by machines back at step 0.
  EXPECT_EQ(received(), words({0x105, 0x1FC, 0x03A, 0x051, 0x012}));
  EXPECT_EQ(station().state().xonChar, 0);
}

TEST_F(BusStationTest, EscapeCodes) {
  EXPECT_EQ(station().escapeFunction(escape::kWarmedUp), port_result::kDone);
  EXPECT_EQ(station().escapeFunction(escape::kSetRts), port_result::kDone);
  // The fixture's line reflects RTS as CTS and DTR as DSR, so modemStatus shows each change.
  EXPECT_TRUE(station().modemStatus() & uart::kCts);
  EXPECT_EQ(station().escapeFunction(escape::kClearRts), port_result::kDone);
  EXPECT_FALSE(station().modemStatus() & uart::kCts);
  EXPECT_EQ(station().escapeFunction(escape::kSetDtr), port_result::kDone);
  EXPECT_TRUE(station().modemStatus() & uart::kDsr);
  // Codes not handled, negative ones included, report kUnknownEscape.
  for (int unknown : {14, 100, 200, 209, 218, -1})
    EXPECT_EQ(station().escapeFunction(unknown), port_result::kUnknownEscape) << unknown;
}

TEST_F(BusStationTest, SetStateChecksAndKeepsTheStatusFields) {
  ControlBlock block;
  block.baudRate = 1;
  // Each invalid field gets its own result: a baud rate of 1, nine data bits, a parity value of 5.
  EXPECT_EQ(station().setState(block), port_result::kBaudRate);
  block = ControlBlock{};
  block.byteSize = 9;
  EXPECT_EQ(station().setState(block), port_result::kByteSize);
  block = ControlBlock{};
  block.parity = 5;
  EXPECT_EQ(station().setState(block), port_result::kLineSettings);
  block = ControlBlock{};
  block.baudRate = 19200;
  block.xonLim = 0;
  block.xonChar = 97;
  block.xoffChar = 98;
  ASSERT_EQ(station().setState(block), port_result::kDone);
  // A valid block is kept whole, fields setState does not check included, and its baud rate
  // reaches the UART.
  EXPECT_EQ(station().state(), block);
  EXPECT_EQ(pc.uart().baud(), 19200u);
}

class WarmUpTest : public BusFixture {};

// After kStartBusMode, words heard within the warm-up are discarded and kWarmedUp reports failed;
// after 510 run units in all it reports done and new words are queued.
TEST_F(WarmUpTest, BytesWithinTheWarmUpAreNeverQueued) {
  station().open();
  ASSERT_EQ(station().setState(ControlBlock{}), port_result::kDone);
  ASSERT_EQ(station().escapeFunction(escape::kStartBusMode), port_result::kDone);
  EXPECT_EQ(station().escapeFunction(escape::kWarmedUp), port_result::kFailed);
  peer.send({0x100, 0x001});
  run(490);
  EXPECT_TRUE(received().empty());
  run(20);
  EXPECT_EQ(station().escapeFunction(escape::kWarmedUp), port_result::kDone);
  peer.send({0x102});
  run(10);
  EXPECT_EQ(received(), words({0x102}));
}

}  // namespace
}  // namespace zelbus
