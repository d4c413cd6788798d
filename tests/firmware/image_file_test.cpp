/*
 * Checks three paths: reading program images from S-record, Intel HEX and binary files into runs
 * of contiguous bytes keyed by start address; writing images back as S2 or Intel HEX record lines;
 * and verifying record lines against what the upload sends. Each written line is decoded again
 * with the upload decoders, read back as text and verified, so all three paths must agree on
 * addresses and data.
 */
#include "firmware/image_file.h"

#include <gtest/gtest.h>

#include <functional>

#include "firmware/program_check.h"
#include "firmware/upload_payload.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using Runs = std::map<std::uint32_t, std::vector<std::uint8_t>>;

using test::errorOf;

// Ends every line with a newline, the last one included.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(ImageFile, SRecordsOfEveryAddressSize) {
  const ProgramImage image = ReadImageText(
      "S007000064656D6F53\r\n"
      "S107010001020304ED\r\n"
      "S2060001040506E9  \r\n"  // trailing blanks are allowed
      "\r\n"
      "S3060002000007F0\r\n"
      "S9030000FC\r\n");
  // The S1 and S2 records adjoin at 0x104 and merge into one run, while the S0 and S9 lines add no
  // data.
  EXPECT_EQ(image.Runs(), (Runs{{0x100, {1, 2, 3, 4, 5, 6}}, {0x20000, {7}}}));
}

TEST(ImageFile, IntelHexWithExtendedAddresses) {
  // Reading stops at the end record, so the line after it is never parsed.
  const ProgramImage image = ReadImageText(
      ":020000040001F9\n"
      ":028000000A0B69\n"  // 018000h
      ":020000021000EC\n"
      ":010010000CE3\n"  // segment 1000h: 010010h
      ":00000001FF\n"
      "anything after the end\n");
  // Runs are ordered by address, not by the order of their records.
  EXPECT_EQ(image.Runs(), (Runs{{0x10010, {0x0C}}, {0x18000, {0x0A, 0x0B}}}));
}

TEST(ImageFile, FaultyImages) {
  // Text errors count lines from 1; an address given twice, 0x102 here, is refused rather than
  // overwritten; text with no record line at all is an unknown format.
  const std::pair<const char*, const char*> cases[] = {
      {"S107010001020304EE\n", "Image, ligne 1 : enregistrement S incorrect"},
      {"S107010001020304ED\nS4030000FC\n", "Image, ligne 2 : enregistrement S incorrect"},
      {"S107010001020304ED\nS104010209EF\n", "L'adresse 000102h est donnée deux fois"},
      {":010010000CE3\n:010010000CE4\n", "Image, ligne 2 : enregistrement Intel HEX incorrect"},
      {":00000006FA\n", "Image, ligne 1 : type d'enregistrement 06 inconnu"},
      {"",
       "Format d'image inconnu : fichier S-record ou Intel HEX attendu, ou binaire avec une "
       "adresse de base"},
      {"; notes\n",
       "Format d'image inconnu : fichier S-record ou Intel HEX attendu, ou binaire "
       "avec une adresse de base"},
  };
  for (const auto& [text, error] : cases)
    EXPECT_EQ(errorOf([&] { ReadImageText(text); }), error) << text;
}

TEST(ImageFile, BinaryImageLoadsAtItsBase) {
  test::TempFolder folder;
  const std::string path = folder.file("image.bin");
  // With a base, the bytes load as binary even though they begin with 'S' and ':'.
  test::writeBytes(path, {0x53, 0x3A, 0xFF});
  EXPECT_EQ(LoadImageFile(path, 0x0E0000).Runs(), (Runs{{0x0E0000, {0x53, 0x3A, 0xFF}}}));
  test::writeBytes(path, {'S', '9', '0', '3', '0', '0', '0', '0', 'F', 'C'});
  // Without a base the same reader detects text, and an S9 line alone gives an empty image.
  EXPECT_TRUE(LoadImageFile(path, std::nullopt).Empty());
}

TEST(ImageFile, RecordLinesStopAtSixteenByteBoundaries) {
  ProgramImage image;
  std::vector<std::uint8_t> bytes(20);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  // The 20 bytes from 0x1FFC cross 0x2000, so the first line holds 4 bytes and the next holds 16;
  // the lone byte at 0x3000 takes a third line and the end record a fourth.
  image.Add(0x1FFC, bytes);
  image.Add(0x3000, std::vector<std::uint8_t>{0xAA});
  // Format 0 writes S2 records and format 1 writes Intel HEX.
  for (const int format : {0, 1}) {
    SCOPED_TRACE(format);
    const std::vector<std::string> lines = MakeRecordLines(image, format);
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<std::uint32_t, std::size_t> expected[] = {
        {0x1FFC, 4}, {0x2000, 16}, {0x3000, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
      const UploadPayload payload =
          format == 0 ? DecodeS2Record(lines[i]) : DecodeHexRecord(lines[i]);
      EXPECT_EQ(PayloadAddress(payload), expected[i].first);
      EXPECT_EQ(PayloadData(payload).size(), expected[i].second);
    }
    EXPECT_EQ(lines[3], format == 0 ? "S804000000FB" : ":00000001FF");
    EXPECT_EQ(ReadImageText(joined(lines)).Runs(), image.Runs());
    EXPECT_NO_THROW(VerifyProgram(lines, format));
  }
}

TEST(ImageFile, ImagesTheFormatCannotAddress) {
  ProgramImage high;
  high.Add(0xFFFF, std::vector<std::uint8_t>{1, 2});
  // Intel HEX without extended records reaches only 0xFFFF, and two bytes from 0xFFFF end at
  // 0x10000, while the same image fits in S2.
  EXPECT_EQ(errorOf([&] { MakeRecordLines(high, 1); }),
            "Le format Intel HEX s'arrête à l'adresse 00FFFFh ; l'image va jusqu'à l'adresse "
            "010000h");
  EXPECT_NO_THROW(MakeRecordLines(high, 0));
  ProgramImage higher;
  higher.Add(0xFFFFFF, std::vector<std::uint8_t>{1, 2});
  // S2 addresses have 24 bits, so the second byte, at 0x1000000, is out of reach.
  EXPECT_EQ(errorOf([&] { MakeRecordLines(higher, 0); }),
            "Le format S2 s'arrête à l'adresse FFFFFFh ; l'image va jusqu'à l'adresse 1000000h");
  EXPECT_EQ(errorOf([] { MakeRecordLines(ProgramImage(), 0); }),
            "L'image ne contient aucune donnée");
}

TEST(ImageFile, VerifyRefusesRecordsTheUploadsWouldMiss) {
  // VerifyProgram counts lines from 0. Format 0 refuses S1 records and lower-case checksums.
  // Format 1 refuses an extended address record with upper address 0001 but accepts one with 0000,
  // and it calls an S2 line incorrect.
  const std::tuple<std::vector<std::string>, int, const char*> cases[] = {
      {{"S2060001040506E9", "S107010001020304ED"},
       0,
       "Ligne 1 du programme : enregistrement S1, que le téléchargement n'envoie pas"},
      {{"S205001000AB3F"}, 0, ""},
      {{"S205001000ab3f"}, 0, "Le CHK à la ligne 0 est incorrect ! chargement du fichier stoppé"},
      {{"S2060001040506E8"}, 0, "Ligne 0 du programme : enregistrement incorrect"},
      {{":020000040001F9", ":010010000CE3"},
       1,
       "Ligne 0 du programme : adresse étendue, que le téléchargement ignore"},
      {{":020000040000FA", ":010010000CE3", ":00000001FF"}, 1, ""},
      {{"S2060001040506E9"}, 1, "Ligne 0 du programme : enregistrement incorrect"},
  };
  for (const auto& [lines, format, error] : cases)
    EXPECT_EQ(errorOf([&] { VerifyProgram(lines, format); }), error) << lines[0];
}

}  // namespace
}  // namespace zelbus
