/*
 * Defines the endpoints that an engine serves on the bus: a base socket holds a channel, its units
 * and a cache of sub-channel values; listeners decode the answers to polls of their channel,
 * talkers answer for a channel, and displays read and write sub-channels only through the engine.
 * setZelbusComm binds a socket to an engine, unregisters it from the old one, resets cached data
 * and then runs afterAttach, where a talker registers with the transport and a listener passes the
 * engine on to its hidden companions. Raw words become real values through RawToValue, or through
 * the format code that a described listener's companion reports.
 */
#include "link/zelbus_socket.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "link/zelbus_comm.h"
#include "platform/text_format.h"

namespace zelbus {

TAlarmStyle alarmStyleOf(int channel) {
  // Channels not listed here have no alarm style.
  switch (channel) {
    case 22:
    case 37:
    case 48:
    case 49:
    case 50:
    case 52:
    case 58:
    case 59:
    case 94:
    case 98:
    case 178:
    case 182: return TAlarmStyle::asLowHigh;
    case 38:
    case 60:
    case 61:
    case 72: return TAlarmStyle::asFork;
    case 51: return TAlarmStyle::asHigh;
    case 85:
    case 92:
    case 96:
    case 111:
    case 112:
    case 113:
    case 114:
    case 176:
    case 180: return TAlarmStyle::asLow;
    default: return TAlarmStyle::asNone;
  }
}

// --- every endpoint ---

TZelbusSocket::TZelbusSocket() {
  // Every sub-channel starts as unknown until a read or a reply fills it.
  subChannels_.fill(sub_channel::kUnknown);
  // Called with the class name, so the base version sets the units for channel 0 during
  // construction.
  TZelbusSocket::SetChannel(0);
}

TZelbusSocket::~TZelbusSocket() {
  // Keeps the engine from holding a pointer to a destroyed endpoint.
  if (engine_) engine_->unregisterEndpoint(this);
}

bool TZelbusSocket::linkUsable() const {
  return engine_ && engine_->Open() && !engine_->Paused();
}

void TZelbusSocket::setZelbusComm(TZelbusComm* engine) {
  // Reattaching to the same engine is a no-op, so cached data is not reset.
  if (engine == engine_) return;
  // Throws before anything has changed, so a refused talker stays bound to its old engine.
  if (engine && isTalker() && engine->talkerFor(channel_))
    throw std::invalid_argument(ErrAlreadyUsedTalker);
  // The transport stops answering for a talker that leaves an open link.
  if (!engine && isTalker() && linkUsable())
    engine_->SendRequest(RequestStream::talkerRemoval(static_cast<std::uint8_t>(channel_)));
  // Order matters: the old engine forgets this socket before the cache is reset and the new engine
  // learns of it; afterAttach runs last, with engine_ already set.
  if (engine_) engine_->unregisterEndpoint(this);
  resetNoData();
  engine_ = engine;
  if (engine_) engine_->registerEndpoint(this);
  afterAttach();
}

void TZelbusSocket::SetChannel(int channel) {
  channel_ = channel;
  // Each channel change brings back that channel's default unit, so an earlier unit choice is
  // lost.
  const ChannelUnits units = ChannelDefaults(channel);
  allowedUnits_ = units.AllowedUnits;
  currentUnit_ = units.CurrentUnit;
}

void TZelbusSocket::SetCurrentUnit(TZelbusUnit unit) {
  // Setting the current unit again is accepted even when it is not in the allowed set.
  if (unit == currentUnit_) return;
  if (!allowedUnits_.contains(unit)) throw std::invalid_argument(ErrForbiddenUnit);
  currentUnit_ = unit;
}

void TZelbusSocket::checkIndex(int index) const {
  // The valid range is 0 to sub_channel::kCount - 1; both accessors below check against it.
  if (index < 0 || index >= sub_channel::kCount)
    throw std::invalid_argument(ErrInvalidSubchannelNo);
}

std::uint16_t TZelbusSocket::subChannel(int index) const {
  checkIndex(index);
  return subChannels_[index];
}

std::uint16_t& TZelbusSocket::subChannelSlot(int index) {
  checkIndex(index);
  return subChannels_[index];
}

// The base version only reads the cache; listeners and displays override it to go through the
// engine.
std::uint16_t TZelbusSocket::ReadSub(int index) {
  return subChannel(index);
}

void TZelbusSocket::WriteSub(int index, std::uint16_t value) {
  subChannelSlot(index) = value;
}

long double TZelbusSocket::GetRealData() {
  // The top bit is masked off before conversion, so 0x8001 converts as 1; -1 selects the main
  // value instead of a sub-channel.
  return RawToValue(channel_, currentUnit_, -1, data_ & 0x7FFF);
}

long double TZelbusSocket::SubRealValue(int index) {
  // Returns -1 for a sub-channel the channel cannot read, without any bus traffic.
  if (!sub_channel::readable(channel_, index)) return -1;
  return RawToValue(channel_, currentUnit_, index, ReadSub(index) & 0x7FFF);
}

void TZelbusSocket::subChannelSeen(bool write, int index, std::uint16_t value) {
  // Called with the reply the engine saw on the bus; the cache is updated before the handler runs.
  subChannels_[index] = value;
  auto& event = write ? OnWriteSubChannel : OnReadSubChannel;
  if (event) event(*this, channel_, index, value);
}

std::uint16_t TZelbusSocket::checkPointer(std::uint16_t address, const std::string& name) {
  // Uses the virtual WriteSub and ReadSub, so on a listener the pointer is written to and read
  // back from the instrument.
  WriteSub(sub_channel::kMemoryPointer, address);
  if (ReadSub(sub_channel::kMemoryPointer) != address)
    throw SpyException(formatText(ErrPointer, {name}));
  return address;
}

std::uint16_t TZelbusSocket::ReadMemory(std::uint16_t address, const std::string& name) {
  try {
    checkPointer(address, name);
  } catch (const std::exception&) {
    // A second failure is not caught and reaches the caller.
    checkPointer(address, name);  // once more: the bus may have been busy
  }
  // The value sub-channel reads the memory at the pointer that was just set.
  return ReadSub(sub_channel::kMemoryValue);
}

void TZelbusSocket::WriteMemory(std::uint16_t address, std::uint16_t value,
                                const std::string& name) {
  checkPointer(address, name);
  WriteSub(sub_channel::kMemoryValue, value);
  const std::uint16_t taken = ReadSub(sub_channel::kMemoryValue);
  // Write and read-back are checked without a retry; the message gets the value read back, then
  // the value that was written.
  if (taken != value)
    throw SpyException(formatText(ErrValue, {name, std::int64_t{taken}, std::int64_t{value}}));
}

// --- listener ---

TZelbusListener::TZelbusListener() {
  // Every sub-channel is marked as needing a read until one succeeds.
  needsRead_.fill(true);
}

TZelbusListener::~TZelbusListener() = default;

void TZelbusListener::resetNoData() {
  subChannels_.fill(sub_channel::kUnknown);
  // Runs on every attach, so nothing cached from an earlier engine survives.
  needsRead_.fill(true);
}

void TZelbusListener::afterAttach() {
  // Companions always follow the engine of the listener they describe.
  if (nameListener_) nameListener_->setZelbusComm(ZelbusComm());
  if (formatListener_) formatListener_->setZelbusComm(ZelbusComm());
}

std::uint16_t TZelbusListener::ReadSub(int index) {
  checkIndex(index);
  TZelbusComm* engine = ZelbusComm();
  // Below kFirstChannel every index goes to the engine; from kFirstChannel up, only readable
  // indexes do.
  if (engine && (channel_ < address::kFirstChannel || sub_channel::readable(channel_, index))) {
    // A master engine reads every time: nobody else refreshes the values on its bus.
    if (engine->isFlashEngine() || needsRead_[index] || !ReadOnce)
      needsRead_[index] = !engine->GetSch(this, index);
  }
  return subChannels_[index];
}

void TZelbusListener::WriteSub(int index, std::uint16_t value) {
  checkIndex(index);
  TZelbusComm* engine = ZelbusComm();
  // A write with no engine or to a read-only sub-channel is dropped silently.
  if (!engine || !sub_channel::writable(channel_, index)) return;
  if (engine->SetSch(this, index, value)) {
    // The cache takes the value only when the instrument answered.
    needsRead_[index] = false;
    subChannels_[index] = value;
  }
}

void TZelbusListener::increment(std::int32_t& counter) {
  // Saturates at the int32 maximum instead of overflowing.
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

void TZelbusListener::setTrafficCounting(bool on) {
  // Counters are reset only when counting turns on from off; turning it on again while on keeps
  // them.
  if (on && !trafficCounting_)
    counters_.polls = counters_.valueErrors = counters_.brokenReceptions = 0;
  trafficCounting_ = on;
}

void TZelbusListener::setIdentityCounting(bool on) {
  if (on && !identityCounting_) counters_.identityRequests = counters_.identityErrors = 0;
  identityCounting_ = on;
}

void TZelbusListener::identityPolled(const Identity& polled, bool failed) {
  identity = polled;
  if (!identityCounting_) return;
  increment(counters_.identityRequests);
  if (failed) increment(counters_.identityErrors);
}

// With `stale`, an equal value with a different freshness still counts as a change.
void TZelbusListener::SetDataNotify(std::uint16_t value, bool stale) {
  const std::uint16_t oldData = data_;
  const bool oldStale = stale_;
  data_ = value;
  stale_ = stale;
  const bool changed = oldData != value || oldStale != stale;
  if (parent_) {
    // A companion speaks for the listener it describes.
    if (parent_->nameListener() == this) {
      // The word becomes two characters, high byte first: 0x4142 gives "AB".
      const std::string name{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
      // The name handler runs on every word, and the change handler only when the word or its
      // freshness changed.
      if (parent_->OnReceiveName) parent_->OnReceiveName(*parent_, name);
      if (changed && parent_->OnNameChange) parent_->OnNameChange(*parent_, name);
    } else if (changed) {
      // A format companion's change is reported as a change of the parent's own data, with the
      // parent's channel and value.
      if (parent_->OnDataChange) parent_->OnDataChange(*parent_, channel_, parent_->Data());
      if (parent_->OnReceiveData) parent_->OnReceiveData(*parent_, channel_, parent_->Data());
    }
    return;
  }
  if (changed && OnDataChange) OnDataChange(*this, channel_, value);
  if (OnReceiveData) OnReceiveData(*this, channel_, data_);
}

// Every data word after a poll of the channel is its answer, high byte first.
void TZelbusListener::parseData(BusWord word) {
  if (word.isCommand()) {
    // A command word that arrives between the two data words breaks the answer: it is counted and
    // reported to OnError with code 3.
    if (dataStep_ != 0) {
      if (trafficCounting_) increment(counters_.brokenReceptions);
      if (ZelbusComm() && ZelbusComm()->OnError)
        ZelbusComm()->OnError(*ZelbusComm(), static_cast<std::uint16_t>(channel_), 3);
    }
    dataStep_ = 0;
    // Only a poll of this channel starts an answer; any other command word leaves the listener
    // waiting for its poll.
    if (word.value() == channel_) {
      if (trafficCounting_) increment(counters_.polls);
      dataStep_ = 10;
    }
    return;
  }
  switch (dataStep_) {
    case 10:
      dataHigh_ = word.value();
      dataStep_ = 20;
      return;
    case 20: {
      dataStep_ = 0;
      // The bytes combine high then low: 0x12 and 0x34 give 0x1234.
      const auto value = static_cast<std::uint16_t>(dataHigh_ << 8 | word.value());
      // With counting on, every value other than ReferenceValue counts as a value error.
      if (trafficCounting_ && value != ReferenceValue) increment(counters_.valueErrors);
      if (ZelbusComm()) lastReceptionMs_ = ZelbusComm()->clock().monotonicMs();
      SetDataNotify(value, false);
      return;
    }
    // Data words that do not follow a poll of this channel are ignored.
    default: return;
  }
}

void TZelbusListener::createCompanions() {
  // Created once; later calls keep the first pair even if the channel has changed since.
  if (nameListener_) return;
  const auto make = [&](int channel) {
    auto companion = std::make_unique<TZelbusListener>();
    companion->setHidden(true);
    companion->parent_ = this;
    companion->SetChannel(channel);
    companion->setZelbusComm(ZelbusComm());
    return companion;
  };
  // The companions sit at two consecutive addresses derived from the channel: channel 60 gives 8
  // for the name and 9 for the format.
  nameListener_ = make(2 * channel_ - 112);
  formatListener_ = make(2 * channel_ - 111);
}

long double TZelbusListener::GetRealData() {
  if (!described(channel_)) return TZelbusSocket::GetRealData();
  createCompanions();
  // The top bit is masked off before any format is applied.
  const long double w = data_ & 0x7FFF;
  // Only the low byte of the format companion's data selects the conversion: format 0 with w =
  // 1234 gives 12.34, and format 5 with w = 270 gives -90.
  switch (formatListener_->Data() & 0xFF) {
    case 0: return w / 100;
    case 1:
    case 3:
    case 6:
    case 33:
    case 34:
    case 37: return w;
    case 4:
    case 12:
    case 13:
    case 20:
    case 31: return w / 10;
    case 5:
    case 19:
    case 38: return w <= 180 ? w : -std::fabs(360 - w);
    case 7: return w / 1000;
    case 14: return w + 1;
    // For example w = 1200 gives -2 and w = 900 gives 0.99.
    case 15: return w >= 1000 ? (1000 - w) / 100 : (999 - w) / 100;
    case 16: return w - 999;
    case 17:
    case 21: return (w - 999) / 10;
    case 18: return (w - 999) / 100;
    case 22: return w >= 100 ? w : -w;
    case 32: return (w - 16384) / 100;
    // An unknown format code yields 65536.
    default: return 65536;
  }
}

// --- talker ---

TZelbusTalker::TZelbusTalker() {
  // A new talker starts at the first channel address with data 0.
  channel_ = address::kFirstChannel;
  data_ = 0;
}

TZelbusTalker::~TZelbusTalker() {
  try {
    // Detaching sends the channel's removal when the link is usable.
    setZelbusComm(nullptr);
  } catch (const std::exception&) {
    // The port went away: nothing is left to answer for the channel.
  }
}

bool TZelbusTalker::inService() const {
  // Under a master engine the talker is not registered with the transport; PollListenerIDs puts
  // its data on the bus instead.
  return linkUsable() && !ZelbusComm()->isFlashEngine();
}

void TZelbusTalker::sendRegistration(bool arm) {
  const auto channel = static_cast<std::uint8_t>(channel_);
  // `arm` sends the full registration; otherwise only the current data and sub-channels are sent
  // as an update.
  ZelbusComm()->SendRequest(arm ? RequestStream::talkerRegistration(channel, data_, subChannels_)
                                : RequestStream::talkerData(channel, data_, subChannels_));
}

void TZelbusTalker::afterAttach() {
  if (inService()) sendRegistration(true);
}

void TZelbusTalker::SetChannel(int channel) {
  // Display addresses and the current channel are ignored without any error.
  if (channel <= address::kLastDisplay || channel == channel_) return;
  TZelbusComm* engine = ZelbusComm();
  if (engine && engine->talkerFor(channel)) throw std::invalid_argument(ErrAlreadyUsedTalker);
  // The removal is built from the old channel before it changes, then sent in one stream with the
  // new registration.
  RequestStream stream = RequestStream::talkerRemoval(static_cast<std::uint8_t>(channel_));
  TZelbusSocket::SetChannel(channel);
  if (engine) engine->endpointChannelChanged(this);
  // Out of service, neither the removal nor the registration is sent.
  if (!inService()) return;
  stream.append(
      RequestStream::talkerRegistration(static_cast<std::uint8_t>(channel_), data_, subChannels_));
  engine->SendRequest(stream);
}

void TZelbusTalker::SetData(std::uint16_t value) {
  if (value == data_) return;
  data_ = value;
  // The handler runs whether or not the data reaches the bus.
  if (OnDataChange) OnDataChange(*this, channel_, data_);
  if (inService()) sendRegistration(false);
}

void TZelbusTalker::SetRealData(long double value) {
  SetData(ValueToRaw(channel_, currentUnit_, -1, value));
}

long double TZelbusTalker::GetRealData() {
  return TZelbusSocket::GetRealData();
}

void TZelbusTalker::WriteSub(int index, std::uint16_t value) {
  // subChannel checks the index; an unchanged value sends nothing.
  if (subChannel(index) == value) return;
  subChannels_[index] = value;
  if (inService()) sendRegistration(false);
}

// --- display ---

std::uint16_t TZelbusDisplay::ReadSub(int index) {
  checkIndex(index);
  // Always asks the engine; without an engine, or when the read fails, the result is 0, not the
  // cached value.
  if (ZelbusComm() && ZelbusComm()->GetSch(this, index)) return subChannels_[index];
  return 0;
}

void TZelbusDisplay::WriteSub(int index, std::uint16_t value) {
  checkIndex(index);
  // The cache takes the value only when the engine reports that the write was answered.
  if (ZelbusComm() && ZelbusComm()->SetSch(this, index, value)) subChannels_[index] = value;
}

}  // namespace zelbus
