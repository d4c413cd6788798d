/*
 * Simulates an instrument on the virtual bus. onSymbol hands each word heard to onCommand (parity
 * bit set) or onData. Together they step through step_ to follow polls, identity queries,
 * sub-channel reads and writes, network commands and the entry into download mode. In download
 * mode, data bytes gather in onFrameByte into frames that the boot loader answers; ownEcho_ skips
 * the instrument's own echoed bytes. Sleep is kept by asleepUntilMs_, which every symbol heard
 * pushes forward by standbyMs_.
 */
#include "sim/sim_instrument.h"

#include "bus/data_frame.h"

namespace zelbus::sim {

std::uint16_t Wave::at(std::int64_t ms) const {
  const std::int64_t phase = ms % periodMs;
  const std::int64_t span = max - min;
  std::int64_t offset;
  if (shape == Shape::kSawtooth) {
    // max is reached in the last step of the period, min again at its end.
    offset = (span + 1) * phase / periodMs;
  } else {
    // The distance to the nearer end of the period, largest at half a period.
    const std::int64_t rising = 2 * phase <= periodMs ? phase : periodMs - phase;
    // For example min 0, max 100, period 1000: at 250 ms the offset is 100*2*250/1000 = 50, at 500
    // it is 100, and at 750 it is 50 again.
    offset = span * 2 * rising / periodMs;
  }
  return static_cast<std::uint16_t>(min + offset);
}

SimInstrument::SimInstrument(Wire& wire, std::uint32_t baud, Config config)
    : WireSender(wire, baud), clock_(wire.clock()), config_(std::move(config)), busBaud_(baud) {}

const SimInstrument::Channel* SimInstrument::find(int address) const {
  for (const Channel& channel : config_.channels)
    if (channel.address == address) return &channel;
  return nullptr;
}

SimInstrument::Channel* SimInstrument::find(int address) {
  // Reuses the const lookup; casting the result back is sound because this object is not const.
  return const_cast<Channel*>(std::as_const(*this).find(address));
}

std::int64_t SimInstrument::nowMs() const {
  return clock_.monotonicNs() / 1'000'000;
}

std::uint16_t SimInstrument::value(int channel) const {
  const Channel* c = find(channel);
  if (!c) return 0;
  // An unknown channel reads 0, and a wave, when set, takes the place of the stored value.
  return c->wave ? c->wave->at(nowMs()) : c->value;
}

void SimInstrument::setValue(int channel, std::uint16_t value) {
  if (Channel* c = find(channel)) {
    // Dropping the wave is what makes the new value stay constant.
    c->wave.reset();
    c->value = value;
  }
}

bool SimInstrument::replyLost(int channel) {
  const auto loss = replyLosses_.find(channel);
  // For example oneIn 3: the first two requests are answered, the third is lost and the count
  // starts again. A oneIn of 1 loses every request.
  if (loss == replyLosses_.end() || ++loss->second.polls < loss->second.oneIn) return false;
  loss->second.polls = 0;
  return true;
}

void SimInstrument::loseReplies(int channel, int oneIn) {
  if (oneIn > 0)
    replyLosses_[channel] = {oneIn, 0};
  else
    replyLosses_.erase(channel);
}

std::uint16_t SimInstrument::subChannel(int address, int index) const {
  const Channel* c = find(address);
  // An index outside the table reads 0 instead of reaching past the array.
  if (!c || index < 0 || index >= sub_channel::kCount) return 0;
  return readSubChannel(*c, index);
}

std::uint16_t SimInstrument::memory(std::uint16_t address) const {
  const auto it = config_.memory.find(address);
  return it == config_.memory.end() ? 0 : it->second;
}

bool SimInstrument::asleep() const {
  return nowMs() < asleepUntilMs_;
}

std::uint16_t SimInstrument::readSubChannel(const Channel& channel, int index) const {
  if (index == sub_channel::kMemoryValue)
    return memory(channel.subChannels[sub_channel::kMemoryPointer]);
  return channel.subChannels[index];
}

void SimInstrument::writeSubChannel(Channel& channel, int index, std::uint16_t value) {
  if (index == sub_channel::kMemoryValue)
    config_.memory[channel.subChannels[sub_channel::kMemoryPointer]] = value;
  else
    channel.subChannels[index] = value;
}

void SimInstrument::onSymbol(const WireSymbol& symbol) {
  // Asleep, it sleeps on while the bus carries traffic, and wakes after the standby's seconds
  // of quiet.
  if (asleep()) asleepUntilMs_ = nowMs() + standbyMs_;
  // Its own replies come back as data words while no request is followed: they change nothing.
  if (symbol.parityBit)
    onCommand(symbol.value);
  else
    onData(symbol.value);
}

void SimInstrument::onCommand(std::uint8_t code) {
  // Any command word abandons a request or frame in progress.
  step_ = Step::kIdle;
  frame_.clear();  // a frame is data words only: a command word ends what was collected
  switch (code) {
    case command::kEnumerationStart: enumerating_ = true; return;
    case command::kEnumerationEnd: enumerating_ = false; return;
    case command::kIdentity: step_ = Step::kIdentityAddress; return;
    case command::kSubChannelRead: step_ = Step::kReadAddress; return;
    case command::kSubChannelWrite: step_ = Step::kWriteAddress; return;
    case command::kNetworkCommand:
      step_ = Step::kNetworkParameters;
      networkCount_ = 0;
      return;
    case command::kBusy: step_ = Step::kDownloadAddress; return;
    default: break;
  }
  // Only a poll gets here. It is answered only by an awake instrument outside download mode, and
  // only at an address it owns.
  if (asleep() || downloading_ || !owns(code)) return;
  if (address::isChannel(code)) {
    if (replyLost(code)) return;
    const std::uint16_t word = value(code);
    // High byte first: 0x1234 goes out as 0x12, then 0x34.
    send({BusWord::data(word >> 8), BusWord::data(word & 0xFF)});
  } else if (enumerating_ && address::isDisplay(code)) {
    // During an enumeration, a display address answers its poll with two zero data words, and so
    // shows it is present.
    send({BusWord::data(0), BusWord::data(0)});
  }
}

void SimInstrument::onData(std::uint8_t byte) {
  // The step falls back to idle unless a case sets it again, so an unexpected byte ends the
  // request.
  const Step step = std::exchange(step_, Step::kIdle);
  switch (step) {
    case Step::kIdle:
      if (downloading_) onFrameByte(byte);
      return;
    case Step::kDownloadAddress:
      // Even asleep: the network sleeps while one of its instruments is updated.
      if (!owns(byte)) return;
      downloading_ = true;
      // A boot loader set earlier through setBootLoader is kept; a default one is made only when
      // there is none.
      if (!bootLoader_) bootLoader_.emplace(BootLoader::Config{});
      frame_.clear();
      // The address again, then a reply of code 0 whose status 0 says the boot loader is ready.
      ownEcho_ = 0;
      sendFrameBytes({byte});
      sendFrameBytes(data_frame::BuildReply(
          0, std::vector<std::uint8_t>{bootLoader_->faults.status.value_or(0)}));
      return;
    case Step::kIdentityAddress: {
      // A display address answers too, when it has an identity.
      const Channel* channel = find(byte);
      if (channel && channel->identity && !asleep()) sendIdentity(*channel->identity);
      return;
    }
    case Step::kReadAddress:
    case Step::kWriteAddress:
      address_ = byte;
      // An address it does not own leaves the step idle, so the rest of that request is ignored.
      if (owns(byte)) step_ = step == Step::kReadAddress ? Step::kReadCode : Step::kWriteCode;
      return;
    case Step::kReadCode: {
      const auto index = sub_channel::indexOf(byte);
      // The reply loss is counted only for reads that would otherwise be answered.
      if (!index || !sub_channel::readable(address_, *index) || asleep() || replyLost(address_))
        return;
      // find cannot return null here, because this step is reached only when owns(address_) held.
      const std::uint16_t word = readSubChannel(*find(address_), *index);
      send({BusWord::data(word >> 8), BusWord::data(word & 0xFF)});
      return;
    }
    case Step::kWriteCode:
      if (const auto index = sub_channel::indexOf(byte)) {
        index_ = *index;
        step_ = Step::kWriteHigh;
      }
      return;
    case Step::kWriteHigh:
      high_ = byte;
      step_ = Step::kWriteLow;
      return;
    case Step::kWriteLow:
      // Asleep, it still takes the two bytes but stores nothing.
      if (sub_channel::writable(address_, index_) && !asleep())
        writeSubChannel(*find(address_), index_, static_cast<std::uint16_t>(high_ << 8 | byte));
      return;
    case Step::kNetworkParameters:
      network_[networkCount_++] = byte;
      step_ = networkCount_ < network_.size() ? Step::kNetworkParameters : Step::kNetworkSum;
      return;
    case Step::kNetworkSum:
      // The sum is taken modulo 256: for parameters 5, 25 and 10 the checksum byte must be 40. On
      // a mismatch the command is dropped.
      if (static_cast<std::uint8_t>(network_[0] + network_[1] + network_[2]) == byte)
        networkCommand();
      return;
  }
}

void SimInstrument::sendFrameBytes(const std::vector<std::uint8_t>& bytes) {
  for (const std::uint8_t byte : bytes) send({BusWord::data(byte)});
  // Each byte sent will come back from the wire, so it is counted to be skipped there.
  ownEcho_ += bytes.size();
}

// A frame starts with its code and the bit 0x80; the boot loader answers it.
void SimInstrument::onFrameByte(std::uint8_t byte) {
  if (ownEcho_ > 0) {
    --ownEcho_;
    return;
  }
  // Bytes before one with the 0x80 bit are skipped, so the instrument falls back in step with the
  // next frame.
  if (frame_.empty() && (byte & 0x80) == 0) return;
  frame_.push_back(byte);
  // Six header bytes, of which frame[5] is the data length, then the data and two CRC bytes: a
  // length of 4 makes a 12-byte frame.
  if (frame_.size() < 6 || frame_.size() < 6u + frame_[5] + 2u) return;
  const std::vector<std::uint8_t> frame = std::exchange(frame_, {});
  const std::size_t body = frame.size() - 2;
  const std::uint16_t crc = static_cast<std::uint16_t>(frame[body] << 8 | frame[body + 1]);
  // The CRC is stored high byte first. A frame that fails it gets no reply at all.
  if (data_frame::FrameCRC(std::span(frame).first(body)) != crc) return;
  const std::vector<std::uint8_t> data =
      data_frame::ScrambleBytes(std::span(frame).subspan(6, frame[5]), frame[0]);
  // The address comes low byte first: 0x00, 0x80, 0x01 gives 0x018000.
  const std::uint32_t address = frame[1] | frame[2] << 8 | frame[3] << 16;
  const auto answer = bootLoader_->Handle(frame[0] & 0x7F, address, data);
  if (!answer) return;
  std::vector<std::uint8_t> reply = data_frame::BuildReply(answer->code, answer->data);
  // Inverting the last byte spoils the reply's CRC, as the fault asks.
  if (answer->badCrc) reply.back() ^= 0xFF;
  sendFrameBytes(reply);
  // The reply goes at the old speed; what follows at the new one.
  if (answer->code == BootLoader::kSpeed && answer->data.front() == 0 &&
      bootLoader_->requestedBaud())
    setBaud(*bootLoader_->requestedBaud());
  if (answer->code == data_frame::kRestart && answer->data.front() == 0) {
    // It restarts on its new program, which tells its version.
    downloading_ = false;
    setBaud(busBaud_);
    // With no version text in the flash, the identities keep their old version.
    if (const auto version = bootLoader_->programVersion())
      for (Channel& channel : config_.channels)
        if (channel.identity) channel.identity->version = *version;
  }
}

// An instrument asleep still follows network commands: a new standby sets its waking time
// again, and a standby of 0 s wakes it.
void SimInstrument::networkCommand() {
  // The three parameters are the target station, the command and its seconds.
  const auto [target, code, seconds] = network_;
  if (code != kStandby || owns(target)) return;
  standbyMs_ = seconds * 1000;
  // A standby of 0 s sets the waking time to now, so asleep() is false at once.
  asleepUntilMs_ = nowMs() + standbyMs_;
}

}  // namespace zelbus::sim
