#include "sim/master_display.h"

#include <algorithm>

#include "bus/bus_word.h"

namespace zelbus::sim {

namespace {
constexpr int kForbiddenAddress = 17;  // XON: never offered
}

MasterDisplay::MasterDisplay(VirtualClock& clock, Wire& wire, Config config)
    : clock_(clock), wire_(wire), config_(std::move(config)) {
  wire_.attach(this);
}

MasterDisplay::~MasterDisplay() {
  ++timerGeneration_;
  wire_.detach(this);
}

void MasterDisplay::start() {
  if (running()) return;
  startCycle();
}

void MasterDisplay::stop() {
  ++timerGeneration_;
  pendingEchoes_ = 0;
  outgoing_.clear();
  step_ = Step::kStopped;
}

std::optional<std::uint16_t> MasterDisplay::channelValue(int channel) const {
  auto it = values_.find(channel);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int MasterDisplay::freeDisplayAddress() const {
  for (int a = address::kFirstDisplay; a <= address::kLastDisplay; ++a)
    if (a != kForbiddenAddress &&
        std::find(displays_.begin(), displays_.end(), a) == displays_.end())
      return a;
  return 0;
}

void MasterDisplay::startCycle() {
  cycle_.assign(1, address::kListCreation);
  cycle_.insert(cycle_.end(), displays_.begin(), displays_.end());
  cycle_.insert(cycle_.end(), config_.channels.begin(), config_.channels.end());
  cyclePosition_ = 0;
  nextPoll();
}

void MasterDisplay::nextPoll() {
  if (cyclePosition_ >= cycle_.size()) {
    ++cycles_;
    enter(Step::kPause);
    const auto generation = timerGeneration_;
    clock_.scheduleAfter(static_cast<std::int64_t>(config_.cyclePauseMs) * 1'000'000,
                         [this, generation] {
                           if (generation == timerGeneration_) startCycle();
                         });
    return;
  }
  polled_ = cycle_[cyclePosition_++];
  const Step reply = polled_ == address::kListCreation ? Step::kListCreationReply
                     : address::isDisplay(polled_)     ? Step::kDisplayPolled
                                                       : Step::kChannelHigh;
  send({BusWord::command(static_cast<std::uint8_t>(polled_)).raw()}, reply);
}

void MasterDisplay::send(std::initializer_list<std::uint16_t> words, Step after) {
  enter(Step::kSending);
  afterSending_ = after;
  for (auto raw : words) {
    const BusWord word(raw);
    WireSymbol symbol;
    symbol.value = word.value();
    symbol.parityBit = word.isCommand();
    symbol.baud = config_.baud;
    ++pendingEchoes_;
    outgoing_.push_back(symbol);
  }
  onTransmitComplete();
}

void MasterDisplay::onTransmitComplete() {
  if (outgoing_.empty() || step_ == Step::kStopped) return;
  wire_.transmit(this, outgoing_.front());
  outgoing_.pop_front();
}

void MasterDisplay::enter(Step step) {
  ++timerGeneration_;
  step_ = step;
}

// Waits in `step` until the bus has been silent for the reply time.
void MasterDisplay::waitSilence(Step step) {
  enter(step);
  const auto generation = timerGeneration_;
  clock_.scheduleAfter(config_.replyFrames * Wire::frameNs(config_.baud, 11), [this, generation] {
    if (generation == timerGeneration_) onSilence();
  });
}

void MasterDisplay::onSilence() {
  nextPoll();
}

void MasterDisplay::onSymbol(const WireSymbol& symbol) {
  if (step_ == Step::kStopped || step_ == Step::kPause) return;
  const BusWord word = BusWord::symbol(symbol.value, symbol.parityBit);

  if (step_ == Step::kSending) {
    // The master hears its own symbols first; the reply time starts after the last one.
    if (--pendingEchoes_ > 0) return;
    waitSilence(afterSending_);
    return;
  }

  switch (step_) {
    case Step::kListCreationReply:
      return waitSilence(word.isData(0x00) ? Step::kListCreationFF : Step::kQuiet);
    case Step::kListCreationFF:
      if (!word.isData(0xFF)) return waitSilence(Step::kQuiet);
      offered_ = freeDisplayAddress();
      if (offered_ == 0) return waitSilence(Step::kQuiet);
      return send({command::kSubChannelWrite, 0x00, 0x00, static_cast<std::uint16_t>(offered_),
                   static_cast<std::uint16_t>(offered_)},
                  Step::kAddressEcho);
    case Step::kAddressEcho:
      if (word.isData(static_cast<std::uint8_t>(offered_))) {
        displays_.push_back(offered_);
        if (OnAddressAssigned) OnAddressAssigned(offered_);
      }
      return waitSilence(Step::kQuiet);
    case Step::kChannelHigh:
      if (!word.isData()) return waitSilence(Step::kQuiet);
      high_ = word.value();
      return waitSilence(Step::kChannelLow);
    case Step::kChannelLow:
      if (word.isData()) {
        const auto value = static_cast<std::uint16_t>(high_ << 8 | word.value());
        values_[polled_] = value;
        if (OnChannelValue) OnChannelValue(polled_, value);
      }
      return waitSilence(Step::kQuiet);
    default: return waitSilence(Step::kQuiet);
  }
}

}  // namespace zelbus::sim
