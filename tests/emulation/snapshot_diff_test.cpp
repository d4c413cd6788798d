#include "emulation/snapshot_diff.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

void observe(TZelbusRecorder& recorder, std::initializer_list<std::uint16_t> words) {
  for (const std::uint16_t word : words) recorder.ObserveWord(BusWord(word));
}

using D = SnapshotDifference;

TEST(SnapshotDiffTest, ChannelsIdentitiesSubChannelsAndMemoryWords) {
  TZelbusRecorder before, after;
  before.OwnAddress = 2;
  after.OwnAddress = 3;
  // 58: data, identity, sub-channel 3, the last memory value read and the word at 256 change, the
  // word at 512 is read only after; 60 goes away; 92 comes.
  observe(before,
          {0x13A, 0x04, 0x1F, 0x1F1, 0x3A, 12,    18,   60,   0x1F4, 0x3A, 0x10,  0x00, 0x05,
           0x1F4, 0x3A, 0x51, 0x01,  0x00, 0x1FC, 0x3A, 0x52, 0x03,  0xFC, 0x13C, 0x00, 0x08});
  observe(after, {0x13A, 0x04,  0x20, 0x1F1, 0x3A,  12,   20,    60,   0x1F4, 0x3A,  0x10, 0x00,
                  0x07,  0x1F4, 0x3A, 0x51,  0x02,  0x00, 0x1FC, 0x3A, 0x52,  0x00,  0x09, 0x1F4,
                  0x3A,  0x51,  0x01, 0x00,  0x1FC, 0x3A, 0x52,  0x04, 0x00,  0x15C, 0x00, 0x01});
  const std::vector<D> expected = {
      {D::kOwnAddress, 0, "", 2, 3},
      {D::kData, 58, "", 0x041F, 0x0420},
      {D::kIdentity, 58, "", 0x0C123C, 0x0C143C},
      {D::kSubChannel, 58, "3", 5, 7},
      {D::kSubChannel, 58, "23", 0x03FC, 0x0400},
      {D::kMemory, 58, "256", 0x03FC, 0x0400},
      {D::kMemory, 58, "512", std::nullopt, 9},
      {D::kChannel, 60, "", 8, std::nullopt},
      {D::kChannel, 92, "", std::nullopt, 1},
  };
  EXPECT_EQ(DiffSnapshots(before, after), expected);
  // Without the data words, and a snapshot against itself.
  auto withoutData = expected;
  withoutData.erase(withoutData.begin() + 1);
  EXPECT_EQ(DiffSnapshots(before, after, false), withoutData);
  EXPECT_TRUE(DiffSnapshots(after, after).empty());
}

}  // namespace
}  // namespace zelbus
