/*
 * Checks the tagged byte format that ValueWriter writes and ValueReader reads back. Every value
 * starts with a tag byte that gives its type and size: integers take the shortest form that holds
 * them, strings pick their tag by length and characters, and a list is framed by a begin tag and
 * an end tag. Reading a wrong tag throws a StreamError with the badValue text, and running out of
 * bytes throws one with the readError text. The last test checks the Windows-1252 conversion that
 * the strings rely on.
 */
#include "database/value_stream.h"

#include <gtest/gtest.h>

#include "platform/text_1252.h"

namespace zelbus {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ValueStream, IntegersTakeTheSmallestTag) {
  // Signed little-endian: 127 fits in one byte under tag 2, 128 needs two (80 00), and 32768 needs
  // four. 2147483648 is past the 32-bit range, so it takes tag 19 and eight bytes.
  const std::pair<std::int64_t, Bytes> cases[] = {
      {127, {2, 0x7F}},
      {128, {3, 0x80, 0x00}},
      {-128, {2, 0x80}},
      {-129, {3, 0x7F, 0xFF}},
      {32767, {3, 0xFF, 0x7F}},
      {32768, {4, 0x00, 0x80, 0x00, 0x00}},
      {-2147483648LL, {4, 0x00, 0x00, 0x00, 0x80}},
      {2147483648LL, {19, 0x00, 0x00, 0x00, 0x80, 0, 0, 0, 0}},
  };
  for (const auto& [value, bytes] : cases) {
    ValueWriter writer;
    writer.writeInteger(value);
    EXPECT_EQ(writer.bytes(), bytes) << value;
    // Read-back is checked only inside the 32-bit range.
    if (value >= INT32_MIN && value <= INT32_MAX) {
      ValueReader reader(bytes);
      EXPECT_EQ(reader.readInteger(), value);
    }
  }
}

TEST(ValueStream, StringsByLengthAndCharacters) {
  // 255 is the longest short string; 256 switches to the long tag.
  for (const std::size_t length : {std::size_t{0}, std::size_t{255}, std::size_t{256}}) {
    ValueWriter writer;
    const std::string text(length, 'a');
    writer.writeString(text);
    EXPECT_EQ(writer.bytes()[0], length < 256 ? value_tag::kString : value_tag::kLongString)
        << length;
    ValueReader reader(writer.bytes());
    EXPECT_EQ(reader.readString(), text);
    EXPECT_TRUE(reader.atEnd());
  }
  // Windows-1252 inside, UTF-8 on the stream.
  const std::string temperature = text1252::fromUtf8("Température");
  EXPECT_EQ(temperature.size(), 11u);
  ValueWriter writer;
  writer.writeString(temperature);
  EXPECT_EQ(writer.bytes()[0], value_tag::kUtf8String);
  EXPECT_EQ(writer.bytes()[1], 12);  // "é" takes two bytes in UTF-8
  ValueReader reader(writer.bytes());
  EXPECT_EQ(reader.readString(), temperature);
  EXPECT_EQ(text1252::toUtf8(temperature), "Température");
  // A wide string reads into Windows-1252 too: "é€".
  const Bytes wide = {18, 2, 0, 0, 0, 0xE9, 0x00, 0xAC, 0x20};
  ValueReader wideReader(wide);
  EXPECT_EQ(wideReader.readString(), "\xE9\x80");
}

TEST(ValueStream, BooleansListsAndRawBlocks) {
  ValueWriter writer;
  writer.writeListBegin();
  writer.writeBoolean(true);
  writer.writeBoolean(false);
  writer.writeRaw(Bytes{1, 2, 3});
  writer.writeListEnd();
  // The raw block is its length as a one-byte integer (2, 3) followed by the bytes. 1 and 0 frame
  // the list, and 9 and 8 are true and false.
  EXPECT_EQ(writer.bytes(), (Bytes{1, 9, 8, 2, 3, 1, 2, 3, 0}));
  ValueReader reader(writer.bytes());
  reader.readListBegin();
  EXPECT_FALSE(reader.endOfList());
  EXPECT_TRUE(reader.readBoolean());
  EXPECT_FALSE(reader.readBoolean());
  EXPECT_EQ(reader.readRaw(), (Bytes{1, 2, 3}));
  EXPECT_TRUE(reader.endOfList());
  reader.readListEnd();
  // Any byte but 9 reads as false.
  const Bytes other = {7};
  ValueReader lenient(other);
  EXPECT_FALSE(lenient.readBoolean());
}

TEST(ValueStream, ErrorsSayWhatWentWrong) {
  const auto error = [](const Bytes& bytes, auto read) {
    ValueReader reader(bytes);
    try {
      read(reader);
    } catch (const StreamError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  const std::string bad = StreamError::badValue();
  const std::string short_ = StreamError::readError();
  // A string header read as an integer is a bad value. A known type with too few bytes behind it,
  // including huge declared lengths, is a read error.
  EXPECT_EQ(error({6, 1, 'a'}, [](ValueReader& r) { r.readInteger(); }), bad);
  EXPECT_EQ(error({2, 5}, [](ValueReader& r) { r.readString(); }), bad);
  EXPECT_EQ(error({2}, [](ValueReader& r) { r.readInteger(); }), short_);
  EXPECT_EQ(error({6, 5, 'a'}, [](ValueReader& r) { r.readString(); }), short_);
  EXPECT_EQ(error({12, 0xFF, 0xFF, 0xFF, 0xFF}, [](ValueReader& r) { r.readString(); }), short_);
  EXPECT_EQ(error({18, 0xFF, 0xFF, 0xFF, 0x7F}, [](ValueReader& r) { r.readString(); }), short_);
  EXPECT_EQ(error({0}, [](ValueReader& r) { r.readListBegin(); }), bad);
  EXPECT_EQ(error({1}, [](ValueReader& r) { r.readListEnd(); }), bad);
  // Peeking for the list end with nothing left is a read error, not false.
  EXPECT_EQ(error({}, [](ValueReader& r) { r.endOfList(); }), short_);
  // A raw block whose length reads as -1 is a bad value.
  EXPECT_EQ(error({2, 0xFF}, [](ValueReader& r) { r.readRaw(); }), bad);
}

TEST(Text1252, BrokenUtf8BecomesQuestionMarks) {
  EXPECT_EQ(text1252::fromUtf8("\xC3"), "?");
  // Each byte of a cut-off sequence becomes its own question mark.
  EXPECT_EQ(text1252::fromUtf8("a\xE2\x82"), "a??");
  EXPECT_EQ(text1252::fromUtf8("\xE4\xB8\xAD"), "?");  // no such character in the code page
  EXPECT_EQ(text1252::fromUtf8("\xE2\x82\xAC"), "\x80");
  // Every single byte survives the trip to UTF-8 and back.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(text1252::fromUtf8(text1252::toUtf8(one)), one) << byte;
  }
}

}  // namespace
}  // namespace zelbus
