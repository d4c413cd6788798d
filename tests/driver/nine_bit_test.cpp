#include "driver/nine_bit.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

TEST(NineBit, ParitySelectionMakesTheParityBitTheNinthBit) {
  struct Case {
    std::uint8_t value;
    bool ninthBit;
    bool evenSelected;
  };
  const Case cases[] = {
      {0x35, true, false},  // four ones, command: odd parity, parity bit 1
      {0x34, true, true},   // three ones, command: even parity
      {0x35, false, true}, {0x34, false, false}, {0x00, false, true}, {0xFF, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(nine_bit::evenParityFor(c.value, c.ninthBit), c.evenSelected);
    EXPECT_EQ(nine_bit::parityBit(c.value, c.evenSelected), c.ninthBit);
  }
}

TEST(NineBit, ReceivedNinthBitComesFromSelectionAndParityError) {
  // Under even selection a byte with an odd number of ones and no parity error is a command.
  EXPECT_TRUE(nine_bit::receivedNinthBit(0x34, true, false));
  EXPECT_FALSE(nine_bit::receivedNinthBit(0x34, true, true));
  EXPECT_FALSE(nine_bit::receivedNinthBit(0x34, false, false));
  EXPECT_TRUE(nine_bit::receivedNinthBit(0x34, false, true));
  // Every byte and ninth bit survives sending and receiving under either selection.
  for (int value = 0; value < 256; ++value)
    for (bool ninth : {false, true})
      for (bool even : {false, true}) {
        const auto v = static_cast<std::uint8_t>(value);
        const bool error = nine_bit::parityError(v, ninth, even);
        ASSERT_EQ(nine_bit::receivedNinthBit(v, even, error), ninth);
      }
}

}  // namespace
}  // namespace zelbus
