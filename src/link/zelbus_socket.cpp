#include "link/zelbus_socket.h"

#include <stdexcept>

#include "link/zelbus_comm.h"
#include "platform/text_format.h"

namespace zelbus {

TZelbusSocket::TZelbusSocket() {
  subChannels_.fill(sub_channel::kUnknown);
}

TZelbusSocket::~TZelbusSocket() {
  if (engine_) engine_->unregisterEndpoint(this);
}

void TZelbusSocket::setZelbusComm(TZelbusComm* engine) {
  if (engine == engine_) return;
  if (engine_) engine_->unregisterEndpoint(this);
  engine_ = engine;
  onAttachChange();
  if (engine_) engine_->registerEndpoint(this);
}

void TZelbusSocket::SetChannel(int channel) {
  channel_ = channel;
}

void TZelbusSocket::checkIndex(int index) const {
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

std::uint16_t TZelbusSocket::ReadSub(int index) {
  return subChannel(index);
}

void TZelbusSocket::WriteSub(int index, std::uint16_t value) {
  subChannelSlot(index) = value;
}

// Follows every station's sub-channel reads and writes of this channel.
void TZelbusSocket::parseSubChannel(BusWord word) {
  if (word.isCommand()) {
    parserStep_ = 0;
    if (word.isCommand(command::kSubChannelWrite) || word.isCommand(command::kSubChannelRead)) {
      parserCommand_ = word.value();
      parserStep_ = 10;
    }
    return;
  }
  switch (parserStep_) {
    case 10: parserStep_ = word.value() == channel_ ? 20 : 0; return;
    case 20:
      parserCode_ = word.value();
      parserStep_ = 30;
      return;
    case 30:
      parserHigh_ = word.value();
      parserStep_ = 40;
      return;
    case 40: {
      parserStep_ = 0;
      const auto index = sub_channel::indexOf(parserCode_);
      if (!index) throw std::invalid_argument(ErrInvalidSubchannelCode);
      const auto value = static_cast<std::uint16_t>(parserHigh_ << 8 | word.value());
      subChannels_[*index] = value;
      auto& event =
          parserCommand_ == command::kSubChannelWrite ? OnWriteSubChannel : OnReadSubChannel;
      if (event) event(*this, channel_, *index, value);
      return;
    }
    default: parserStep_ = 0; return;
  }
}

std::uint16_t TZelbusSocket::readPointer(std::uint16_t address, const std::string& name) {
  WriteSub(sub_channel::kMemoryPointer, address);
  if (ReadSub(sub_channel::kMemoryPointer) != address)
    throw SpyException(formatText(ErrPointer, {name}));
  return address;
}

std::uint16_t TZelbusSocket::ReadMemory(std::uint16_t address, const std::string& name) {
  try {
    readPointer(address, name);
  } catch (const std::exception&) {
    readPointer(address, name);  // once more: the bus may have been busy
  }
  return ReadSub(sub_channel::kMemoryValue);
}

void TZelbusSocket::WriteMemory(std::uint16_t address, std::uint16_t value,
                                const std::string& name) {
  readPointer(address, name);
  WriteSub(sub_channel::kMemoryValue, value);
  const std::uint16_t taken = ReadSub(sub_channel::kMemoryValue);
  if (taken != value)
    throw SpyException(formatText(ErrValue, {name, std::int64_t{taken}, std::int64_t{value}}));
}

// --- listener ---

TZelbusListener::TZelbusListener() {
  needsRead_.fill(true);
}

void TZelbusListener::resetNoData() {
  subChannels_.fill(sub_channel::kUnknown);
  needsRead_.fill(true);
}

std::uint16_t TZelbusListener::ReadSub(int index) {
  checkIndex(index);
  TZelbusComm* engine = ZelbusComm();
  if (engine && (channel_ < address::kFirstChannel || sub_channel::readable(channel_, index)) &&
      (needsRead_[index] || !ReadOnce)) {
    needsRead_[index] = !engine->GetSch(this, index);
  }
  return subChannels_[index];
}

void TZelbusListener::WriteSub(int index, std::uint16_t value) {
  checkIndex(index);
  TZelbusComm* engine = ZelbusComm();
  if (!engine || !sub_channel::writable(channel_, index)) return;
  if (engine->SetSch(this, index, value)) {
    needsRead_[index] = false;
    subChannels_[index] = value;
  }
}

void TZelbusListener::SetDataNotify(std::uint16_t value, bool stale) {
  const std::uint16_t oldData = data_;
  const bool oldStale = stale_;
  data_ = value;
  stale_ = stale;
  if ((oldData != value || oldStale != stale) && OnDataChange) OnDataChange(*this, channel_, value);
  if (OnReceiveData) OnReceiveData(*this, channel_, data_);
}

// Every data word after a poll of the channel is its answer, high byte first.
void TZelbusListener::parseData(BusWord word) {
  if (word.isCommand()) {
    if (dataStep_ != 0 && ZelbusComm() && ZelbusComm()->OnError)
      ZelbusComm()->OnError(*ZelbusComm(), static_cast<std::uint16_t>(channel_), 3);
    dataStep_ = word.value() == channel_ ? 10 : 0;
    return;
  }
  switch (dataStep_) {
    case 10:
      dataHigh_ = word.value();
      dataStep_ = 20;
      return;
    case 20:
      dataStep_ = 0;
      if (ZelbusComm()) lastReceptionMs_ = ZelbusComm()->clock().monotonicMs();
      SetDataNotify(static_cast<std::uint16_t>(dataHigh_ << 8 | word.value()), false);
      return;
    default: return;
  }
}

}  // namespace zelbus
