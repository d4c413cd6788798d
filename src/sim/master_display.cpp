#include "sim/master_display.h"

#include <algorithm>
#include <set>

namespace zelbus::sim {

namespace {
constexpr int kForbiddenAddress = 17;  // XON: never offered
}

MasterDisplay::MasterDisplay(VirtualClock& clock, Wire& wire, Config config)
    : WireSender(wire, config.baud), clock_(clock), config_(std::move(config)) {}

MasterDisplay::~MasterDisplay() {
  clock_.cancel(timer_);
}

void MasterDisplay::start() {
  if (running()) return;
  startCycle();
}

void MasterDisplay::wakeUp() {
  standbyNs_ = 0;
  start();
}

void MasterDisplay::stop() {
  clock_.cancel(timer_);
  clock_.cancel(wakeUp_);
  standbyNs_ = 0;
  pendingEchoes_ = 0;
  cancelSending();
  step_ = Step::kStopped;
}

std::optional<std::uint16_t> MasterDisplay::channelValue(int channel) const {
  auto it = values_.find(channel);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

bool MasterDisplay::addressTaken(int address) const {
  return std::find(assigned_.begin(), assigned_.end(), address) != assigned_.end() ||
         std::find(config_.displays.begin(), config_.displays.end(), address) !=
             config_.displays.end();
}

int MasterDisplay::freeDisplayAddress() const {
  for (int a = address::kFirstDisplay; a <= address::kLastDisplay; ++a)
    if (a != kForbiddenAddress && !addressTaken(a)) return a;
  return 0;
}

void MasterDisplay::startCycle() {
  cycle_.clear();
  if (enumerationDue_) {
    planEnumeration();
  } else {
    cycle_.push_back({address::kListCreation, false});
    for (int display : config_.displays) cycle_.push_back({display, false});
    for (int display : assigned_) cycle_.push_back({display, false});
    std::set<int> channels(config_.channels.begin(), config_.channels.end());
    channels.insert(discovered_.begin(), discovered_.end());
    for (int channel : channels) cycle_.push_back({channel, false});
    // One more channel each cycle, in turn, finds the talkers that came since.
    for (int tries = 0; tries < address::kLastChannel; ++tries) {
      const int probe = sweep_;
      sweep_ = sweep_ >= address::kLastChannel - 1 ? address::kFirstChannel : sweep_ + 1;
      if (!polledEveryCycle(probe)) {
        cycle_.push_back({probe, false});
        break;
      }
    }
  }
  cyclePosition_ = 0;
  nextPoll();
}

void MasterDisplay::planEnumeration() {
  enumerationDue_ = false;
  ++enumerations_;
  cycle_.push_back({command::kEnumerationStart, true});
  for (int a = address::kFirstDisplay; a <= address::kLastDisplay; ++a)
    cycle_.push_back({a, false});
  // Every channel: 238 is left out, its command word ends the enumeration.
  for (int channel = address::kFirstChannel; channel < command::kEnumerationEnd; ++channel)
    cycle_.push_back({channel, false});
  cycle_.push_back({command::kEnumerationEnd, true});
}

bool MasterDisplay::polledEveryCycle(int channel) const {
  return std::find(config_.channels.begin(), config_.channels.end(), channel) !=
             config_.channels.end() ||
         discovered_.contains(channel);
}

void MasterDisplay::nextPoll() {
  if (cyclePosition_ >= cycle_.size()) {
    ++cycles_;
    enter(Step::kPause);
    timer_ = clock_.scheduleAfter(static_cast<std::int64_t>(config_.cyclePauseMs) * 1'000'000,
                                  [this] { startCycle(); });
    return;
  }
  const Poll poll = cycle_[cyclePosition_++];
  polled_ = poll.address;
  const auto word = BusWord::command(static_cast<std::uint8_t>(poll.address));
  if (poll.announcement) return sendWords({word}, Step::kQuiet);
  const Step reply = polled_ == address::kListCreation ? Step::kListCreationReply
                     : address::isDisplay(polled_)     ? Step::kDisplayPolled
                                                       : Step::kChannelHigh;
  sendWords({word}, reply);
}

void MasterDisplay::sendWords(std::initializer_list<BusWord> words, Step after) {
  enter(Step::kSending);
  afterSending_ = after;
  pendingEchoes_ += static_cast<int>(words.size());
  send(words);
}

void MasterDisplay::enter(Step step) {
  clock_.cancel(timer_);
  step_ = step;
}

// Waits in `step` until the bus has been silent for the reply time, then polls the next.
void MasterDisplay::waitSilence(Step step) {
  enter(step);
  timer_ = clock_.scheduleAfter(config_.replyFrames * Wire::frameNs(config_.baud, 11),
                                [this] { nextPoll(); });
}

void MasterDisplay::onSymbol(const WireSymbol& symbol) {
  if (silenced_) return;
  constexpr int kSilencingBurst = 16;
  zeroRun_ = !symbol.parityBit && symbol.value == 0 ? zeroRun_ + 1 : 0;
  if (zeroRun_ >= kSilencingBurst && config_.silenceable && running()) {
    stop();
    silenced_ = true;
    return;
  }
  // A network standby aimed at another station silences the master while the bus carries the
  // station's traffic, and for the standby's seconds of quiet after it.
  if (standbyNs_ > 0) {
    clock_.cancel(wakeUp_);
    wakeUp_ = clock_.scheduleAfter(standbyNs_, [this] { wakeUp(); });
    return;
  }
  if (step_ == Step::kStopped) return;
  const BusWord word = BusWord::symbol(symbol.value, symbol.parityBit);
  if (const auto standby = networkCommands_.hear(word);
      standby && standby->code == kStandby && standby->target != address::kMaster) {
    stop();
    standbyNs_ = std::max<std::int64_t>(standby->parameter * 1'000'000'000LL, 1);
    wakeUp_ = clock_.scheduleAfter(standbyNs_, [this] { wakeUp(); });
    return;
  }
  // The reply is bus traffic like any other: its echoes keep the master waiting for silence.
  if (identityQueries_.hear(word) == address::kMaster && config_.identity)
    sendIdentity(*config_.identity);
  if (step_ == Step::kPause) return;
  // One that no burst silences does not let them hold it up either: it keeps its pace.
  if (!config_.silenceable && word.isData(0) &&
      (step_ == Step::kQuiet || step_ == Step::kDisplayPolled))
    return;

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
      return sendWords({BusWord::data(command::kSubChannelWrite), BusWord::data(0),
                        BusWord::data(0), BusWord::data(static_cast<std::uint8_t>(offered_)),
                        BusWord::data(static_cast<std::uint8_t>(offered_))},
                       Step::kAddressEcho);
    case Step::kAddressEcho:
      if (word.isData()) {
        // A station that already held an address echoes that one.
        const int address = word.value();
        if (address::isDisplay(address) && !addressTaken(address)) assigned_.push_back(address);
        if (OnAddressAssigned) OnAddressAssigned(address);
        // The station asked for a list: the next cycle enumerates the network.
        enumerationDue_ = true;
        cyclePosition_ = cycle_.size();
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
        discovered_.insert(polled_);
        if (OnChannelValue) OnChannelValue(polled_, value);
      }
      return waitSilence(Step::kQuiet);
    default: return waitSilence(Step::kQuiet);
  }
}

}  // namespace zelbus::sim
