// Any bytes from the USB box decode without fault; a frame encoded after them still decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "usb/box_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelbus;
  int replies = 0;
  BoxFrameDecoder decoder({[&](std::uint8_t, std::span<const std::uint8_t>) { ++replies; },
                           [](std::uint8_t, std::span<const std::uint8_t> words) {
                             box_frame::trafficWords(0x20, words);
                           },
                           nullptr});
  const std::size_t chunk = size ? 1 + data[0] % 17 : 1;
  for (std::size_t at = 0; at < size; at += chunk)
    decoder.feed({data + at, std::min(chunk, size - at)});
  // Whatever state the garbage left, a fresh flag after a reset is understood.
  decoder.reset();
  const int before = replies;
  decoder.feed(box_frame::encode(
      0x87, std::vector<std::uint8_t>(data, data + std::min<std::size_t>(size, 200))));
  if (size > 0 && replies != before + 1) std::abort();
  return 0;
}
