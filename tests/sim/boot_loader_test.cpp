/*
 * Checks the simulated boot loader that answers the update frames. Handle takes a frame code, an
 * address and data, and may return a reply with a code, data and a bad-CRC flag. Its flash buffer
 * covers exactly the configured zone, and its sector count chooses between whole-program and
 * sector updates. The fault counters make chosen replies go missing, be refused or carry a bad
 * CRC, and can force the status byte.
 */
#include "sim/boot_loader.h"

#include <gtest/gtest.h>

#include "bus/data_frame.h"

namespace zelbus::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The zone 0x4000..0x47FF is inclusive, 0x800 bytes. A count of 0 means the program is written
// whole, and a nonzero count splits the zone into that many sectors.
BootLoader::Config sectors(std::uint32_t count) {
  BootLoader::Config config;
  config.zoneFirst = 0x4000;
  config.zoneLast = 0x47FF;
  config.sectorCount = count;
  return config;
}

TEST(BootLoaderTest, VersionSpeedAndZones) {
  BootLoader whole(sectors(0));
  // The version reply starts with status 0. It carries 'w' for a whole-program loader, while a
  // sector loader answers 'i' and its sector count of 4.
  EXPECT_EQ(whole.Handle(BootLoader::kVersion, 0, {})->data, (Bytes{0, 1, 0, 'w', 0, 0, 0}));
  BootLoader bySector(sectors(4));
  EXPECT_EQ(bySector.Handle(BootLoader::kVersion, 0, {})->data, (Bytes{0, 1, 0, 'i', 4, 0, 0}));

  // The speed request with argument 12 is accepted with status 0 and leaves 115200 as the
  // requested baud.
  EXPECT_EQ(whole.Handle(BootLoader::kSpeed, 0, Bytes{12})->data, Bytes{0});
  EXPECT_EQ(whole.requestedBaud(), 115200u);
  // The partial update reply gives status 0, then the zone's first and last addresses in three
  // little-endian bytes each: 00 40 00 is 0x004000 and FF 47 00 is 0x0047FF.
  EXPECT_EQ(whole.Handle(data_frame::kUploadPartial, 0, {})->data,
            (Bytes{0, 0x00, 0x40, 0x00, 0xFF, 0x47, 0x00}));
  EXPECT_FALSE(whole.restarted());
  // A restart is answered with its own code and marks the loader as restarted.
  EXPECT_EQ(whole.Handle(data_frame::kRestart, 0, {})->code, data_frame::kRestart);
  EXPECT_TRUE(whole.restarted());
}

TEST(BootLoaderTest, WritesStayInTheZoneAndATotalUpdateErases) {
  BootLoader loader(sectors(0));
  // Bytes outside the zone are dropped, and flash is indexed from the zone's start. Byte 1 falls
  // at 0x3FFF and is lost, while 2 and 3 land at 0x4000 and 0x4001.
  loader.Handle(data_frame::kWrite, 0x3FFF, Bytes{1, 2, 3});  // one byte below the zone
  EXPECT_EQ(loader.flash()[0], 2);
  EXPECT_EQ(loader.flash()[1], 3);
  // At 0x47FF only the first byte fits, and the buffer stays 0x800 bytes long.
  loader.Handle(data_frame::kWrite, 0x47FF, Bytes{4, 5});  // one byte past it
  EXPECT_EQ(loader.flash().back(), 4);
  EXPECT_EQ(loader.flash().size(), 0x800u);
  loader.Handle(data_frame::kUploadPartial, 0, {});
  EXPECT_EQ(loader.flash()[0], 2) << "a partial update keeps what is there";
  // A total update erases the whole zone back to 0xFF.
  loader.Handle(data_frame::kUploadTotal, 0, {});
  EXPECT_EQ(loader.flash()[0], 0xFF);
}

TEST(BootLoaderTest, SectorChecksumIsTheOneTheFileGives) {
  BootLoader loader(sectors(4));
  // With four sectors of 0x200 bytes, 0x4200 begins sector 1.
  loader.Handle(data_frame::kWrite, 0x4200, Bytes{0x10, 0x20, 0x30});
  const auto answer = loader.Handle(data_frame::kUploadSector, 1, {});
  ASSERT_TRUE(answer);
  const Bytes& data = answer->data;
  // The sector reply is status, first address, last address and kind in 8 bytes, then a 4-byte
  // checksum.
  ASSERT_EQ(data.size(), 12u);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 8),
            (Bytes{0, 0x00, 0x42, 0x00, 0x00, 0x44, 0x00, 2}))  // 004200h to 004400h, kind 2
      << "status, first, last, kind";
  // A TFileS2 image holding the same bytes over the same range gives the checksum the loader must
  // report for kind 2.
  TFileS2 image;
  image.ZoneStart = 0x4200;
  image.ZoneEnd = 0x4400;
  image.AllocateImage();
  image.Image[0] = 0x10;
  image.Image[1] = 0x20;
  image.Image[2] = 0x30;
  const std::uint32_t expected = image.ImageChecksum(2, 0x4200, 0x4400);
  // The checksum is read little-endian. The top byte is cast to unsigned before the 24-bit shift,
  // because a promoted int cannot hold a byte of 0x80 or more shifted there.
  EXPECT_EQ(data[8] | data[9] << 8 | data[10] << 16 | static_cast<std::uint32_t>(data[11]) << 24,
            expected);
}

TEST(BootLoaderTest, Faults) {
  BootLoader loader(sectors(0));
  // Each count is used up by one reply. The first write is lost, and the second is both refused
  // and given a bad CRC.
  loader.faults.lostReplies = 1;
  loader.faults.badCrcReplies = 1;
  loader.faults.refusedWrites = 1;
  EXPECT_FALSE(loader.Handle(data_frame::kWrite, 0x4000, Bytes{1}));
  const auto refused = loader.Handle(data_frame::kWrite, 0x4000, Bytes{1});
  EXPECT_EQ(refused->data, Bytes{1});
  EXPECT_TRUE(refused->badCrc);
  // The refused write leaves flash erased. Only the third write, with no faults left, stores its
  // byte.
  EXPECT_EQ(loader.flash()[0], 0xFF);
  EXPECT_FALSE(loader.Handle(data_frame::kWrite, 0x4000, Bytes{1})->badCrc);
  EXPECT_EQ(loader.flash()[0], 1);
  // A forced status replaces the first byte of a reply, as the version reply shows.
  loader.faults.status = 255;
  EXPECT_EQ(loader.Handle(BootLoader::kVersion, 0, {})->data.front(), 255);
}

}  // namespace
}  // namespace zelbus::sim
