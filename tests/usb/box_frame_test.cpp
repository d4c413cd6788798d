/*
 * Tests the framing used to talk to the box: encoding a command and its data into an escaped,
 * checksummed frame, and decoding a byte stream back into replies, forwarded bus traffic or drop
 * reasons. decoderInto wires a decoder's three callbacks to a Decoded record, and each test feeds
 * encoded frames, whole, split or damaged, then checks what landed in it.
 */
#include "usb/box_frame.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each pair holds the code or command as int beside its data bytes.
struct Decoded {
  std::vector<std::pair<int, Bytes>> replies;
  std::vector<std::pair<int, Bytes>> traffic;
  std::vector<std::string> dropped;
};

// The callbacks capture out by reference, so out must outlive the decoder; a reply frame with
// command 0x87 arrives here as code 0x07.
BoxFrameDecoder decoderInto(Decoded& out) {
  return BoxFrameDecoder({
      [&](std::uint8_t code, std::span<const std::uint8_t> data) {
        out.replies.emplace_back(code, Bytes(data.begin(), data.end()));
      },
      [&](std::uint8_t command, std::span<const std::uint8_t> data) {
        out.traffic.emplace_back(command, Bytes(data.begin(), data.end()));
      },
      [&](const std::string& reason, bool) { out.dropped.push_back(reason); },
  });
}

TEST(BoxFrame, EscapesFromTheLengthByteOn) {
  // 0x7E, length 5, command 0x47 (ReadSubChannel, reply wanted), data 0x7E 0x7D.
  const Bytes data = {0x7E, 0x7D};
  // The checksum is the low byte of the sum of flag, length, command and data before escaping; the
  // length counts itself, the command, the data and the checksum, 5 here.
  const std::uint8_t sum = static_cast<std::uint8_t>(0x7E + 5 + 0x47 + 0x7E + 0x7D);
  EXPECT_EQ(box_frame::encode(0x47, data), (Bytes{0x7E, 0x05, 0x47, 0x7D, 0x5E, 0x7D, 0x5D, sum}));
  // A length of 0x7E and a checksum of 0x7D are escaped too.
  const Bytes long_(0x7B, 0x00);
  // 0x7B data bytes give a length of 0x7B + 3 = 0x7E, which is escaped as 0x7D 0x5E.
  const Bytes frame = box_frame::encode(0x09, long_);
  EXPECT_EQ(frame[1], 0x7D);
  EXPECT_EQ(frame[2], 0x5E);
  const Bytes sumIs7E = {0xFB};  // 0x7E + 0x04 + 0x01 + 0xFB = 0x17E
  const Bytes checked = box_frame::encode(0x01, sumIs7E);
  EXPECT_EQ(Bytes(checked.end() - 2, checked.end()), (Bytes{0x7D, 0x5E}));
}

TEST(BoxFrame, FramesRoundTripAcrossAnyChunking) {
  Decoded out;
  BoxFrameDecoder decoder = decoderInto(out);
  const Bytes reply = box_frame::encode(0x87, Bytes{0x01, 0x12, 0x7E});
  // Cut right after the escape byte.
  const auto cut = std::find(reply.begin() + 1, reply.end(), 0x7D) + 1;
  decoder.feed(Bytes(reply.begin(), cut));
  EXPECT_TRUE(out.replies.empty());
  decoder.feed(Bytes(cut, reply.end()));
  ASSERT_EQ(out.replies.size(), 1u);
  EXPECT_EQ(out.replies[0], (std::pair<int, Bytes>{0x07, {0x01, 0x12, 0x7E}}));
  // One byte at a time, with garbage before the flag.
  decoder.feed(Bytes{0x00, 0x33});
  for (std::uint8_t byte : reply) decoder.feed(Bytes{byte});
  EXPECT_EQ(out.replies.size(), 2u);
  EXPECT_TRUE(out.dropped.empty());
}

TEST(BoxFrame, ForwardedTrafficBecomesBusWords) {
  // Each data byte is followed by a second byte: for command 0x20 the first is paired with 0x01
  // and the rest with 0x00, while 0x21 pairs every byte with 0x00.
  EXPECT_EQ(box_frame::trafficWords(0x20, Bytes{0xA1, 0x02}), (Bytes{0xA1, 0x01, 0x02, 0x00}));
  EXPECT_EQ(box_frame::trafficWords(0x21, Bytes{0xA1, 0x02}), (Bytes{0xA1, 0x00, 0x02, 0x00}));
  Decoded out;
  BoxFrameDecoder decoder = decoderInto(out);
  // The traffic callback gets the raw command and data, not the words.
  decoder.feed(box_frame::encode(0x20, Bytes{0xA1, 0x02}));
  EXPECT_EQ(out.traffic, (std::vector<std::pair<int, Bytes>>{{0x20, {0xA1, 0x02}}}));
}

TEST(BoxFrame, DamagedAndUnknownFramesAreDropped) {
  Decoded out;
  BoxFrameDecoder decoder = decoderInto(out);
  Bytes bad = box_frame::encode(0x87, Bytes{0x01});
  // Flipping one checksum bit makes the frame fail its check.
  bad.back() ^= 1;
  decoder.feed(bad);
  decoder.feed(box_frame::encode(0x87, Bytes{}));  // a reply without its status byte
  decoder.feed(box_frame::encode(0x45, Bytes{0x01}));
  decoder.feed(box_frame::encode(0x33, Bytes{0x01}));
  // Unknown commands are named in decimal: 0x45 is 69 and 0x33 is 51.
  EXPECT_EQ(out.dropped, (std::vector<std::string>{"Trame ignorée : Erreur de CHK",
                                                   "Trame ignorée : réponse sans octet d'état",
                                                   "Trame ignorée : le code CMD 69 est inconnu",
                                                   "Trame ignorée : le code CMD 51 est inconnu"}));
  EXPECT_TRUE(out.replies.empty());
  // The decoder has resynchronised.
  decoder.feed(box_frame::encode(0x87, Bytes{0x01}));
  EXPECT_EQ(out.replies.size(), 1u);
}

TEST(BoxFrame, LengthBelowThreeIsDroppedAfter256Bytes) {
  Decoded out;
  BoxFrameDecoder decoder = decoderInto(out);
  // A declared length of 2 can never complete a frame, since three is the least, so the decoder
  // keeps collecting rather than dropping at once.
  decoder.feed(Bytes{0x7E, 0x02, 0x87});
  decoder.feed(Bytes(252, 0x01));
  // 255 bytes since the flag still drop nothing; the next two push it past the limit, after which
  // a good frame decodes again.
  EXPECT_TRUE(out.dropped.empty());
  decoder.feed(Bytes{0x01, 0x01});
  EXPECT_EQ(out.dropped, std::vector<std::string>{"Trame ignorée : taille limite dépassée (135)"});
  decoder.feed(box_frame::encode(0x87, Bytes{0x01}));
  EXPECT_EQ(out.replies.size(), 1u);
}

}  // namespace
}  // namespace zelbus
