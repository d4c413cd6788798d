#include "firmware/upload_payload.h"

#include <gtest/gtest.h>

namespace zelbus {
namespace {

TEST(UploadPayload, S2RecordGivesAddressBytesLowFirst) {
  const UploadPayload payload = DecodeS2Record("S2070E1234AABBCC73");
  EXPECT_EQ(payload, (UploadPayload{0x34, 0x12, 0x0E, 3, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(PayloadAddress(payload), 0x0E1234u);
  EXPECT_EQ(PayloadData(payload).size(), 3u);
  EXPECT_EQ(DecodeS2Record("S2070e1234aabbcc73"), payload);
}

TEST(UploadPayload, UnusableS2LinesGiveNothing) {
  for (const char* line : {
           "S1061234AABBCC82",    // right sum, but an S1 record
           "S2070E1234AABBCC74",  // wrong sum
           "S2070E1234AABBCC7",   // odd length
           "S2070E1234AABBGG73",  // not hexadecimal
           "S204000000F",         // shorter than address and checksum
           "",
       })
    EXPECT_TRUE(DecodeS2Record(line).empty()) << line;
}

TEST(UploadPayload, HexDataRecordHasNoHighAddressByte) {
  EXPECT_EQ(DecodeHexRecord(":03123400010203B1"), (UploadPayload{0x34, 0x12, 0, 3, 1, 2, 3}));
  for (const char* line : {
           ":020000040001F9",    // extended linear address
           ":00000001FF",        // end of file
           ":03123400010203B2",  // wrong sum
           ":03123400010203B",   // odd length
           ":0312",
       })
    EXPECT_TRUE(DecodeHexRecord(line).empty()) << line;
}

}  // namespace
}  // namespace zelbus
