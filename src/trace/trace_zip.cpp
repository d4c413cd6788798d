#include "trace/trace_zip.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace zelbus::trace {

namespace {
// Far beyond a day of traffic; past it the file is no trace (its lines are indexed in 32 bits).
constexpr std::size_t kMaxText = std::size_t{1} << 30;
}  // namespace

std::string DeflateText(std::string_view text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string bytes(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(bytes.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw std::bad_alloc();
  bytes.resize(size);
  return bytes;
}

std::optional<std::string> InflateText(std::string_view bytes) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  std::string text;
  // Trace text shrinks about five to six times.
  text.resize(std::clamp<std::size_t>(bytes.size() * 6, 4096, kMaxText));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.total_out == text.size()) {
      if (text.size() >= kMaxText) break;
      text.resize(std::min(text.size() * 2, kMaxText));
    }
    stream.next_out = reinterpret_cast<Bytef*>(text.data() + stream.total_out);
    stream.avail_out = static_cast<uInt>(text.size() - stream.total_out);
    status = inflate(&stream, Z_NO_FLUSH);
    // Out of input before the end: the stream is cut short.
    if (status == Z_BUF_ERROR) break;
  }
  const std::size_t size = stream.total_out;
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  text.resize(size);
  return text;
}

}  // namespace zelbus::trace
