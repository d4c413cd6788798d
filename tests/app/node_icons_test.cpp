/*
 * Tests NodeIcons, which builds from a database and the layout from layoutNodeImages a set of 32
 * by 16 icons: a state image on the left half and a node picture on the right. The demo database
 * checks the icon count and that each picture is decoded and redrawn for a finer screen. Databases
 * of one kind carry damaged or hand-made bitmaps. Other tests check that bad indices fall back to
 * one image and that overlays and states each mark their own area. Each check paints an icon into
 * an ARGB32 image and compares pixels inside chosen rectangles.
 */
#include "app/node_icons.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRect>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "database/database_json.h"

namespace maintix {
namespace {

using zelbus::TZelbusDB;
using zelbus::session::layoutNodeImages;
using zelbus::session::nodePictures;

// Reads the whole JSON file into one string before parsing. MAINTIX_SOURCE_DIR is a macro given at
// compile time, so the path does not depend on the working directory.
TZelbusDB demoDatabase() {
  std::ifstream file(std::string(MAINTIX_SOURCE_DIR) + "/data/database/demo.json");
  std::stringstream json;
  json << file.rdbuf();
  return zelbus::DatabaseFromJson(json.str());
}

// The icon as the tree paints it, on a screen of that device pixel ratio.
QImage painted(const QIcon& icon, qreal ratio = 1) {
  // Converting to ARGB32 lets two paintings compare pixel by pixel, alpha included, whatever
  // format the pixmap used. At ratio 2 the image is 64 by 32.
  return icon.pixmap(QSize(32, 16), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool sameIn(const QImage& one, const QImage& other, const QRect& area) {
  // Copying the same rectangle from both images lets a test compare one half or corner and ignore
  // the rest.
  return one.copy(area) == other.copy(area);
}

bool hasOpaquePixel(const QImage& image, const QRect& area) {
  // The bounds are inclusive, because QRect's bottom() and right() are the last row and column.
  // Only fully opaque pixels count.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) return true;
  return false;
}

// The icon's two halves at ratio 1.
const QRect kStateArea(0, 0, 16, 16);
// Both rectangles are in ratio-1 pixels; the ratio-2 checks below double them by hand.
const QRect kPictureArea(16, 0, 16, 16);

TEST(NodeIconsTest, TheDemoDatabaseGivesItsPicturesThenTheOwnFive) {
  TZelbusDB database = demoDatabase();
  const auto layout = layoutNodeImages(database);
  const int pictures = static_cast<int>(nodePictures(database).size());
  ASSERT_GT(pictures, 0);
  const NodeIcons icons(database, layout);
  // The count is the database's pictures plus the five own images, and it must equal the layout's
  // count.
  EXPECT_EQ(icons.count(), pictures + 5);
  EXPECT_EQ(icons.count(), layout.count);
  EXPECT_EQ(icons.iconSize(), QSize(32, 16));

  // The no-picture icon is the reference: a picture half that matches it was replaced, not
  // decoded.
  const QImage noPicture = painted(icons.icon(layout.noPicture(), -1, 1));
  for (int image = 0; image < icons.count(); ++image) {
    SCOPED_TRACE(image);
    const QIcon icon = icons.icon(image, -1, 1);
    ASSERT_FALSE(icon.isNull());
    const QImage shown = painted(icon);
    EXPECT_TRUE(hasOpaquePixel(shown, kPictureArea));
    // Decoded, not replaced.
    if (image < pictures) {
      EXPECT_FALSE(sameIn(shown, noPicture, kPictureArea));
    }
    // Drawn for the finer screen, not enlarged from the coarse one.
    const QImage fine = painted(icon, 2);
    EXPECT_EQ(fine.size(), QSize(64, 32));
    // A ratio-2 pixmap that was only the ratio-1 one scaled up would equal shown.scaled(64, 32).
    // Differing shows it was drawn at 64 by 32.
    EXPECT_NE(fine, shown.scaled(64, 32));
  }
  // The own five are five different pictures.
  for (int one = layout.noPicture(); one < icons.count(); ++one)
    for (int other = one + 1; other < icons.count(); ++other)
      EXPECT_NE(painted(icons.icon(one, -1, 1)), painted(icons.icon(other, -1, 1)));
}

// Encodes a QImage as a BMP file in memory, the byte form a kind's Picture holds.
std::vector<std::uint8_t> bitmapFile(const QImage& picture) {
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  picture.save(&file, "BMP");
  return {file.data().begin(), file.data().end()};
}

// A bitmap file header and info header for a 24-bit picture, without its pixels.
std::vector<std::uint8_t> bitmapHeader(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> bytes(54, 0);
  // Writes a value lowest byte first: 16 becomes 16, 0, 0, 0.
  const auto put32 = [&bytes](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  return bytes;
}

TEST(NodeIconsTest, APictureThatCannotBeShownIsTheOneOfAKindWithoutPicture) {
  const std::string text = "pas une image";
  // A valid bitmap whose 2000-pixel width alone makes it the "absurdly large" case.
  QImage wide(2000, 2, QImage::Format_RGB32);
  wide.fill(Qt::red);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"not a bitmap", {text.begin(), text.end()}},
      {"no size", bitmapHeader(0, 0)},
      {"absurdly large", bitmapFile(wide)},
      {"a bitmap cut after its header", bitmapHeader(16, 16)},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TZelbusDB database;
    database.Kinds.push_back(std::make_unique<zelbus::TDBInstrumentKind>());
    database.Kinds.back()->Picture = bytes;
    const auto layout = layoutNodeImages(database);
    // One kind's picture plus the five own images gives 6.
    ASSERT_EQ(layout.count, 6);
    const NodeIcons icons(database, layout);
    const QIcon icon = icons.icon(0, -1, 1);
    ASSERT_FALSE(icon.isNull());
    // State 1 on both sides, so the whole icon, state half included, must match the no-picture
    // icon.
    EXPECT_EQ(painted(icon), painted(icons.icon(layout.noPicture(), -1, 1)));
  }
}

TEST(NodeIconsTest, TheColourOfABitmapsBottomLeftPixelIsTransparent) {
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::white);
  // The same blue sits at the bottom-left corner and inside the picture. Both must turn
  // transparent, so every pixel of that colour is cleared, not only the corner.
  picture.setPixelColor(0, 15, Qt::blue);
  picture.setPixelColor(8, 8, Qt::blue);
  TZelbusDB database;
  database.Kinds.push_back(std::make_unique<zelbus::TDBInstrumentKind>());
  database.Kinds.back()->Picture = bitmapFile(picture);
  const auto layout = layoutNodeImages(database);
  const NodeIcons icons(database, layout);

  // State 0 leaves the left half empty; picture pixel x is painted at 16 + x.
  const QImage shown = painted(icons.icon(0, -1, 0));
  EXPECT_EQ(qAlpha(shown.pixel(16 + 0, 15)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(16 + 8, 8)), 0);
  // White pixels stay opaque white, the other corners included.
  EXPECT_EQ(shown.pixelColor(16 + 8, 0), QColor(Qt::white));
  EXPECT_EQ(shown.pixelColor(16 + 15, 15), QColor(Qt::white));
}

TEST(NodeIconsTest, IndicesOutOfRangeShowAsAnUnknownNodeWithoutMarks) {
  TZelbusDB database = demoDatabase();
  const auto layout = layoutNodeImages(database);
  const NodeIcons icons(database, layout);
  // The fallback every bad case must paint: the plain image with no overlay and state 0.
  const QImage unknown = painted(icons.icon(layout.plain(), -1, 0));
  const struct {
    int image, overlay, state;
  } cases[] = {{-1, -1, 0},
               {layout.count, -1, 0},
               {1000000, -1, 0},
               {layout.plain(), 3, 0},
               {layout.plain(), -7, 0},
               {layout.plain(), -1, 3},
               {layout.plain(), -1, 8},
               {-2, 99, -1}};
  // Each case has one bad value: an image outside 0 to count-1, an overlay outside 0 to 2, or a
  // state such as 3 or 8. With {plain, 3, 0} only the overlay is bad, yet the whole icon is still
  // the fallback.
  for (const auto& [image, overlay, state] : cases) {
    SCOPED_TRACE(testing::Message() << image << ", " << overlay << ", " << state);
    const QIcon icon = icons.icon(image, overlay, state);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(painted(icon), unknown);
  }
}

TEST(NodeIconsTest, OverlayAndStateEachMarkTheirOwnCorner) {
  TZelbusDB database = demoDatabase();
  const auto layout = layoutNodeImages(database);
  const NodeIcons icons(database, layout);
  const int picture = 0;
  const QImage plain = painted(icons.icon(picture, -1, 1));
  const QImage plainFine = painted(icons.icon(picture, -1, 1), 2);
  // The overlay's corner of the picture, and the corner it leaves alone.
  const QRect bottomLeft(16, 8, 8, 8);
  // Picture pixels x 10 to 15, y 0 to 5, which no overlay may touch.
  const QRect topRight(26, 0, 6, 6);
  std::vector<QImage> marked;
  for (int overlay = 0; overlay < 3; ++overlay) {
    SCOPED_TRACE(overlay);
    const QImage shown = painted(icons.icon(picture, overlay, 1));
    EXPECT_FALSE(sameIn(shown, plain, bottomLeft));
    EXPECT_TRUE(sameIn(shown, plain, topRight));
    EXPECT_TRUE(sameIn(shown, plain, kStateArea));
    const QImage fine = painted(icons.icon(picture, overlay, 1), 2);
    // The ratio-1 rectangles doubled: bottom-left (16, 8, 8, 8) becomes (32, 16, 16, 16) and
    // top-right (26, 0, 6, 6) becomes (52, 0, 12, 12).
    EXPECT_FALSE(sameIn(fine, plainFine, QRect(32, 16, 16, 16)));
    EXPECT_TRUE(sameIn(fine, plainFine, QRect(52, 0, 12, 12)));
    marked.push_back(shown);
  }
  // The three overlays must also differ from each other, pair by pair.
  EXPECT_NE(marked[0], marked[1]);
  EXPECT_NE(marked[1], marked[2]);
  EXPECT_NE(marked[0], marked[2]);

  // No state image leaves its place empty; each state has its own, beside the same picture.
  const QImage stateless = painted(icons.icon(picture, -1, 0));
  EXPECT_FALSE(hasOpaquePixel(stateless, kStateArea));
  std::vector<QImage> states;
  // States 1, 2 and 4 each draw on the left half and leave the picture half as it was without a
  // state.
  for (const int state : {1, 2, 4}) {
    SCOPED_TRACE(state);
    const QImage shown = painted(icons.icon(picture, -1, state));
    EXPECT_TRUE(hasOpaquePixel(shown, kStateArea));
    EXPECT_TRUE(sameIn(shown, stateless, kPictureArea));
    states.push_back(shown);
  }
  EXPECT_NE(states[0], states[1]);
  EXPECT_NE(states[1], states[2]);
  EXPECT_NE(states[0], states[2]);
}

}  // namespace
}  // namespace maintix
