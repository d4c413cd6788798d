/*
 * Checks fileVersionText, which reads a version text from a note section of an ELF file on disk,
 * elfVersionText, which does the same on bytes in memory, and fileDateText, which formats a file's
 * modification date. Built files must carry the project version and anything else gives an empty
 * text. Damaged copies of a real file are run through both readers, and a hand-built 32-bit
 * big-endian file covers the other class and byte order.
 */
#include "platform/file_version.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "support/temp_folder.h"

namespace zelbus {
namespace {

TEST(FileVersionTest, OurBuiltFilesCarryTheProjectVersion) {
  for (const char* path : {ZELBUS_PATH, ZELFTD2XX_PATH, ZELFTD2XX_SIM_PATH})
    EXPECT_EQ(fileVersionText(path), MAINTIX_VERSION_TEXT) << path;
  // An ELF file without our note.
  EXPECT_EQ(fileVersionText(runningExecutable()), "");
}

TEST(FileVersionTest, WhatIsNotAnElfFileHasNoVersion) {
  test::TempFolder folder;
  test::writeBytes(folder.file("vide"), {});
  test::writeBytes(folder.file("texte"), {'V', 'e', 'r', 's', 'i', 'o', 'n', ' ', '1'});
  // An empty file, a file of plain text, a path that does not exist and a folder all give an empty
  // text rather than an error.
  for (const std::string& path :
       {folder.file("vide"), folder.file("texte"), folder.file("absent"), folder.path().string()})
    EXPECT_EQ(fileVersionText(path), "") << path;
}

// Where the version note's header sits in the file's bytes.
std::size_t noteAt(const std::vector<std::uint8_t>& bytes) {
  constexpr std::string_view kHeader{"\x08\0\0\0\x10\0\0\0\x01\0\0\0Maintix\0", 20};
  const auto found = std::search(bytes.begin(), bytes.end(), kHeader.begin(), kHeader.end());
  // Equals bytes.size() when the header is not found.
  return static_cast<std::size_t>(found - bytes.begin());
}

void put64(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value) {
  // Stores value in eight bytes, least significant first.
  for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(FileVersionTest, DamagedCopiesGiveNoVersion) {
  // The smallest of our files.
  const std::vector<std::uint8_t> intact = test::readBytes(ZELFTD2XX_PATH);
  // The intact copy must read correctly, so each failure below comes from its damage alone.
  ASSERT_EQ(elfVersionText(intact), MAINTIX_VERSION_TEXT);
  const std::size_t note = noteAt(intact);
  // Fails when noteAt found no header, which leaves the position at the end of the bytes.
  ASSERT_LT(note, intact.size());
  std::uint64_t tableOffset = 0;
  // Reads the eight bytes at 0x28 as a least-significant-first number: the offset of the section
  // table, used by the case that cuts that table short.
  for (int i = 7; i >= 0; --i) tableOffset = tableOffset << 8 | intact[0x28 + i];

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Each case either cuts the copy short at some point or changes one byte or field; every damaged
  // copy must give an empty text.
  const Case cases[] = {
      {"identification only", [](auto& bytes) { bytes.resize(16); }},
      {"header cut short", [](auto& bytes) { bytes.resize(63); }},
      {"section table cut short", [&](auto& bytes) { bytes.resize(tableOffset + 100); }},
      {"note cut short", [&](auto& bytes) { bytes.resize(note + 30); }},
      {"unknown class", [](auto& bytes) { bytes[4] = 3; }},
      {"unknown byte order", [](auto& bytes) { bytes[5] = 0; }},
      {"section table beyond the end", [](auto& bytes) { put64(bytes, 0x28, ~0ull - 15); }},
      {"wrong section entry size", [](auto& bytes) { bytes[0x3A] = 40; }},
      {"no sections", [](auto& bytes) { bytes[0x3C] = bytes[0x3D] = 0; }},
      {"owner name longer than its note", [&](auto& bytes) { bytes[note + 3] = 0xFF; }},
      {"version longer than its note", [&](auto& bytes) { bytes[note + 4] = 0xF0; }},
      {"version of another size", [&](auto& bytes) { bytes[note + 4] = 12; }},
      {"another owner", [&](auto& bytes) { bytes[note + 12] = 'm'; }},
  };
  test::TempFolder folder;
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so damages never add up.
    std::vector<std::uint8_t> bytes = intact;
    c.damage(bytes);
    EXPECT_EQ(elfVersionText(bytes), "") << c.what;
    // The file reader's bounded reads see the same.
    test::writeBytes(folder.file("copie"), bytes);
    EXPECT_EQ(fileVersionText(folder.file("copie")), "") << c.what;
  }
}

// A 32-bit big-endian file: a header, one note section and the table of two sections.
TEST(FileVersionTest, OtherClassAndByteOrder) {
  std::vector<std::uint8_t> bytes(52);
  // Writes value in width bytes, most significant first, growing the buffer when the field reaches
  // past its end.
  const auto put = [&](std::size_t at, std::uint32_t value, int width) {
    if (bytes.size() < at + width) bytes.resize(at + width);
    for (int i = 0; i < width; ++i)
      bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
  };
  const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1};
  std::copy(std::begin(ident), std::end(ident), bytes.begin());
  const std::uint32_t note = 52;
  put(note, 8, 4);
  put(note + 4, 16, 4);
  put(note + 8, 1, 4);
  // The owner name is the seven letters of "Maintix" and its terminating zero, eight bytes in all.
  for (int i = 0; i < 8; ++i) put(note + 12 + i, "Maintix"[i], 1);
  for (int i = 0; i < 4; ++i) put(note + 20 + 4 * i, i + 1, 4);
  // The note takes 12 + 8 + 16 = 36 bytes, so the section table starts right after it.
  const std::uint32_t table = note + 36;
  put(0x20, table, 4);
  // Each section entry is 40 bytes and there are two; the first entry stays all zeros.
  put(0x2E, 40, 2);
  put(0x30, 2, 2);
  put(table + 40 + 4, 7, 4);  // SHT_NOTE
  put(table + 40 + 0x10, note, 4);
  put(table + 40 + 0x14, 36, 4);
  put(table + 40 + 0x20, 4, 4);
  // A width of zero writes nothing and only grows the buffer to table + 80, the end of the two
  // 40-byte entries.
  put(table + 80, 0, 0);
  EXPECT_EQ(elfVersionText(bytes), "1.2.3.4");
}

TEST(FileVersionTest, ModificationDateInLocalTime) {
  test::TempFolder folder;
  const std::string path = folder.file("maintix");
  test::writeBytes(path, {1});
  std::tm date{};
  date.tm_year = 2023 - 1900;
  date.tm_mon = 2;
  date.tm_mday = 5;
  date.tm_hour = 23;
  date.tm_min = 59;
  date.tm_isdst = -1;
  // A tm_isdst of -1 leaves daylight saving to mktime; the same time is set for access and
  // modification.
  const utimbuf times{std::mktime(&date), std::mktime(&date)};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  // tm_mon counts from zero, so 2 is March, and the date prints day first; at 23:59 local time,
  // formatting in UTC would give the next day in a zone behind UTC.
  EXPECT_EQ(fileDateText(path), "05/03/2023");
  // A missing file gives an empty text.
  EXPECT_EQ(fileDateText(folder.file("absent")), "");
}

}  // namespace
}  // namespace zelbus
