#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// The tagged value encoding of the database file, the clipboard formats and the snapshots:
// every value starts with a one-byte tag; numbers are little-endian.
namespace zelbus {

namespace value_tag {
inline constexpr std::uint8_t kEndOfList = 0;
inline constexpr std::uint8_t kStartOfList = 1;
inline constexpr std::uint8_t kInt8 = 2;
inline constexpr std::uint8_t kInt16 = 3;
inline constexpr std::uint8_t kInt32 = 4;
inline constexpr std::uint8_t kString = 6;
inline constexpr std::uint8_t kFalse = 8;
inline constexpr std::uint8_t kTrue = 9;
inline constexpr std::uint8_t kLongString = 12;
inline constexpr std::uint8_t kWideString = 18;
inline constexpr std::uint8_t kInt64 = 19;
inline constexpr std::uint8_t kUtf8String = 20;
}  // namespace value_tag

// A value stream that cannot be read, with the system's text.
class StreamError : public std::runtime_error {
 public:
  // The texts of a value that cannot be right, and of a stream that ends too soon.
  static const char* badValue();
  static const char* readError();
  using std::runtime_error::runtime_error;

  // The same error in a file: its text, then the file and the byte where the faulty value starts.
  StreamError(const StreamError& error, const std::string& path, std::size_t offset);
};

// Writes a value stream into memory, or through a sink that takes the bytes in blocks so that a
// large database is not held twice.
class ValueWriter {
 public:
  using Sink = std::function<void(std::span<const std::uint8_t>)>;

  ValueWriter() = default;
  explicit ValueWriter(Sink sink) : sink_(std::move(sink)) {}

  void writeInteger(std::int64_t value);
  // `text` is Windows-1252.
  void writeString(const std::string& text);
  void writeBoolean(bool value);
  void writeListBegin() { bytes_.push_back(value_tag::kStartOfList); }
  void writeListEnd() {
    bytes_.push_back(value_tag::kEndOfList);
    if (sink_ && bytes_.size() >= kBlockSize) flush();
  }
  // A count, then the bytes with no tag.
  void writeRaw(std::span<const std::uint8_t> block);

  // Hands what is buffered to the sink.
  void flush();

  // Without a sink: everything written.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  void put(const void* data, std::size_t size);

  Sink sink_;
  std::vector<std::uint8_t> bytes_;
};

// Reads a value stream; every failure is a StreamError with its text. The bytes are in memory,
// or come from a source through a window so that a large file is not held whole.
class ValueReader {
 public:
  // Fills `into` as far as it can and returns how many bytes it put there; 0 at the end.
  using Source = std::function<std::size_t(std::span<std::uint8_t> into)>;

  explicit ValueReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // `size`: the bytes the source holds, so that a damaged length is refused before any
  // memory is taken for it.
  ValueReader(Source source, std::size_t size) : source_(std::move(source)), unread_(size) {}

  std::int32_t readInteger();
  // Windows-1252.
  std::string readString();
  bool readBoolean();
  void readListBegin();
  void readListEnd();
  bool endOfList();
  std::vector<std::uint8_t> readRaw();

  bool atEnd() const { return position_ >= bytes_.size() && unread_ == 0; }
  // Where the value being read, or the last one read, starts: the place of a damage.
  std::size_t valueOffset() const { return valueStart_; }

 private:
  static constexpr std::size_t kWindowSize = 256 * 1024;

  std::uint8_t readTag();
  // The next `count` bytes, valid until the next read.
  std::span<const std::uint8_t> take(std::size_t count);
  std::size_t available() const { return bytes_.size() - position_ + unread_; }
  void fill(std::size_t count);
  template <typename T>
  T readLittleEndian();

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  Source source_;
  std::size_t unread_ = 0;
  std::vector<std::uint8_t> window_;
  std::size_t consumed_ = 0;
  std::size_t valueStart_ = 0;
};

}  // namespace zelbus
