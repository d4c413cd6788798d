/*
 * Emulates the bus behind the serial transport. A timer calls Step every kStepIntervalMs, and Step
 * advances the emulated master by one state of a round-robin poll over the registered channels.
 * sendRequest decodes the engine's (value, code) byte pairs into words echoed back, slot deposits
 * and slot arming. Under the master engine Step does nothing; the echoed words go to answerMaster,
 * whose state machine answers reads, writes and identity requests. Each outgoing word reaches the
 * engine through deliver, which queues it on the dispatcher. The engine reads outcomes through
 * transportQuery and the status fields of image_, which executeRequest, answerIdentity and
 * answerMaster set and clearStatus resets.
 */
#include "emulation/zelbus_emulator.h"

#include <algorithm>

#include "bus/request_stream.h"
#include "link/zelbus_comm.h"

namespace zelbus {

namespace {

constexpr int kDemoChannel = 55;
constexpr std::uint16_t kDemoData = 75;
constexpr int kDemoSecondChannel = 56;
// Writing sub-channel 5 of this channel also sets its data word.
constexpr int kDataFollowsSubChannel5 = 55;
constexpr int kDataSubChannel = 5;
constexpr int kDisplaySlotBytes = 47;
// Enumeration polls every address from here through address::kLastChannel, one per step.
constexpr int kFirstEnumerated = address::kFirstDisplay;

// The list-creation request of slot 0, as the bus station holds it.
const std::vector<BusWord> kListCreationRequest = {BusWord::data(0x00), BusWord::data(0xFF)};

// The sub-channel codes the emulated instruments answer to the master engine.
bool answerable(std::uint8_t code) {
  // A code outside this set leaves a read unanswered and sends a write sequence back to idle.
  return code <= 1 || code == 5 || (code >= 16 && code <= 29) || code == 32 ||
         (code >= 64 && code <= 68) || (code >= 81 && code <= 84) || code == 96 || code == 97 ||
         (code >= 112 && code <= 115);
}

// A 16-bit value goes out high byte first, e.g. 0x1234 as 0x12 then 0x34.
BusWord high(std::uint16_t value) {
  return BusWord::data(static_cast<std::uint8_t>(value >> 8));
}
BusWord low(std::uint16_t value) {
  return BusWord::data(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

TZelbusEmulator::TZelbusEmulator(Clock& clock, Dispatcher& dispatcher)
    : clock_(clock), dispatcher_(dispatcher), timer_(clock, dispatcher) {
  timer_.setInterval(kStepIntervalMs);
  timer_.setThreadPriority(TThreadPriority::tpTimeCritical);
  // The timer drives the bus master; its ticks arrive through the dispatcher given to it.
  timer_.OnTimer = [this] { Step(); };
}

TZelbusEmulator::~TZelbusEmulator() {
  // The timer is stopped first so no Step runs while channels are torn down.
  timer_.setEnabled(false);
  // External channels outlive the emulator, so their back-pointer is cleared; owned ones are
  // destroyed with owned_ afterwards.
  for (auto& [key, channel] : channels_) channel->emulator_ = nullptr;
  channels_.clear();
}

// --- registered channels ---

TChannelEmulator* TZelbusEmulator::findChannel(int channel) const {
  // Matches on the decimal key, which channelRenumbered keeps in step with the channel's number.
  const auto found = std::ranges::find(channels_, std::to_string(channel),
                                       &std::pair<std::string, TChannelEmulator*>::first);
  return found == channels_.end() ? nullptr : found->second;
}

void TZelbusEmulator::addChannel(TChannelEmulator* channel) {
  // A second emulator with an already registered number is ignored and its emulator_ is left
  // unset.
  if (findChannel(channel->Channel())) return;
  channels_.emplace_back(std::to_string(channel->Channel()), channel);
  channel->emulator_ = this;
}

void TZelbusEmulator::removeChannel(TChannelEmulator* channel) {
  // Removes every entry pointing at this emulator.
  std::erase_if(channels_, [&](const auto& entry) { return entry.second == channel; });
  channel->emulator_ = nullptr;
}

void TZelbusEmulator::channelRenumbered(TChannelEmulator* channel) {
  for (auto& [key, registered] : channels_)
    if (registered == channel) key = std::to_string(channel->Channel());
}

TChannelEmulator& TZelbusEmulator::createChannel(int channel) {
  // owned_ holds ownership; channels_ holds only pointers, shared with external channels.
  auto& created = owned_.emplace_back(std::make_unique<TChannelEmulator>(channel));
  addChannel(created.get());
  return *created;
}

void TZelbusEmulator::freeChannel(TChannelEmulator* channel) {
  removeChannel(channel);
  // Unregistered first, because this erase destroys the object that removeChannel still touches.
  std::erase_if(owned_, [&](const auto& owned) { return owned.get() == channel; });
}

bool TZelbusEmulator::ownerIsMaster() const {
  return engine_ && engine_->isFlashEngine();
}

// --- lifecycle ---

void TZelbusEmulator::registerOpeningChannels() {
  // Registration order is the poll order: 0, then 55, then 56.
  createChannel(address::kListCreation);
  createChannel(kDemoChannel).Data = kDemoData;
  createChannel(kDemoSecondChannel);
}

bool TZelbusEmulator::open() {
  // Every opening restarts the master's cycle and the answer state machine.
  current_ = 0;
  busState_ = kPollChannel;
  requestOutstanding_ = false;
  answerState_ = kIdle;
  registerOpeningChannels();
  timer_.setEnabled(true);
  active_ = true;
  return active_;
}

void TZelbusEmulator::close() {
  timer_.setEnabled(false);
  active_ = false;
  // A copy, since freeChannel edits channels_ during the walk; owned channels are freed, while
  // external ones stay registered with their pending request dropped.
  const auto registered = channels_;
  for (auto entry = registered.rbegin(); entry != registered.rend(); ++entry) {
    if (entry->second->External)
      entry->second->SlotRequest.clear();
    else
      freeChannel(entry->second);
  }
}

// --- words out ---

// Words reach the engine through the message queue, as a port's received blocks do: a reply
// value read from the control block never overtakes the words that came before it.
void TZelbusEmulator::deliver(std::span<const BusWord> words) {
  if (words.empty()) return;
  // Each word becomes two bytes, its value and then its kind, so 3 words make 6 bytes.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(2 * words.size());
  for (const BusWord word : words) {
    bytes.push_back(word.value());
    bytes.push_back(word.kind());
  }
  // The weak_ptr expires with alive_ when the emulator is destroyed, so a block still in the queue
  // then does nothing.
  dispatcher_.post([this, alive = std::weak_ptr(alive_), bytes = std::move(bytes)] {
    if (alive.lock() && receive_) receive_(bytes.data(), bytes.size());
  });
}

void TZelbusEmulator::sendValue(std::uint16_t value) {
  deliver({high(value), low(value)});
}

// --- request stream ---

void TZelbusEmulator::sendRequest(std::span<const std::uint8_t> stream) {
  // The stream is read as (value, code) pairs; a trailing odd byte is ignored.
  for (std::size_t i = 0; i + 1 < stream.size(); i += 2) {
    const std::uint8_t value = stream[i];
    switch (static_cast<RequestCode>(stream[i + 1])) {
      case RequestCode::kSendData:
      case RequestCode::kSendCommand: {
        const BusWord word = BusWord::symbol(value, stream[i + 1] == 1);
        deliver({word});
        // Under the master engine every sent word also drives the answer state machine.
        if (ownerIsMaster()) answerMaster(word);
        break;
      }
      case RequestCode::kAppendToSlot: appendToSlot(value); break;
      case RequestCode::kArmSlot: armSlot(value); break;
      case RequestCode::kSelectSlot:
        // A new selection restarts the byte position and drops the bytes deposited for the
        // previous slot.
        selectedSlot_ = value;
        byteCount_ = 0;
        slotBytes_.clear();
        break;
      default: break;
    }
  }
}

void TZelbusEmulator::storeSlotByte(TChannelEmulator& channel, int position,
                                    std::uint8_t byte) const {
  // Slots above the displays are written byte by byte into the talker; for a display slot, byte 0
  // starts a new request as a command word, bytes 1 to 46 follow as data, and later bytes are
  // dropped.
  if (selectedSlot_ > address::kLastDisplay) {
    channel.setTalkerByte(position, byte);
  } else if (position == 0) {
    channel.SlotRequest = {BusWord::command(byte)};
  } else if (position < kDisplaySlotBytes) {
    channel.SlotRequest.push_back(BusWord::data(byte));
  }
}

void TZelbusEmulator::appendToSlot(std::uint8_t byte) {
  // Kept even when no channel exists yet, so that a first arming can replay it.
  slotBytes_.push_back(byte);
  if (TChannelEmulator* channel = findChannel(selectedSlot_))
    storeSlotByte(*channel, byteCount_, byte);
  ++byteCount_;
}

void TZelbusEmulator::armSlot(std::uint8_t value) {
  // Arming slot 0 installs the fixed list-creation request, whatever the deposited bytes were.
  if (selectedSlot_ == address::kListCreation) {
    if (TChannelEmulator* slot = findChannel(address::kListCreation))
      slot->SlotRequest = kListCreationRequest;
    return;
  }
  TChannelEmulator* channel = findChannel(selectedSlot_);
  if (value == 0) {
    // Disarming frees the channel, but never one at or below the master's address.
    if (channel && selectedSlot_ > address::kMaster) freeChannel(channel);
    return;
  }
  if (!channel) {
    // A slot armed for the first time: what was deposited before the arming is its content.
    channel = &createChannel(selectedSlot_);
    // The deposited bytes are replayed at positions 0, 1, 2 and on, as if the channel had existed
    // when they were sent.
    for (std::size_t i = 0; i < slotBytes_.size(); ++i)
      storeSlotByte(*channel, static_cast<int>(i), slotBytes_[i]);
  }
  // A new request of the PC: the status of the previous one must not pass for its outcome.
  if (address::isDisplay(selectedSlot_)) clearStatus();
}

void TZelbusEmulator::clearStatus() {
  // These two fields back the reply-available and acknowledged queries of transportQuery.
  image_.xonChar = 0;
  image_.xoffChar = 0;
}

// --- the emulated bus master ---

void TZelbusEmulator::nextChannel() {
  // Wraps around; e.g. with 3 channels, index 2 goes back to 0. Step never calls this with no
  // channels.
  current_ = (current_ + 1) % channels_.size();
  busState_ = kPollChannel;
}

void TZelbusEmulator::step() {
  // Runs one bus step, then delivers what the queue holds, then lets the dispatcher idle.
  Step();
  dispatcher_.drain();
  dispatcher_.Idle();
}

void TZelbusEmulator::Step() {
  // stepping_ blocks re-entry when a callback inside a step leads back here; under the master
  // engine the emulator only answers.
  if (stepping_ || ownerIsMaster() || channels_.empty()) return;
  // A channel taken away under the current index: the cycle starts again.
  if (busState_ != kEnumeration && current_ >= channels_.size()) {
    current_ = 0;
    busState_ = kPollChannel;
  }
  stepping_ = true;
  // Clears stepping_ on every return path out of the switch.
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{stepping_};

  // The modulo keeps the index in range during enumeration, which the reset above skips.
  TChannelEmulator& channel = *channels_[current_ % channels_.size()].second;
  const int c = channel.Channel();
  switch (busState_) {
    // Each channel takes at least two steps: its poll command here, then its payload in the state
    // chosen.
    case kPollChannel:
      if (c == address::kListCreation) {
        deliver({BusWord::command(0)});
        busState_ = kListCreationSlot;
      } else if (address::isDisplay(c)) {
        deliver({BusWord::command(static_cast<std::uint8_t>(c))});
        busState_ = kDisplaySlot;
      } else if (requestOutstanding_) {
        nextChannel();
      } else {
        deliver({BusWord::command(static_cast<std::uint8_t>(c))});
        busState_ = kSendData;
      }
      return;
    case kSendData: {
      std::uint16_t data = channel.Data;
      // The callback may change the value; it is stored back so later polls and snapshots see it.
      if (channel.OnGetData) channel.OnGetData(channel, data);
      channel.Data = data;
      sendValue(data);
      nextChannel();
      return;
    }
    case kDisplaySlot:
      if (!channel.SlotRequest.empty()) {
        // Taken out before it runs, so each request is delivered and executed once.
        const std::vector<BusWord> request = std::exchange(channel.SlotRequest, {});
        deliver(request);
        executeRequest(request);
        requestOutstanding_ = false;
      }
      nextChannel();
      return;
    case kListCreationSlot:
      if (channel.SlotRequest.empty()) {
        nextChannel();
      } else if (channel.SlotRequest != kListCreationRequest) {
        deliver(channel.SlotRequest);
        channel.SlotRequest.clear();
        nextChannel();
      } else {
        deliver(channel.SlotRequest);
        const auto own = static_cast<std::uint8_t>(OwnAddress);
        // Answers list creation with a sub-channel write that carries the PC's own address, and
        // gives the PC a channel at that address.
        deliver({BusWord::data(command::kSubChannelWrite), BusWord::data(0), BusWord::data(0),
                 BusWord::data(own), BusWord::data(own)});
        if (!findChannel(OwnAddress)) createChannel(OwnAddress);
        channel.SlotRequest = {BusWord::data(own)};
        // eofChar holds the assigned address until the kForgetAddress query sets it back to 0.
        image_.eofChar = own;
        busState_ = kAddressAssigned;
      }
      return;
    case kAddressAssigned:
      // The step after assignment sends the address word, then the enumeration-start command, then
      // begins enumerating.
      if (!channel.SlotRequest.empty()) {
        deliver(channel.SlotRequest);
        channel.SlotRequest = {BusWord::command(command::kEnumerationStart)};
        deliver(channel.SlotRequest);
        channel.SlotRequest.clear();
        counter_ = kFirstEnumerated;
        busState_ = kEnumeration;
      }
      return;
    case kEnumeration:
      deliver({BusWord::command(static_cast<std::uint8_t>(counter_))});
      // Each enumerated address gets its poll command; only registered channels answer with data.
      if (const TChannelEmulator* polled = findChannel(counter_)) sendValue(polled->Data);
      if (++counter_ > address::kLastChannel) {
        current_ = 0;
        busState_ = kPollChannel;
      }
      return;
  }
}

void TZelbusEmulator::executeRequest(const std::vector<BusWord>& request) {
  // Layout: command, channel, sub-channel code, then for a write the high and low value bytes.
  const auto byteAt = [&](std::size_t i) { return request[i].value(); };
  const auto target = [&]() { return request.size() > 1 ? findChannel(byteAt(1)) : nullptr; };
  switch (byteAt(0)) {
    case command::kSubChannelWrite: {
      TChannelEmulator* channel = target();
      if (request.size() < 5 || !channel) return;
      const auto index = sub_channel::indexOf(byteAt(2));
      if (!index) return;
      // E.g. bytes 0x01 and 0x02 give 258; on channel 55, sub-channel 5, this also becomes the
      // data word.
      const auto value = static_cast<std::uint16_t>(byteAt(3) << 8 | byteAt(4));
      channel->WriteSubChannel(*index, value);
      if (channel->Channel() == kDataFollowsSubChannel5 && *index == kDataSubChannel)
        channel->Data = value;
      // xoffChar set to 1 is the acknowledgement that transportQuery reports.
      image_.xoffChar = 1;
      return;
    }
    case command::kSubChannelRead: {
      TChannelEmulator* channel = target();
      if (request.size() < 3 || !channel) return;
      const auto index = sub_channel::indexOf(byteAt(2));
      if (!index) return;
      const std::uint16_t value = channel->ReadSubChannel(*index);
      sendValue(value);
      image_.xonChar = 1;
      // xonChar flags a reply and xonLim carries the value read.
      image_.xonLim = value;
      return;
    }
    case command::kIdentity:
      if (TChannelEmulator* channel = target()) answerIdentity(*channel);
      return;
    default: return;
  }
}

void TZelbusEmulator::answerIdentity(TChannelEmulator& channel) {
  if (channel.HasID) {
    deliver(
        {BusWord::data(channel.ID), BusWord::data(channel.Ver), BusWord::data(channel.BufSize)});
    image_.xonChar = channel.ID;
    // E.g. version 2 and buffer size 16 give 0x0210.
    image_.xonLim = static_cast<std::uint16_t>(channel.Ver << 8 | channel.BufSize);
    image_.xoffChar = 1;
  } else {
    // A channel without identity clears every status field, so the queries report no identity.
    image_.xonChar = 0;
    image_.xonLim = 0;
    image_.xoffChar = 0;
  }
}

// --- answers to the master engine ---

void TZelbusEmulator::backToIdle() {
  answerState_ = kIdle;
  requestOutstanding_ = false;
}

void TZelbusEmulator::answerMaster(BusWord word) {
  // A command word abandons any sequence in progress.
  if (word.isCommand() && answerState_ != kIdle) backToIdle();
  const std::uint8_t n = word.value();
  switch (answerState_) {
    case kIdle:
      if (n <= address::kLastDisplay) {
        TChannelEmulator* display = findChannel(n);
        // A display answers its poll once with 0 after each enumeration start, which re-arms
        // WakeUp for all channels.
        if (display && display->WakeUp) {
          display->WakeUp = false;
          sendValue(0);
        }
      } else if (n <= address::kLastChannel) {
        if (const TChannelEmulator* channel = findChannel(n)) sendValue(channel->Data);
      } else if (n == command::kEnumerationStart) {
        for (auto& [key, channel] : channels_) channel->WakeUp = true;
      } else if (n == command::kIdentity) {
        clearStatus();
        answerState_ = kIdentityChannel;
      } else if (n == command::kSubChannelWrite) {
        clearStatus();
        answerState_ = kWriteChannel;
      } else if (n == command::kSubChannelRead) {
        clearStatus();
        answerState_ = kReadChannel;
      }
      return;
    case kIdentityChannel:
      if (TChannelEmulator* channel = findChannel(n)) {
        answerIdentity(*channel);
        requestOutstanding_ = false;
      }
      // An unknown channel returns to idle without answering.
      answerState_ = kIdle;
      return;
    case kReadChannel:
    case kWriteChannel:
      if (!findChannel(n)) {
        backToIdle();
        return;
      }
      answerChannel_ = n;
      answerState_ = answerState_ == kReadChannel ? kReadCode : kWriteCode;
      return;
    case kReadCode: {
      TChannelEmulator* channel = findChannel(answerChannel_);
      if (channel && answerable(n)) {
        // indexOf is called only for codes that answerable accepts.
        const std::uint16_t value = channel->ReadSubChannel(*sub_channel::indexOf(n));
        sendValue(value);
        image_.xonChar = static_cast<std::uint8_t>(answerChannel_);
        image_.xonLim = value;
      }
      backToIdle();
      return;
    }
    case kWriteCode:
      if (!answerable(n)) {
        backToIdle();
        return;
      }
      answerIndex_ = *sub_channel::indexOf(n);
      answerState_ = kWriteHigh;
      return;
    case kWriteHigh:
      // The high byte comes first; e.g. 0x01 then 0x02 give 0x0102 in the low step.
      answerValue_ = static_cast<std::uint16_t>(n << 8);
      answerState_ = kWriteLow;
      return;
    case kWriteLow:
      answerValue_ = static_cast<std::uint16_t>(answerValue_ + n);
      if (TChannelEmulator* channel = findChannel(answerChannel_))
        channel->WriteSubChannel(answerIndex_, answerValue_);
      backToIdle();
      return;
  }
}

// --- queries and the control block ---

int TZelbusEmulator::transportQuery(int code) {
  // Every query, and every control-block access below, first advances the bus by one step.
  Step();
  switch (code) {
    case query::kPause: timer_.setEnabled(false); return 1;
    case query::kResume:
      // Resuming restarts the timer only while the emulator is open.
      if (active_) timer_.setEnabled(true);
      return active_;
    case query::kRequestOutstanding: return requestOutstanding_;
    case query::kSilence: return 0;
    case query::kMarkRequestOutstanding: requestOutstanding_ = true; return 1;
    case query::kReadReplyAvailable: return image_.xonChar != 0;
    case query::kWriteAcknowledged:
    case query::kIdentityAvailable:
    case query::kNetworkCommandAcknowledged: return image_.xoffChar != 0;
    case query::kForgetAddress: image_.eofChar = 0; return 1;
    default: return 1;
  }
}

bool TZelbusEmulator::readControlBlock(ControlBlock& block) {
  Step();
  // The engine sees the whole image, but only the status fields change here.
  block = image_;
  return true;
}

bool TZelbusEmulator::writeControlBlock(const ControlBlock& block) {
  Step();
  // A write from the engine replaces the status fields too.
  image_ = block;
  return true;
}

}  // namespace zelbus
