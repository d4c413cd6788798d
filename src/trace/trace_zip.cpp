/*
 * Wraps zlib in two directions. Deflater compresses text pieces at best compression into a
 * caller's string. Inflater decodes file pieces into text handed to a callback, and reports
 * whether more bytes are needed, the stream has ended, or the bytes are not a zlib stream or are
 * damaged. It also keeps the last bytes read, so AtFlushPoint can tell whether the data stops at a
 * Deflater::Flush.
 */
#include "trace/trace_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace zelbus::trace {

namespace {
// Each inflate pass hands the callback at most this much text.
constexpr std::size_t kPiece = 256 * 1024;
// What Z_SYNC_FLUSH ends with: an empty stored block, 00 00 FF FF.
constexpr unsigned kFlushMarker = 0x0000FFFF;
}  // namespace

Deflater::Deflater() : stream_(std::make_unique<z_stream>()) {
  if (deflateInit(stream_.get(), Z_BEST_COMPRESSION) != Z_OK) throw std::bad_alloc();
}

Deflater::~Deflater() {
  deflateEnd(stream_.get());
}

void Deflater::run(std::string_view text, int flush, std::string& out) {
  z_stream& stream = *stream_;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  char block[16 * 1024];
  int status = Z_OK;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(block);
    stream.avail_out = sizeof block;
    // A full block may leave output pending, and Z_FINISH must run until the stream ends.
    status = deflate(&stream, flush);
    out.append(block, sizeof block - stream.avail_out);
  } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
}

void Deflater::Add(std::string_view text, std::string& out) {
  run(text, Z_NO_FLUSH, out);
}

void Deflater::Flush(std::string& out) {
  run({}, Z_SYNC_FLUSH, out);
}

void Deflater::Finish(std::string& out) {
  run({}, Z_FINISH, out);
}

Inflater::Inflater() : stream_(std::make_unique<z_stream>()), buffer_(kPiece, '\0') {
  if (inflateInit(stream_.get()) != Z_OK) throw std::bad_alloc();
}

Inflater::~Inflater() {
  inflateEnd(stream_.get());
}

Inflater::Status Inflater::Add(std::string_view bytes,
                               const std::function<void(std::string_view text)>& text) {
  if (bytes.empty()) return ended_ ? Status::kEnd : Status::kMore;
  // Bytes after the stream's end count as damage.
  if (ended_) return Status::kDamaged;
  if (!started_ && bytes.size() >= 2) {
    // The two bytes that open a zlib stream: deflate, and a check that they make a multiple of 31.
    const auto first = static_cast<std::uint8_t>(bytes[0]);
    const auto second = static_cast<std::uint8_t>(bytes[1]);
    // For example, 78 9C passes: the low nibble is 8, and 0x789C is 30876, which is 31 times 996.
    if ((first & 0x0F) != Z_DEFLATED || (first * 256 + second) % 31 != 0) return Status::kNotZlib;
  }
  started_ = true;
  // Up to the last four bytes of each piece shift in, so a short piece keeps bytes from earlier
  // pieces.
  for (const char c : bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 4)))
    tail_ = (tail_ << 8) | static_cast<std::uint8_t>(c);
  z_stream& stream = *stream_;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    stream.avail_out = static_cast<uInt>(buffer_.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t made = buffer_.size() - stream.avail_out;
    if (made > 0) text(std::string_view(buffer_.data(), made));
    if (status == Z_STREAM_END) {
      ended_ = true;
      // Input left over after the stream ends counts as damage.
      return stream.avail_in == 0 ? Status::kEnd : Status::kDamaged;
    }
    // A stream that asks for a preset dictionary is not a trace.
    if (status == Z_NEED_DICT) return Status::kNotZlib;
    // Z_BUF_ERROR only means that no progress was possible in this pass, not that the data is
    // damaged.
    if (status != Z_OK && status != Z_BUF_ERROR) return Status::kDamaged;
    // All the input taken and the output not full: the stream waits for more bytes.
    if (stream.avail_in == 0 && stream.avail_out > 0) return Status::kMore;
  }
}

bool Inflater::AtFlushPoint() const {
  // Only a stream that has started, has not ended and whose last bytes are the marker counts as
  // stopping at a flush.
  return !ended_ && started_ && tail_ == kFlushMarker;
}

}  // namespace zelbus::trace
