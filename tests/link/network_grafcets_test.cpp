/*
 * Drives NetworkGrafcets with raw bus words and checks what it records: displays found by polling,
 * installed channels with their values, and identity replies cached by channel. Each word goes to
 * the display, channel and identity listeners in that order, so every test sees the three grafcets
 * run side by side on one stream and fill the lists and the cache the fixture owns.
 */
#include "link/network_grafcets.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace zelbus {
namespace {

class NetworkGrafcetsTest : public ::testing::Test {
 protected:
  // displayChannel goes to the channel listing alone; the default 2 gives it an address to list
  // under, and a listing with 0 records nothing.
  void feed(std::initializer_list<std::uint16_t> raws, int displayChannel = 2) {
    for (auto raw : raws) {
      grafcets.ListDisplayChannels(BusWord(raw));
      grafcets.ListInstalledChannels(BusWord(raw), displayChannel);
      grafcets.ListIdentities(BusWord(raw));
    }
  }

  ChannelList dispChannels, channels, channelValues;
  IdCache idCache{};
  // Built after the three lists and the cache it is given, since members are initialised in
  // declaration order.
  NetworkGrafcets grafcets{dispChannels, channels, channelValues, idCache};
};

TEST_F(NetworkGrafcetsTest, DisplayIsListedWhenItsPollIsFollowedByTwoDataWords) {
  feed({0x1F0, 0x105, 0x012, 0x034});
  EXPECT_EQ(dispChannels, (ChannelList{{"005", 5}}));
  EXPECT_EQ(grafcets.displayStep(), 10);
}

TEST_F(NetworkGrafcetsTest, ChannelCommandDropsTheDisplayGrafcetBackToRest) {
  feed({0x1F0, 0x105, 0x012, 0x120});
  EXPECT_TRUE(dispChannels.empty());
  EXPECT_EQ(grafcets.displayStep(), 0);
}

TEST_F(NetworkGrafcetsTest, ChannelIsListedWithItsValueUnlessExcluded) {
  grafcets.startListing();
  // 0x130 names channel 48, and its data words 0x001 and 0x002 make 0x0102 with the first byte
  // high; 0x121 names channel 33, inside the excluded 33..42 range, so its value never lands.
  feed({0x1F0, 0x130, 0x001, 0x002, 0x121, 0x003, 0x004});
  EXPECT_EQ(channels, (ChannelList{{"048", 48}}));
  EXPECT_EQ(channelValues, (ChannelList{{"048", 0x0102}}));
  EXPECT_TRUE(grafcets.FListingInstalledChannels);
}

TEST_F(NetworkGrafcetsTest, ListingNeedsTheFlagAndAnAddress) {
  feed({0x1F0, 0x130, 0x001, 0x002});  // not listing
  grafcets.startListing();
  feed({0x1F0, 0x130, 0x001, 0x002}, 0);  // no address yet
  EXPECT_TRUE(channels.empty());
  EXPECT_EQ(grafcets.FEnumNet, 0);
}

TEST_F(NetworkGrafcetsTest, EndOfEnumerationEndsTheListing) {
  grafcets.startListing();
  feed({0x1F0, 0x1EE});
  EXPECT_FALSE(grafcets.FListingInstalledChannels);
  grafcets.startListing();
  feed({0x1F0, 0x130, 0x001, 0x1EE});  // in step 30
  EXPECT_FALSE(grafcets.FListingInstalledChannels);
  EXPECT_TRUE(channels.empty());
}

TEST_F(NetworkGrafcetsTest, ExcludedChannels) {
  for (int channel = 21; channel <= 238; ++channel) {
    const bool excluded = channel == 26 || (channel >= 33 && channel <= 42) || channel == 46 ||
                          (channel >= 53 && channel <= 57) || channel == 73 || channel == 74 ||
                          (channel >= 185 && channel <= 187);
    EXPECT_EQ(NetworkGrafcets::excludedChannel(channel), excluded) << channel;
  }
}

TEST_F(NetworkGrafcetsTest, IdentityRepliesAreCached) {
  // 0x016 names channel 22; the three data bytes that follow become id 45, version 165 and buffer
  // size 60.
  feed({0x1F1, 0x016, 0x02D, 0x0A5, 0x03C});
  ASSERT_TRUE(idCache[22].valid);
  EXPECT_EQ(idCache[22].identity, (Identity{45, 165, 60}));
  // A command word before the last byte discards the reply.
  feed({0x1F1, 0x017, 0x02D, 0x0A5, 0x101, 0x03C});
  EXPECT_FALSE(idCache[23].valid);
  // Channel bytes 1 and above 237 are no identities.
  feed({0x1F1, 0x001, 0x02D, 0x0A5, 0x03C, 0x1F1, 0x0EE, 0x02D, 0x0A5, 0x03C});
  EXPECT_FALSE(idCache[1].valid);
  EXPECT_FALSE(idCache[238].valid);
}

TEST_F(NetworkGrafcetsTest, WarmListWatchSeesAWholeEnumeration) {
  // Only the 0x1EE that ends an enumeration opened by 0x1F0 returns true; the one before any 0x1F0
  // and the repeat right after do not.
  EXPECT_FALSE(grafcets.WatchWarmList(BusWord(0x1EE)));
  EXPECT_FALSE(grafcets.WatchWarmList(BusWord(0x1F0)));
  EXPECT_FALSE(grafcets.WatchWarmList(BusWord(0x102)));
  EXPECT_TRUE(grafcets.WatchWarmList(BusWord(0x1EE)));
  EXPECT_FALSE(grafcets.WatchWarmList(BusWord(0x1EE)));
}

}  // namespace
}  // namespace zelbus
