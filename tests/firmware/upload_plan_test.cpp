/*
 * Checks how record lines built from a ProgramImage become upload blocks. UploadRuns keeps the
 * bytes inside an address zone, drops erased 0xFF bytes and cuts runs at gaps. SortProgramLines
 * and HighestAddress read the lines back, and SectorImageBlocks cuts a flat image into fixed
 * pieces. Format 0 gives S-record lines and format 1 hexadecimal ones.
 */
#include "firmware/upload_plan.h"

#include <gtest/gtest.h>

#include "firmware/image_file.h"
#include "firmware/program_image.h"

namespace zelbus::upload_plan {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds each run to a fresh image and renders it in the chosen format, so every case starts from
// known bytes.
std::vector<std::string> lines(std::initializer_list<std::pair<std::uint32_t, Bytes>> runs,
                               int format = 0) {
  ProgramImage image;
  for (const auto& [address, bytes] : runs) image.Add(address, bytes);
  return MakeRecordLines(image, format);
}

TEST(UploadPlan, ErasedBytesAreNotSentButCounted) {
  std::uint32_t progress = 0;
  const auto blocks = UploadRuns(lines({{0x1000, {0xFF, 0xFF, 1, 2, 0xFF, 0xFF, 3, 0xFF}}}), 0,
                                 0x0000, 0xFFFF, 4, progress);
  // The 0xFF bytes at 0x1000, 0x1001, 0x1004, 0x1005 and 0x1007 are left out, so the eight bytes
  // give two blocks.
  EXPECT_EQ(blocks, (std::vector<Block>{{0x1002, {1, 2}, 2}, {0x1006, {3}, 6}}));
  EXPECT_EQ(progress, 10u);
}

TEST(UploadPlan, RunsBreakAtGapsAndStayInTheZone) {
  for (const int format : {0, 1}) {
    std::uint32_t progress = 0;
    const auto blocks =
        UploadRuns(lines({{0x0FFE, {9, 9, 1, 2, 3, 4}}, {0x2000, {5, 6, 7, 8}}}, format), format,
                   0x1000, 0x2002, 16, progress);
    EXPECT_EQ(blocks, (std::vector<Block>{{0x1000, {1, 2, 3, 4}, 0}, {0x2000, {5, 6, 7}, 16}}))
        << "format " << format;
  }
}

TEST(UploadPlan, SortedLinesAndTheHighestAddress) {
  std::vector<std::string> program = lines({{0x3000, {1}}, {0x1000, {2}}});
  std::reverse(program.begin(), program.end());
  SortProgramLines(program, 0);
  EXPECT_TRUE(program.front().starts_with("S2")) << "S2 sorts before the S8 end record";
  EXPECT_EQ(HighestAddress(program, 0), 0x3000u);
  std::vector<std::string> hex = lines({{0x3000, {1}}, {0x1000, {2}}}, 1);
  SortProgramLines(hex, 1);
  EXPECT_EQ(HighestAddress(hex, 1), 0x3000u);
  EXPECT_EQ(HighestAddress({":00000001FF"}, 1), std::nullopt);
}

TEST(UploadPlan, SectorImagePiecesAreEvenAndStopAtTheEnd) {
  const Bytes image = {1, 2, 3, 4, 5, 6, 7};
  // The third member is the count of image bytes through the end of the piece, 4 then 7. A short
  // last piece is filled with 0xFF up to the piece size.
  EXPECT_EQ(SectorImageBlocks(image, 0x100, 0x107, 4),
            (std::vector<Block>{{0x100, {1, 2, 3, 4}, 4}, {0x104, {5, 6, 7, 0xFF}, 7}}));
  EXPECT_EQ(SectorImageBlocks(image, 0x100, 0x103, 2),
            (std::vector<Block>{{0x100, {1, 2}, 2}, {0x102, {3, 0xFF}, 3}}));
  EXPECT_EQ(SectorImageBlocks(Bytes(4, 0xFF), 0, 4, 242).size(), 1u) << "erased pieces go too";
}

}  // namespace
}  // namespace zelbus::upload_plan
