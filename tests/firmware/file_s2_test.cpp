/*
 * Checks the S2 record reader of the firmware image: its field accessors, how records are written
 * into a zone image preset to 0xFF, the errors that stop loading, and the sum and CRC kinds
 * computed over a range of the image. The helpers build records with valid checksums, a zone image
 * of a given size, and an image made from literal bytes so that checksums can be tested over a
 * known text.
 */
#include "firmware/file_s2.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "firmware/firmware_error.h"
#include "support/error_of.h"

namespace zelbus {
namespace {

using test::errorOf;

// An S2 record line with its checksum.
std::string s2(std::uint32_t address, std::vector<std::uint8_t> data) {
  // The count covers the three address bytes, the data and the checksum, hence data size plus 4;
  // the address is written high byte first.
  std::vector<std::uint8_t> bytes{
      static_cast<std::uint8_t>(data.size() + 4), static_cast<std::uint8_t>(address >> 16),
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  std::string line = "S2";
  for (const std::uint8_t byte : bytes) {
    line += fmt::format("{:02X}", byte);
    sum = static_cast<std::uint8_t>(sum + byte);
  }
  // The checksum is the ones' complement of the byte sum, written as upper-case hex.
  return line + fmt::format("{:02X}", static_cast<std::uint8_t>(~sum));
}

TFileS2 zone(std::uint32_t start, std::uint32_t end) {
  TFileS2 image;
  image.ZoneStart = start;
  image.ZoneEnd = end;
  // AllocateImage sizes the image to end minus start and fills it with 0xFF, which the next test
  // checks for 16 bytes.
  image.AllocateImage();
  return image;
}

TFileS2 imageOf(std::uint32_t start, std::string_view bytes) {
  TFileS2 image;
  image.ZoneStart = start;
  // Image is set directly, one byte per character of the text, and ZoneEnd is left untouched.
  image.Image.assign(bytes.begin(), bytes.end());
  return image;
}

using Bytes = std::vector<std::uint8_t>;

TEST(FileS2, RecordFields) {
  EXPECT_EQ(TFileS2::RecordAddress("S2070E1234AABBCC73"), 0x0E1234u);
  // The checksum comes back exactly as written, lower case included, and is not verified here.
  EXPECT_EQ(TFileS2::RecordChecksum("S2070e1234aabbcc73"), "73");
  EXPECT_EQ(TFileS2::RecordChecksum("S2070E1234AABB"), "");  // shorter than its count says
  EXPECT_EQ(TFileS2::RecordAddress("S2070E12G4"), std::nullopt);
}

TEST(FileS2, WithoutBoundsEveryS2LineIsTaken) {
  TFileS2 image = zone(0x1000, 0x1010);
  EXPECT_EQ(image.Image, Bytes(16, 0xFF));
  // Bounds of 0 and 0 mean no bounds; lines that are not S2 records, here an S0, an S8 and an
  // Intel HEX line, are skipped.
  image.LoadRecords(
      {"S00F00006D61696E7469782D64656D6F24", s2(0x1000, {1, 2, 3, 4}), ":021000000506E3",
       s2(0x1008, {5, 6}), s2(0x1010, {7, 8}),  // at the image's end: appended
       "S804000000FB"},
      0, 0);
  Bytes expected{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 5, 6};
  expected.resize(16, 0xFF);
  // The record at 0x1010 grows the image from 16 to 18 bytes.
  expected.insert(expected.end(), {7, 8});
  EXPECT_EQ(image.Image, expected);
}

TEST(FileS2, BoundsSkipRecordsOutsideThem) {
  const std::vector<std::string> lines = {s2(0x0FF0, {9}), s2(0x1004, {1}), s2(0x1010, {2}),
                                          s2(0x1011, {3})};
  TFileS2 image = zone(0x1000, 0x1010);
  // With bounds, 0x1010 still falls inside them and is appended, while 0x0FF0 below and 0x1011
  // above are skipped without error.
  image.LoadRecords(lines, 0x1000, 0x1010);
  Bytes expected(16, 0xFF);
  expected[4] = 1;
  expected.push_back(2);
  EXPECT_EQ(image.Image, expected);
  // Without bounds, a record on either side of the image is refused.
  for (const std::string& outside : {lines[0], lines[3]})
    EXPECT_EQ(errorOf([&] { zone(0x1000, 0x1010).LoadRecords({outside}, 0, 0); }),
              "tentative d'écriture hors de la zone");
}

TEST(FileS2, BadRecordsStopTheLoading) {
  const std::string good = s2(0x1000, {1, 2});
  const std::string upperCase = s2(0x1000, {0xFF, 0xFE});
  std::string lowered = upperCase;
  for (char& c : lowered) c = static_cast<char>(std::tolower(c));
  lowered[0] = 'S';
  // The assertion makes sure lowering really changes the checksum digits, so this case tests
  // letter case and not a changed value.
  ASSERT_NE(lowered.substr(lowered.size() - 2), upperCase.substr(upperCase.size() - 2));
  for (const std::string& bad : {
           good.substr(0, good.size() - 2) + "00",  // wrong checksum
           lowered,                                 // right, but in lower case
           good.substr(0, good.size() - 4),         // shorter than its count says
           std::string("S2"),
           std::string("S2060010000X02EE"),  // not hexadecimal
       }) {
    TFileS2 image = zone(0x1000, 0x1010);
    EXPECT_EQ(errorOf([&] {
                image.LoadRecords({good, bad}, 0, 0);
              }),
              "Le CHK à la ligne 1 est incorrect ! chargement du fichier stoppé")
        << bad;
  }
}

TEST(FileS2, ChecksumKindsOverTheCheckString) {
  const TFileS2 image = imageOf(0x2000, "123456789");
  EXPECT_EQ(image.ImageChecksum(1, 0x2000, 0x2009), 0xDD01u);  // 0x01DD, bytes swapped
  EXPECT_EQ(image.ImageChecksum(2, 0x2000, 0x2009), 0x01DDu);
  // Kinds 3 to 5 are CRCs with an inclusive end, so 0x2008 here covers the same nine bytes as the
  // sums with end 0x2009.
  EXPECT_EQ(image.ImageChecksum(3, 0x2000, 0x2008), 0xBB3Du);
  EXPECT_EQ(image.ImageChecksum(4, 0x2000, 0x2008), 0x29B1u);
  EXPECT_EQ(image.ImageChecksum(5, 0x2000, 0x2008), 0xCBF43926u);
  // Kind 0 gives the same result as kind 5.
  EXPECT_EQ(image.ImageChecksum(0, 0x2000, 0x2008), 0xCBF43926u);
}

TEST(FileS2, SumsStopBeforeTheEndAddressCrcsTakeIt) {
  const TFileS2 a = imageOf(0x2000, "12345678A");
  const TFileS2 b = imageOf(0x2000, "12345678B");
  for (const int kind : {1, 2})
    EXPECT_EQ(a.ImageChecksum(kind, 0x2000, 0x2008), b.ImageChecksum(kind, 0x2000, 0x2008));
  for (const int kind : {3, 4, 5})
    EXPECT_NE(a.ImageChecksum(kind, 0x2000, 0x2008), b.ImageChecksum(kind, 0x2000, 0x2008));
}

TEST(FileS2, ByteAtTheEndOfASectorRepeatsTheLastByte) {
  // A sector image holds F to L - 1; the CRCs over F..L read the last byte again for L.
  const TFileS2 sector = imageOf(0x2000, "12345678");
  const TFileS2 repeated = imageOf(0x2000, "123456788");
  for (const int kind : {3, 4, 5})
    EXPECT_EQ(sector.ImageChecksum(kind, 0x2000, 0x2008),
              repeated.ImageChecksum(kind, 0x2000, 0x2008));
}

TEST(FileS2, ChecksumRangeFailures) {
  const TFileS2 image = imageOf(0x2000, "12345678");
  // Every kind refuses a start below ZoneStart and prints that address as six hex digits.
  for (const int kind : {1, 2, 3, 4, 5})
    EXPECT_EQ(errorOf([&] { image.ImageChecksum(kind, 0x1FFF, 0x2008); }),
              "L'adresse 001FFFh n'est pas accessible");
  // The image ends at 0x2007, so a CRC end of 0x2009 is two past it: kind 5 refuses it, while kind
  // 3 accepts it.
  EXPECT_EQ(errorOf([&] { image.ImageChecksum(5, 0x2000, 0x2009); }),
            "La zone spécifiée depasse la taille accessible");
  EXPECT_NO_THROW(image.ImageChecksum(3, 0x2000, 0x2009));
}

}  // namespace
}  // namespace zelbus
