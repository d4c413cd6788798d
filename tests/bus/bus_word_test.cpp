/*
 * Tests BusWord, a 16-bit word whose low byte is the value and whose high byte is the kind: 0 for
 * data, 1 for command, and 2 or more for status. Value tests check the kind as well as the byte,
 * and fromBytes takes the low byte first. The address helpers split addresses into displays and
 * channels.
 */
#include <gtest/gtest.h>

#include "bus/bus_word.h"

namespace zelbus {
namespace {

TEST(BusWordTest, KindsAndValues) {
  struct Case {
    BusWord word;
    std::uint8_t value;
    std::uint8_t kind;
    bool data;
    bool command;
    bool status;
  };
  // Each case is copied out of the list, which is enough since it is only read.
  for (const Case c : {
           Case{BusWord::data(0x00), 0x00, 0, true, false, false},
           Case{BusWord::data(0xFF), 0xFF, 0, true, false, false},
           Case{BusWord::command(0xF1), 0xF1, 1, false, true, false},
           Case{BusWord::command(0x00), 0x00, 1, false, true, false},
           Case{BusWord::symbol(0x2A, false), 0x2A, 0, true, false, false},
           Case{BusWord::symbol(0x2A, true), 0x2A, 1, false, true, false},
           Case{BusWord(0x01FF), 0xFF, 1, false, true, false},
           Case{BusWord(0x0200), 0x00, 2, false, false, true},
           Case{BusWord(0x0317), 0x17, 3, false, false, true},
           Case{BusWord(0xFFFF), 0xFF, 0xFF, false, false, true},
       }) {
    SCOPED_TRACE(testing::Message() << "raw 0x" << std::hex << c.word.raw());
    EXPECT_EQ(c.word.value(), c.value);
    EXPECT_EQ(c.word.kind(), c.kind);
    EXPECT_EQ(c.word.isData(), c.data);
    EXPECT_EQ(c.word.isCommand(), c.command);
    EXPECT_EQ(c.word.isStatus(), c.status);
  }
}

TEST(BusWordTest, ValueTestsCheckTheKindToo) {
  EXPECT_TRUE(BusWord::command(0xEE).isCommand(0xEE));
  EXPECT_FALSE(BusWord::data(0xEE).isCommand(0xEE));
  EXPECT_FALSE(BusWord::command(0xEE).isCommand(0xF0));
  EXPECT_TRUE(BusWord::data(0x15).isData(0x15));
  EXPECT_FALSE(BusWord::command(0x15).isData(0x15));
  // A status word whose low byte matches is neither.
  EXPECT_FALSE(BusWord(0x0215).isData(0x15));
  EXPECT_FALSE(BusWord(0x0215).isCommand(0x15));
}

TEST(BusWordTest, FromBytesIsLittleEndian) {
  // fromBytes(0xF0, 0x01) puts 0xF0 in the low byte and kind 1 in the high byte, which is a
  // command.
  EXPECT_EQ(BusWord::fromBytes(0xF0, 0x01), BusWord::command(0xF0));
  EXPECT_EQ(BusWord::fromBytes(0x80, 0x00), BusWord::data(0x80));
  EXPECT_EQ(BusWord::fromBytes(0x34, 0x12).raw(), 0x1234);
  EXPECT_EQ(BusWord::fromBytes(0xFF, 0xFF).raw(), 0xFFFF);
  // The same value with another kind makes a different word.
  EXPECT_NE(BusWord::data(0x01), BusWord::command(0x01));
}

TEST(BusAddressTest, DisplayAndChannelRanges) {
  EXPECT_FALSE(address::isDisplay(address::kMaster));
  // Displays run from 2 to 20, and the master address is not among them.
  EXPECT_TRUE(address::isDisplay(2));
  EXPECT_TRUE(address::isDisplay(20));
  EXPECT_FALSE(address::isDisplay(21));
  EXPECT_FALSE(address::isChannel(20));
  // Channels run from 21 to 238; the list-creation address is outside that range.
  EXPECT_TRUE(address::isChannel(21));
  EXPECT_TRUE(address::isChannel(238));
  EXPECT_FALSE(address::isChannel(239));
  EXPECT_FALSE(address::isChannel(address::kListCreation));
}

}  // namespace
}  // namespace zelbus
