#include "platform/minimize_path.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zelbus {
namespace {

// One unit a character, as a fixed-width font draws UTF-8 text.
int characters(std::string_view text) {
  return static_cast<int>(std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TEST(MinimizePathTest, FoldersGoFromTheFrontUntilThePathFits) {
  struct Case {
    const char* path;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      // Fits: unchanged, to the exact width.
      {"/home/anne/Traces/bateau.ctz", 28, "/home/anne/Traces/bateau.ctz"},
      {"/home/anne/Traces/bateau.ctz", 27, "/.../anne/Traces/bateau.ctz"},
      {"/home/anne/Traces/bateau.ctz", 22, "/.../Traces/bateau.ctz"},
      {"/home/anne/Traces/bateau.ctz", 21, "/.../bateau.ctz"},
      {"/home/anne/Traces/bateau.ctz", 14, ".../bateau.ctz"},
      {"/home/anne/Traces/bateau.ctz", 13, "bateau.ctz"},
      // The file name stays even when it alone is too wide.
      {"/home/anne/Traces/bateau.ctz", 3, "bateau.ctz"},
      {"/bateau.ctz", 5, "bateau.ctz"},
      {"bateau.ctz", 5, "bateau.ctz"},
      // A relative path has no root to keep.
      {"Traces/2024/bateau.ctz", 20, ".../2024/bateau.ctz"},
      {"Traces/2024/bateau.ctz", 14, ".../bateau.ctz"},
      {"Traces/2024/bateau.ctz", 13, "bateau.ctz"},
      // Widths are the callback's: accented names count their characters, not their bytes.
      {"/données/Été/base.tdb", 21, "/données/Été/base.tdb"},
      {"/données/Été/base.tdb", 20, "/.../Été/base.tdb"},
      // A folder whose name starts with dots is a folder like any other.
      {"/home/.config/ozm/Zelbus.tdb", 22, "/.../ozm/Zelbus.tdb"},
      // A path ending with a separator names a folder: it may shorten to nothing.
      {"/home/anne/", 5, "/.../"},
      {"/home/anne/", 3, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(minimizePath(c.path, characters, c.width), c.expected) << c.path << " " << c.width;
}

}  // namespace
}  // namespace zelbus
