/*
 * Tests the data-frame helpers (CRC, scrambling, frame layout), the FrameReplyParser state
 * machine, and TZelbusComm exchanging frames over a simulated boat. The parser is fed bus words
 * one at a time: Start sets the echo it expects, and step() shows where it stands. The
 * FrameExchange fixture opens the engine on a virtual port, taps each data symbol on the wire,
 * silences the master, and then puts channel 58 into download mode. All timing runs on a
 * VirtualClock, so the multi-second time-outs cost no real time.
 */
#include "bus/data_frame.h"

#include <gtest/gtest.h>

#include "link/frame_reply_parser.h"
#include "link/zelbus_comm.h"
#include "sim/boat_file.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DataFrame, CrcScramblingAndLayout) {
  const std::string check = "123456789";
  EXPECT_EQ(data_frame::FrameCRC(Bytes(check.begin(), check.end())), 0x2189);  // KERMIT
  const Bytes data = {0x00, 0x11, 0xFF, 0x80};
  // Scrambling with the same key twice restores the data, and a different key gives a different
  // result.
  const Bytes scrambled = data_frame::ScrambleBytes(data, 0x81);
  EXPECT_NE(scrambled, data);
  EXPECT_EQ(data_frame::ScrambleBytes(scrambled, 0x81), data);
  EXPECT_NE(data_frame::ScrambleBytes(data, 0x83), scrambled);

  const Bytes frame = data_frame::BuildFrame(1, 0x34, 0x12, 0x00, 7, data);
  ASSERT_EQ(frame.size(), 6 + data.size() + 2);
  EXPECT_EQ(frame.size(), data.size() + data_frame::kFrameOverhead);
  // The first byte is the code with bit 7 set (1 gives 0x81), followed by the three given bytes in
  // order, then 7, then the payload length 4. The payload is scrambled with 0x81, the same value
  // as that first byte.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 6), (Bytes{0x81, 0x34, 0x12, 0x00, 7, 4}));
  EXPECT_EQ(Bytes(frame.begin() + 6, frame.end() - 2), scrambled);
  // The CRC covers the header and scrambled payload, everything except its own two bytes.
  const std::uint16_t crc = data_frame::FrameCRC(std::span(frame).first(frame.size() - 2));
  EXPECT_EQ(frame[frame.size() - 2], crc >> 8) << "high byte first";
  EXPECT_EQ(frame.back(), crc & 0xFF);
}

// Feeds data words (and commands written as 0x1xx) to a parser.
void feed(FrameReplyParser& parser, std::initializer_list<std::uint16_t> words) {
  for (const std::uint16_t word : words) parser.Feed(BusWord(word));
}

TEST(FrameReplyParserTest, EchoThenReplyAmongOtherTraffic) {
  const Bytes reply = data_frame::BuildReply(3, Bytes{0x12, 0x34});
  FrameReplyParser parser;
  // The expected echo is 0x83 then 0x01; a command word that arrives between them does not break
  // the echo match.
  parser.Start({0x83, 0x01});
  feed(parser, {0x83, 0x115, 0x01});  // the echo, with a poll in between
  EXPECT_EQ(parser.step(), FrameReplyParser::Step::kReplyWait);
  feed(parser, {0x40, 0xFF});  // data above 11 before the reply is someone else's
  EXPECT_EQ(parser.step(), FrameReplyParser::Step::kReplyWait);
  for (const std::uint8_t byte : reply) parser.Feed(BusWord(byte));
  ASSERT_TRUE(parser.Complete());
  EXPECT_EQ(parser.ReplyCode, 3);
  EXPECT_EQ(parser.ReplyData, (Bytes{0x12, 0x34}));

  // The same reply with a CRC byte wrong is dropped.
  Bytes damaged = reply;
  damaged.back() ^= 1;
  parser.Start({0x83});
  feed(parser, {0x83});
  for (const std::uint8_t byte : damaged) parser.Feed(BusWord(byte));
  EXPECT_FALSE(parser.Complete());
  // A reply with a bad CRC is not accepted, and the parser returns to waiting for an echo.
  EXPECT_EQ(parser.step(), FrameReplyParser::Step::kEchoWait);
  for (const std::uint8_t byte : reply) parser.Feed(BusWord(byte));
  EXPECT_FALSE(parser.Complete()) << "waits for the echo of a new exchange";
}

TEST(FrameReplyParserTest, StepsOfTheOtherWords) {
  using Step = FrameReplyParser::Step;
  struct Case {
    Step from;
    std::vector<std::uint16_t> words;
    Step to;
  };
  const Case cases[] = {
      {Step::kReplyWait, {0x1F2}, Step::kBusyFirst},
      {Step::kReplyWait, {0x1F3}, Step::kCommandSkip1},
      {Step::kReplyWait, {0x115}, Step::kUnexpected},
      {Step::kUnexpected, {0x116}, Step::kUnexpected},
      {Step::kUnexpected, {0x05}, Step::kSkipOne},
      {Step::kUnexpected, {0x05, 0x120}, Step::kReplyWait},
      {Step::kUnexpected, {0x1F3, 0x01, 0x02, 0x115}, Step::kEchoWait},
      {Step::kReplyWait, {0x1F3, 0x01, 0x115}, Step::kReplyWait},
      {Step::kReplyWait, {0x1F3, 0x01, 0x02, 0x03}, Step::kSkipOne},
      {Step::kBusyWait, {0x115, 0x1F2, 0x3A, 0x3A}, Step::kReplyWait},
      {Step::kBusyWait, {0x1F2, 0x3A, 0x3B}, Step::kEchoWait},
      {Step::kBusyWait, {0x1F2, 0x13A}, Step::kEchoWait},
  };
  for (const Case& c : cases) {
    FrameReplyParser parser;
    // The cases starting from kReplyWait take no extra setup, so Start with no echo must leave the
    // parser in kReplyWait. kUnexpected is reached by feeding 0x115, as the third case checks.
    parser.Start({});
    if (c.from == Step::kBusyWait) parser.EnterBusyWait();
    if (c.from == Step::kUnexpected) feed(parser, {0x115});
    // The busy cases accept only the code set here: 0x1F2 followed by 0x3A twice leads to
    // kReplyWait, while 0x3B after the first 0x3A, or 0x13A, leads back to kEchoWait.
    parser.ExpectedReplyCode = 0x3A;
    for (const std::uint16_t word : c.words) parser.Feed(BusWord(word));
    EXPECT_EQ(parser.step(), c.to) << "case starting with word " << c.words.front();
  }
}

// An engine open on a boat whose master then falls silent, as in a firmware update, with the
// speedo on channel 58.
class FrameExchange : public testing::Test {
 protected:
  FrameExchange() {
    const auto description = sim::parseBoat(R"({
      "master": {"identity": {"id": 1, "version": 23, "bufferSize": 64}},
      "instruments": [{"name": "Loch", "channels": [
        {"channel": 58, "identity": {"id": 12, "version": 18, "bufferSize": 60}, "value": 100}]}]
    })");
    // The tap keeps only symbols with the parity bit clear, so dataOnWire holds the data bytes
    // sent, not the commands.
    boat = &ports.add("sim:frames", description);
    boat->wire().addTap([this](std::int64_t, const sim::WireSymbol& symbol) {
      if (!symbol.parityBit) dataOnWire.push_back(symbol.value);
    });
    engine.SetCommPort("sim:frames");
    engine.OpenLink();
    // The master is stopped after the link opens; the 100 ms virtual sleep lets the bus settle
    // before a test starts.
    boat->master().stop();
    clock.sleepMs(100);
  }

  // Puts channel 58 in download mode as an update does: 0x1F2 and the address.
  bool enterDownloadMode() {
    FrameReplyParser& parser = engine.frameParser();
    // The parser is prepared before the request is sent, so the instrument's answer is already
    // matched against code 58. The pump stops at 10 s of virtual time, and success needs reply
    // code 0 with the data {0}.
    parser.Start({});
    parser.EnterBusyWait();
    parser.ExpectedReplyCode = 58;
    engine.SendRequest(RequestStream()
                           .add(command::kBusy, RequestCode::kSendCommand)
                           .add(58, RequestCode::kSendData));
    const std::int64_t deadline = clock.monotonicMs() + 10'000;
    while (!parser.Complete() && clock.monotonicMs() < deadline) engine.PumpOnce();
    return parser.Complete() && parser.ReplyCode == 0 && parser.ReplyData == Bytes{0};
  }

  int framesSent(std::uint8_t code) const {
    // Counts every data byte equal to the code with bit 7 set, the value BuildFrame puts first in
    // each frame.
    return static_cast<int>(std::count(dataOnWire.begin(), dataOnWire.end(), code | 0x80));
  }

  // Members are initialised in declaration order, and each later one takes the clock or ports
  // declared above it.
  VirtualClock clock;
  Dispatcher dispatcher{clock};
  sim::VirtualBoatPorts ports{clock};
  TZelbusComm engine{clock, dispatcher, ports};
  sim::VirtualBoat* boat = nullptr;
  std::vector<std::uint8_t> dataOnWire;
};

TEST_F(FrameExchange, InstrumentInDownloadModeAnswers) {
  ASSERT_TRUE(enterDownloadMode());
  // SendFrame returns only when the exchange is over, so the reply can be read at once.
  engine.SendFrame(data_frame::kUploadPartial, 0, 0, 0, 12, Bytes{});
  ASSERT_TRUE(engine.frameParser().Complete());
  EXPECT_EQ(engine.frameParser().ReplyCode, data_frame::kUploadPartial);
  EXPECT_EQ(engine.frameParser().ReplyData,
            (Bytes{0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x01}))  // status, zone 000000h to 01FFFFh
      << "status, then the zone";
  EXPECT_EQ(framesSent(data_frame::kUploadPartial), 1);

  // A lost reply is tried again; a reply with a bad CRC is dropped.
  sim::BootLoader& loader = *boat->instrument(58)->bootLoader();
  loader.faults.lostReplies = 1;
  loader.faults.badCrcReplies = 1;
  dataOnWire.clear();
  engine.SendFrame(data_frame::kWrite, 0x00, 0x00, 0x01, 12, Bytes{0xAA, 0xBB});
  EXPECT_TRUE(engine.frameParser().Complete());
  // One lost reply and one reply with a bad CRC cost two extra tries: 3 frames in all.
  EXPECT_EQ(framesSent(data_frame::kWrite), 3);
  // The third address byte is the high one: 0x00, 0x00, 0x01 gives 0x01 << 16 = 0x10000.
  EXPECT_EQ(loader.flash()[0x10000], 0xAA);  // the flash starts at 000000h
  EXPECT_EQ(loader.flash()[0x10001], 0xBB);
}

TEST_F(FrameExchange, TriesAndTimeOutsByCode) {
  // Nobody in download mode: every try runs out its time.
  const std::pair<std::uint8_t, std::pair<int, std::int64_t>> cases[] = {
      {1, {3, 15'000}}, {11, {3, 15'000}}, {5, {1, 59'000}}, {3, {1, 10'000}}, {4, {1, 10'000}}};
  for (const auto& [code, expected] : cases) {
    dataOnWire.clear();
    const std::int64_t start = clock.monotonicMs();
    engine.SendFrame(code, 0, 0, 0, 0, Bytes{});
    const std::int64_t elapsed = clock.monotonicMs() - start;
    EXPECT_FALSE(engine.frameParser().Complete());
    EXPECT_EQ(framesSent(code), expected.first) << int(code);
    EXPECT_GE(elapsed, expected.second) << int(code);
    // The total must land within 50 ms above the expected sum of all tries' time-outs.
    EXPECT_LT(elapsed, expected.second + 50) << int(code);
  }
}

}  // namespace
}  // namespace zelbus
