/*
 * Tests the sub_channel helpers: codeOf maps an index from 0 to kCount - 1 to its code and indexOf
 * maps a code back, with nullopt outside the table. The mapping is not ordered (22 gives 81, 39
 * gives 71), so the loop checks the round trip for every index. readable and writable depend on
 * both the channel and the index; on channel 56, for example, index 5 can be written but not read.
 */
#include "bus/sub_channels.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

TEST(SubChannels, IndexAndCode) {
  EXPECT_EQ(sub_channel::codeOf(22), 81);
  EXPECT_EQ(sub_channel::codeOf(39), 71);
  EXPECT_EQ(sub_channel::indexOf(82), 23);
  EXPECT_EQ(sub_channel::codeOf(40), std::nullopt);
  EXPECT_EQ(sub_channel::codeOf(-1), std::nullopt);
  EXPECT_EQ(sub_channel::indexOf(2), std::nullopt);
  for (int index = 0; index < sub_channel::kCount; ++index)
    EXPECT_EQ(sub_channel::indexOf(*sub_channel::codeOf(index)), index);
}

TEST(SubChannels, Availability) {
  struct Case {
    int channel, index;
    bool readable, writable;
  };
  const Case cases[] = {
      {150, 0, false, false},  {58, 0, true, true},     {150, 22, true, true},
      {150, 24, false, false}, {56, 5, false, true},    {61, 21, true, true},
      {61, 1, false, false},   {5, 0, true, true},      {5, 24, true, true},
      {238, 39, true, true},   {239, 22, false, false}, {58, 40, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channel << "/" << c.index);
    EXPECT_EQ(sub_channel::readable(c.channel, c.index), c.readable);
    EXPECT_EQ(sub_channel::writable(c.channel, c.index), c.writable);
  }
}

}  // namespace
}  // namespace zelbus
