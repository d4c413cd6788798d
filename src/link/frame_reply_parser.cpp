/*
 * Reads bus words one at a time through a state machine. It first matches the echo of the sent
 * frame, then reads a reply of code, length, body and two CRC bytes, and unscrambles the body with
 * the reply code as the seed. Start resets it for a new try, while EnterBusyWait and
 * EnterReplyWait skip the echo. The command words kBusy and kSkip lead into the busy and skip
 * sequences. Complete holds until the next Start.
 */
#include "link/frame_reply_parser.h"

#include "bus/data_frame.h"

namespace zelbus {

namespace {
constexpr std::uint16_t kBusy = 0x1F2;
constexpr std::uint16_t kSkip = 0x1F3;
}  // namespace

void FrameReplyParser::Start(std::vector<std::uint8_t> echo) {
  echo_ = std::move(echo);
  echoed_ = 0;
  frame_.clear();
  ReplyData.clear();
  ExpectedReplyCode = kNoReplyCode;
  // An empty echo goes straight to the reply wait.
  step_ = echo_.empty() ? Step::kReplyWait : Step::kEchoWait;
}

void FrameReplyParser::toBusyOrSkip(BusWord word, Step otherwise) {
  if (word.raw() == kBusy)
    step_ = Step::kBusyFirst;
  else if (word.raw() == kSkip)
    step_ = Step::kCommandSkip1;
  else
    step_ = otherwise;
}

void FrameReplyParser::Feed(BusWord word) {
  const bool command = word.isCommand();
  const std::uint8_t b = word.value();
  switch (step_) {
    case Step::kEchoWait:
      // Echo words must come in order. A word that does not match is ignored, without starting the
      // echo over.
      if (echoed_ < echo_.size() && word.raw() == echo_[echoed_] && ++echoed_ == echo_.size())
        step_ = Step::kReplyWait;
      return;
    case Step::kReplyWait:
      if (command) {
        toBusyOrSkip(word, Step::kUnexpected);
      } else if (b <= data_frame::kLastReplyCode) {
        frame_.assign(1, b);
        step_ = Step::kLength;
      }
      return;
    case Step::kLength:
      frame_.push_back(b);
      // For example, a length of 3 takes three body bytes, then the CRC's high byte, then its low
      // byte. A length of 0 goes straight to the CRC.
      remaining_ = b;
      step_ = Step::kBody;
      return;
    case Step::kBody:
      if (remaining_ > 0) {
        frame_.push_back(b);
        --remaining_;
      } else {
        crcHigh_ = b;
        step_ = Step::kCrc2;
      }
      return;
    case Step::kCrc2: {
      const std::uint16_t crc = static_cast<std::uint16_t>(crcHigh_ << 8 | b);
      // The CRC covers the code, the length and the body.
      if (data_frame::FrameCRC(frame_) != crc) {
        // A damaged reply is dropped: the try runs out its time.
        step_ = Step::kEchoWait;
        return;
      }
      ReplyCode = frame_[0];
      // The code and length bytes are left out of ReplyData.
      ReplyData = data_frame::ScrambleBytes(std::span(frame_).subspan(2), ReplyCode);
      step_ = Step::kReplyComplete;
      return;
    }
    case Step::kUnexpected:
      // A data word means one more word is skipped before the reply wait resumes. Other commands
      // keep the parser here.
      if (!command)
        step_ = Step::kSkipOne;
      else if (word.raw() == kBusy || word.raw() == kSkip)
        toBusyOrSkip(word, step_);
      return;
    case Step::kSkipOne: step_ = Step::kReplyWait; return;
    case Step::kCommandSkip1: step_ = command ? Step::kReplyWait : Step::kCommandSkip2; return;
    case Step::kCommandSkip2: step_ = command ? Step::kReplyWait : Step::kCommandSkip3; return;
    // A command at the third step returns to the echo wait.
    case Step::kCommandSkip3: step_ = command ? Step::kEchoWait : Step::kSkipOne; return;
    case Step::kBusyFirst:
      // The busy sequence must repeat the expected code twice. Any other word drops the parser
      // back to the echo wait.
      step_ = !command && b == ExpectedReplyCode ? Step::kBusySecond : Step::kEchoWait;
      return;
    case Step::kBusySecond:
      step_ = !command && b == ExpectedReplyCode ? Step::kReplyWait : Step::kEchoWait;
      return;
    case Step::kBusyWait:
      if (word.raw() == kBusy) step_ = Step::kBusyFirst;
      return;
    case Step::kReplyComplete: return;
  }
}

}  // namespace zelbus
