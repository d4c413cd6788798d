/*
 * Encodes and decodes the database's tagged value stream. ValueWriter appends each value as a
 * one-byte tag followed by its little-endian payload, using the narrowest integer width and the
 * shortest string form that fits, and hands the buffer to its sink on flush. ValueReader reads the
 * same tags through a window it refills from source_ in chunks. It tracks consumed_ and the start
 * of the current value, valueStart_, so errors can point at the value's tag.
 */
#include "database/value_stream.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus {

// --- writing ---

void ValueWriter::put(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
}

namespace {

template <typename T>
void littleEndian(std::vector<std::uint8_t>& out, T value) {
  // Going through uint64 sign-extends negatives, and only the low sizeof(T) bytes are emitted:
  // int16 -2 gives FE FF.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
}
}  // namespace

void ValueWriter::writeInteger(std::int64_t value) {
  // The narrowest tag that holds the value: 100 takes kInt8, 200 takes kInt16 (C8 00) and 100000
  // takes kInt32.
  if (value >= -128 && value <= 127) {
    bytes_.push_back(value_tag::kInt8);
    littleEndian(bytes_, static_cast<std::int8_t>(value));
  } else if (value >= -32768 && value <= 32767) {
    bytes_.push_back(value_tag::kInt16);
    littleEndian(bytes_, static_cast<std::int16_t>(value));
  } else if (value >= std::numeric_limits<std::int32_t>::min() &&
             value <= std::numeric_limits<std::int32_t>::max()) {
    bytes_.push_back(value_tag::kInt32);
    littleEndian(bytes_, static_cast<std::int32_t>(value));
  } else {
    bytes_.push_back(value_tag::kInt64);
    littleEndian(bytes_, value);
  }
}

void ValueWriter::writeString(const std::string& text) {
  // A non-ASCII text is stored as UTF-8 with a 32-bit length, because its UTF-8 byte count can
  // exceed its Windows-1252 size.
  if (!text1252::isAscii(text)) {
    const std::string utf8 = text1252::toUtf8(text);
    bytes_.push_back(value_tag::kUtf8String);
    littleEndian(bytes_, static_cast<std::uint32_t>(utf8.size()));
    put(utf8.data(), utf8.size());
  } else if (text.size() < 256) {
    bytes_.push_back(value_tag::kString);
    bytes_.push_back(static_cast<std::uint8_t>(text.size()));
    put(text.data(), text.size());
  } else {
    bytes_.push_back(value_tag::kLongString);
    littleEndian(bytes_, static_cast<std::uint32_t>(text.size()));
    put(text.data(), text.size());
  }
}

void ValueWriter::flush() {
  // Without a sink the bytes stay buffered; an empty buffer makes no call.
  if (!sink_ || bytes_.empty()) return;
  sink_(bytes_);
  bytes_.clear();
}

void ValueWriter::writeBoolean(bool value) {
  bytes_.push_back(value ? value_tag::kTrue : value_tag::kFalse);
}

void ValueWriter::writeRaw(std::span<const std::uint8_t> block) {
  // The length goes out as a tagged integer, which readRaw reads back before the bytes.
  writeInteger(static_cast<std::int64_t>(block.size()));
  put(block.data(), block.size());
}

// --- reading ---

const char* StreamError::badValue() {
  return ZT("Valeur de propriété incorrecte");
}

const char* StreamError::readError() {
  return ZT("Erreur de lecture du flux");
}

StreamError::StreamError(const StreamError& error, const std::string& path, std::size_t offset)
    : std::runtime_error(fmt::format(fmt::runtime(ZT("{} (fichier {}, octet {})")), error.what(),
                                     quoted(path), offset)) {}

void ValueReader::fill(std::size_t count) {
  // available() counts the bytes left in the window plus those still unread in the source, so a
  // request beyond the data fails at once.
  if (count > available()) throw StreamError(StreamError::readError());
  const std::size_t kept = bytes_.size() - position_;
  // At least count bytes, and up to kWindowSize when the source has that many, so small reads do
  // not each call the source.
  const std::size_t size = std::max(count, std::min(kWindowSize, available()));
  if (window_.size() < size) {
    std::vector<std::uint8_t> larger(size);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), kept, larger.begin());
    window_.swap(larger);
  } else {
    // memmove, because the kept tail may overlap the start of the window it moves to.
    std::memmove(window_.data(), bytes_.data() + position_, kept);
  }
  std::size_t filled = kept;
  // The source may return fewer bytes than asked, so the loop reads until the window is full or
  // the source stops.
  while (filled < size) {
    const std::size_t got =
        source_(std::span(window_.data() + filled, std::min(size - filled, unread_)));
    if (got == 0) {
      unread_ = 0;  // the file was shorter than it said
      break;
    }
    filled += got;
    unread_ -= got;
  }
  bytes_ = std::span(window_.data(), filled);
  position_ = 0;
  // Reached when the source ended early; the data read so far stays in the window.
  if (filled < count) throw StreamError(StreamError::readError());
}

std::span<const std::uint8_t> ValueReader::take(std::size_t count) {
  // The span points into the window: it stays valid only until the next fill, so callers copy it
  // at once.
  if (count > bytes_.size() - position_) fill(count);
  const auto taken = bytes_.subspan(position_, count);
  position_ += count;
  consumed_ += count;
  return taken;
}

std::uint8_t ValueReader::readTag() {
  return take(1)[0];
}

template <typename T>
T ValueReader::readLittleEndian() {
  const auto bytes = take(sizeof(T));
  std::uint64_t value = 0;
  // Bytes go in low first; the final cast gives signed types their sign, so int8 0xFF reads as -1.
  for (std::size_t i = 0; i < sizeof(T); ++i)
    value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

std::int32_t ValueReader::readInteger() {
  // Marked before the tag, so an error offset points at the value's first byte.
  valueStart_ = consumed_;
  switch (readTag()) {
    case value_tag::kInt8: return readLittleEndian<std::int8_t>();
    case value_tag::kInt16: return readLittleEndian<std::int16_t>();
    case value_tag::kInt32: return readLittleEndian<std::int32_t>();
    // Only the 8-, 16- and 32-bit tags are accepted; every other tag is a bad value.
    default: throw StreamError(StreamError::badValue());
  }
}

std::string ValueReader::readString() {
  valueStart_ = consumed_;
  switch (readTag()) {
    case value_tag::kString: {
      const auto bytes = take(readLittleEndian<std::uint8_t>());
      return std::string(bytes.begin(), bytes.end());
    }
    case value_tag::kLongString: {
      const auto bytes = take(readLittleEndian<std::uint32_t>());
      return std::string(bytes.begin(), bytes.end());
    }
    case value_tag::kWideString: {
      const std::uint32_t count = readLittleEndian<std::uint32_t>();
      // Checked before allocating, so a huge stored count fails as a read error.
      if (count > available() / 2) throw StreamError(StreamError::readError());
      std::u16string units(count, u'\0');
      for (auto& unit : units) unit = readLittleEndian<std::uint16_t>();
      return text1252::fromUtf16(units);
    }
    case value_tag::kUtf8String: {
      const auto bytes = take(readLittleEndian<std::uint32_t>());
      return text1252::fromUtf8(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    default: throw StreamError(StreamError::badValue());
  }
}

bool ValueReader::readBoolean() {
  valueStart_ = consumed_;
  // Any tag other than kTrue reads as false.
  return readTag() == value_tag::kTrue;
}

void ValueReader::readListBegin() {
  valueStart_ = consumed_;
  if (readTag() != value_tag::kStartOfList) throw StreamError(StreamError::badValue());
}

void ValueReader::readListEnd() {
  valueStart_ = consumed_;
  if (readTag() != value_tag::kEndOfList) throw StreamError(StreamError::badValue());
}

bool ValueReader::endOfList() {
  // Only peeks: the position does not move. At the very end of the data, fill throws a read error.
  if (position_ >= bytes_.size()) fill(1);
  return bytes_[position_] == value_tag::kEndOfList;
}

std::vector<std::uint8_t> ValueReader::readRaw() {
  valueStart_ = consumed_;
  const std::int32_t count = readInteger();
  // Any integer tag may carry the length, so the sign is checked before it is used as a size.
  if (count < 0) throw StreamError(StreamError::badValue());
  const auto bytes = take(static_cast<std::size_t>(count));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace zelbus
