#include "driver/parmrk_decoder.h"

namespace zelbus {

namespace {
constexpr std::uint8_t kMark = 0xFF;
}

void ParmrkDecoder::decode(std::span<const std::uint8_t> chunk, std::vector<ParmrkByte>& out) {
  for (std::uint8_t byte : chunk) {
    switch (state_) {
      case State::kPlain:
        if (byte == kMark) {
          state_ = State::kAfterMark;
        } else {
          out.push_back({byte, false});
        }
        break;
      case State::kAfterMark:
        if (byte == 0x00) {
          state_ = State::kAfterMarkZero;
        } else {
          // `FF FF` is a data 0xFF; `FF Y` is malformed and passes on as FF then Y.
          if (byte != kMark) out.push_back({kMark, false});
          out.push_back({byte, false});
          state_ = State::kPlain;
        }
        break;
      case State::kAfterMarkZero:
        out.push_back({byte, true});
        state_ = State::kPlain;
        break;
    }
  }
}

}  // namespace zelbus
