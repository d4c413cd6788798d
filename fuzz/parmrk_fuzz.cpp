// Decodes arbitrary tty input in one go and in chunks of varying size, which must agree, and
// checks that marked bytes decode to themselves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "driver/parmrk_decoder.h"

namespace {

using zelbus::ParmrkByte;
using zelbus::ParmrkDecoder;

// What the line discipline would have produced for these bytes.
std::vector<std::uint8_t> marked(const std::vector<ParmrkByte>& bytes) {
  std::vector<std::uint8_t> out;
  for (const ParmrkByte& byte : bytes) {
    if (byte.flagged) {
      out.insert(out.end(), {0xFF, 0x00});
    } else if (byte.value == 0xFF) {
      out.push_back(0xFF);
    }
    out.push_back(byte.value);
  }
  return out;
}

// A byte that completes any pending escape differently from every other state, so that
// decoders left in different states give different output.
constexpr std::uint8_t kProbe = 0x01;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);

  ParmrkDecoder whole;
  std::vector<ParmrkByte> wholeOut;
  whole.decode(input, wholeOut);
  whole.decode(std::span(&kProbe, 1), wholeOut);

  ParmrkDecoder chunked;
  std::vector<ParmrkByte> chunkedOut;
  for (std::size_t offset = 0; offset < size;) {
    // Chunk sizes 1 to 8 taken from the data, so that the fuzzer also explores where reads end.
    const std::size_t length = std::min<std::size_t>(1 + data[offset] % 8, size - offset);
    chunked.decode(input.subspan(offset, length), chunkedOut);
    offset += length;
  }
  chunked.decode(std::span(&kProbe, 1), chunkedOut);
  if (chunkedOut != wholeOut) std::abort();

  if (wholeOut.size() > size + 1) std::abort();

  // Bytes taken from the input as (value, flag) pairs, marked as the line discipline does,
  // decode to themselves.
  std::vector<ParmrkByte> original;
  for (std::size_t i = 0; i + 1 < size; i += 2)
    original.push_back({data[i], (data[i + 1] & 1) != 0});
  ParmrkDecoder decoder;
  std::vector<ParmrkByte> decoded;
  decoder.decode(marked(original), decoded);
  if (decoded != original) std::abort();
  return 0;
}
