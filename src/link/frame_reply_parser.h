#pragma once

#include <cstdint>
#include <vector>

#include "bus/bus_word.h"

namespace zelbus {

// Recognises an instrument's reply to an addressed data frame in the received bus words: first
// the echo of the frame sent, then the reply (code, length, body, CRC), with the busy sequences
// and the other traffic that may come between.
class FrameReplyParser {
 public:
  enum class Step {
    kEchoWait,
    kReplyWait,
    kLength,
    kBody,
    kCrc2,
    kUnexpected,
    kSkipOne,
    kCommandSkip1,
    kCommandSkip2,
    kCommandSkip3,
    kBusyFirst,
    kBusySecond,
    kBusyWait,
    kReplyComplete,
  };
  static constexpr std::uint8_t kNoReplyCode = 255;

  // A new try: the frame's bytes are expected back first.
  void Start(std::vector<std::uint8_t> echo);
  void Feed(BusWord word);
  // Waits for the busy sequence that follows a network standby.
  void EnterBusyWait() { step_ = Step::kBusyWait; }
  void EnterReplyWait() { step_ = Step::kReplyWait; }
  void ClearReply() { ReplyData.clear(); }

  Step step() const { return step_; }
  bool Complete() const { return step_ == Step::kReplyComplete; }

  // The value the busy sequence repeats (the target's address); kNoReplyCode while none.
  std::uint8_t ExpectedReplyCode = kNoReplyCode;
  std::uint8_t ReplyCode = 0;
  // The reply's data, unscrambled.
  std::vector<std::uint8_t> ReplyData;

 private:
  void toBusyOrSkip(BusWord word, Step otherwise);

  Step step_ = Step::kEchoWait;
  std::vector<std::uint8_t> echo_;
  std::size_t echoed_ = 0;
  std::vector<std::uint8_t> frame_;
  std::size_t remaining_ = 0;
  std::uint8_t crcHigh_ = 0;
};

}  // namespace zelbus
