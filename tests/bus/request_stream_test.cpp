/*
 * Tests RequestStream, a list of (value, code) pairs serialised as alternating value and code
 * bytes. Each named builder must give exactly its pairs, and the byte count must be twice the pair
 * count. add returns the stream, so streams can be built and extended by chaining.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "bus/request_stream.h"

namespace zelbus {
namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Converts the stream into plain int pairs, so that vectors can be compared and failures print
// readably.
Pairs pairsOf(const RequestStream& stream) {
  Pairs pairs;
  for (std::size_t i = 0; i < stream.pairCount(); ++i) {
    const auto pair = stream.pair(i);
    pairs.emplace_back(pair.value, pair.code);
  }
  return pairs;
}

// Word i is 0x0100 × i + 0xA0 + i, that is high byte i and low byte 0xA0 + i (i = 3 gives 0x03A3),
// so every word differs and an order mistake shows.
std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerWords() {
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> words{};
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::uint16_t>(0x0100 * i + 0xA0 + i);
  return words;
}

// Select 0x30 with code 4, send 0xBEEF high byte first as two code-2 pairs, then each word high
// byte then low byte, and arm with 1 and code 3.
Pairs talkerRegistrationPairs() {
  Pairs pairs{{0x30, 4}, {0xBE, 2}, {0xEF, 2}};
  for (std::uint16_t word : talkerWords()) {
    pairs.emplace_back(word >> 8, 2);
    pairs.emplace_back(word & 0xFF, 2);
  }
  pairs.emplace_back(1, 3);
  return pairs;
}

TEST(RequestStreamTest, BuildersGiveExactlyTheirPairs) {
  const std::array<std::uint8_t, 4> frame{0x15, 0x00, 0xFF, 0x80};
  // Multi-byte time values go low byte first with their own code (5 for silence, 6 for warm-up,
  // 0xFFFF01 giving 01, FF, FF, 00), while sub-channel write data goes high byte first; empty data
  // bytes give an empty stream.
  const std::vector<std::pair<std::string, std::pair<RequestStream, Pairs>>> cases = {
      {"list creation", {RequestStream::listCreation(), {{0, 4}, {1, 3}}}},
      {"silence time-out",
       {RequestStream::silenceTimeout(0x12345678),
        {{0, 4}, {0x78, 5}, {0x56, 5}, {0x34, 5}, {0x12, 5}}}},
      {"silence time-out zero",
       {RequestStream::silenceTimeout(0), {{0, 4}, {0, 5}, {0, 5}, {0, 5}, {0, 5}}}},
      {"warm-up time",
       {RequestStream::warmUpTime(0xFFFF01), {{0, 4}, {0x01, 6}, {0xFF, 6}, {0xFF, 6}, {0, 6}}}},
      {"identity query",
       {RequestStream::identityQuery(5, 0x40), {{5, 4}, {0xF1, 2}, {0x40, 2}, {1, 3}}}},
      {"sub-channel read",
       {RequestStream::subChannelRead(5, 0x40, 0x07),
        {{5, 4}, {0xFC, 2}, {0x40, 2}, {0x07, 2}, {1, 3}}}},
      {"sub-channel write",
       {RequestStream::subChannelWrite(5, 0x40, 0x07, 0xABCD),
        {{5, 4}, {0xF4, 2}, {0x40, 2}, {0x07, 2}, {0xAB, 2}, {0xCD, 2}, {1, 3}}}},
      {"network command",
       {RequestStream::networkCommand(20, 0x01, 0x02, 0x03),
        {{20, 4}, {0xF3, 2}, {0x01, 2}, {0x02, 2}, {0x03, 2}, {1, 3}}}},
      {"talker registration",
       {RequestStream::talkerRegistration(0x30, 0xBEEF, talkerWords()), talkerRegistrationPairs()}},
      {"talker removal", {RequestStream::talkerRemoval(0x30), {{0x30, 4}, {0, 3}}}},
      {"data bytes",
       {RequestStream::dataBytes(frame), {{0x15, 0}, {0x00, 0}, {0xFF, 0}, {0x80, 0}}}},
      {"no data bytes", {RequestStream::dataBytes({}), {}}},
  };
  for (const auto& [name, test] : cases) {
    SCOPED_TRACE(name);
    const auto& [stream, expected] = test;
    EXPECT_EQ(pairsOf(stream), expected);
    // Each pair serialises to two bytes.
    EXPECT_EQ(stream.bytes().size(), 2 * expected.size());
  }
  // 1 select, 2 data bytes, 40 words of 2 bytes, 1 arm.
  EXPECT_EQ(talkerRegistrationPairs().size(), 1u + 2 + 80 + 1);
}

TEST(RequestStreamTest, BytesAlternateValueAndCodeAndStreamsConcatenate) {
  RequestStream stream = RequestStream::talkerRemoval(0x22);
  // The bytes that follow show kSelectSlot is 4, kArmSlot 3, kSendCommand 1 and kSendData 0.
  stream.add(0xEE, RequestCode::kSendCommand).add(0x7F, RequestCode::kSendData);
  EXPECT_EQ(stream.bytes(), (std::vector<std::uint8_t>{0x22, 4, 0, 3, 0xEE, 1, 0x7F, 0}));
  EXPECT_EQ(stream, RequestStream()
                        .add(0x22, RequestCode::kSelectSlot)
                        .add(0, RequestCode::kArmSlot)
                        .add(0xEE, RequestCode::kSendCommand)
                        .add(0x7F, RequestCode::kSendData));
}

}  // namespace
}  // namespace zelbus
