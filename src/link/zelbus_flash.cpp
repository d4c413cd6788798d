/*
 * Runs the link engine with the PC as bus master, through a USB box set to a flashing mode when
 * one is present. OpenLink opens the transport, may silence a display master with
 * NeutraliseMaster, and enumerates the bus with BuildNetworkList, which ends in BuildFlashSlaves
 * asking every listed address for its identity. Replies come back through DataReceived, which
 * turns the byte stream into words and feeds parseIdentity and the enumeration's closing-poll
 * flag. Other calls send a request and then pump the engine until a flag set by a reply changes or
 * a time limit passes. PollListenerIDs performs one round-robin pass over talkers, displays and
 * channels.
 */
#include "link/zelbus_flash.h"

#include <algorithm>
#include <vector>

#include "link/link_settings.h"
#include "link/zelbus_socket.h"
#include "platform/text_format.h"

namespace zelbus {

namespace {

constexpr std::uint8_t kPcAddress = address::kMaster;
constexpr std::uint8_t kFlashingMode = 2;  // the box carries the PC's words as the master's
// The longest wait, in milliseconds, for an identity reply to finish.
constexpr std::int64_t kIdentityMs = 100;
// The longest wait, in milliseconds, for a sub-channel reply to be seen on the bus.
constexpr std::int64_t kSubChannelMs = 500;
// An instrument's settling time after a write: short for the memory pointer.
constexpr std::int64_t kPointerSettleMs = 30;
constexpr std::int64_t kWriteSettleMs = 100;
// The wait after each poll for its answer.
constexpr std::int64_t kPollMs = 20;
// The pause after entering bus mode and before the first request.
constexpr std::int64_t kMasterSettleMs = 1000;
constexpr std::int64_t kSettingMs = 10;
constexpr std::int64_t kBurstMs = 1000;
// NeutraliseMaster sends at most this many bursts of kBurstMs each.
constexpr int kBursts = 3;
// Between two words of a burst, the engine's steps run for this long.
constexpr std::int64_t kBurstGapMs = 3;
constexpr std::size_t kDisplaysPerPass = 2;
constexpr std::size_t kChannelsPerPass = 5;

// Channels the enumeration never polls.
bool unpolled(int channel) {
  // The ranges are inclusive; the enumeration skips these addresses without sending any request.
  return channel == 26 || (channel >= 33 && channel <= 42) || channel == 46 ||
         (channel >= 53 && channel <= 57) || channel == 73 || channel == 74 ||
         (channel >= 185 && channel <= 187);
}

}  // namespace

TZelbusFlash::TZelbusFlash(Clock& clock, Dispatcher& dispatcher, PortOpener& ports)
    : TZelbusComm(clock, dispatcher, ports) {
  PlainEngine = false;
}

template <typename Done>
void TZelbusFlash::pumpFor(std::int64_t ms, Done done) {
  // The deadline is fixed once, before the first step, and `done` is tested before each step, so a
  // condition that already holds runs no step at all.
  for (const std::int64_t end = clock().monotonicMs() + ms; !done() && clock().monotonicMs() < end;)
    PumpOnce();
}

void TZelbusFlash::pumpFor(std::int64_t ms) {
  // Never stops early: the full `ms` always passes in engine steps.
  pumpFor(ms, [] { return false; });
}

void TZelbusFlash::progress(const std::string& pattern, int percent) {
  // Does nothing without an OnEnum handler; the percent is passed to the pattern as its single
  // integer argument.
  if (OnEnum) OnEnum(*this, formatText(pattern, {std::int64_t{percent}}));
}

void TZelbusFlash::resetRoundRobins() {
  TZelbusComm::resetRoundRobins();
  // These three positions belong to this engine's polling cycle and are reset with the base
  // engine's own state.
  talkerPosition_ = displayPosition_ = channelPosition_ = 0;
}

// --- opening ---

void TZelbusFlash::openMasterTransport() {
  // The PC is the master: nothing of the link may stay open behind it.
  KeepTransport = false;
  // Each failure below closes the link before throwing, so the caller sees no transport left half
  // open.
  if (!openTransport()) throw ECommsError(transport().openFailure(ErrNotOpened));
  TZelbusUsb* usb = box();
  // Without a USB box there is no mode to set, and the transport is used as opened.
  if (!usb) return;
  std::uint8_t mode = 0;
  // The mode that is read is not used; the read only shows that the box answers.
  if (!usb->GetMode(mode)) {
    CloseLink();
    throw ECommsError(ErrUsb);
  }
  if (!usb->SetMode(kFlashingMode)) {
    CloseLink();
    throw ECommsError(ErrUsbMaster);
  }
}

bool TZelbusFlash::OpenLink() {
  tickTimer().setEnabled(true);
  // A second call while opening or opened returns the current link state and restarts nothing;
  // only a closed engine is opened.
  if (state_ != TZelbusState::tsClosed) return linkUp_;
  checkDriverVersion();
  SetState(TZelbusState::tsOpening);
  // Shared by the normal path and the exception path: the state ends as opened only when linkUp_
  // holds, and as closed otherwise.
  const auto finish = [this] {
    if (linkUp_) {
      resetRoundRobins();
      mode_ = TZelbusMode::ttMaster;
      SetState(TZelbusState::tsOpened);
    } else {
      SetState(TZelbusState::tsClosed);
    }
  };
  try {
    openMasterTransport();
    paused_ = false;
    linkUp_ = false;
    displayChannel_ = kPcAddress;
    tellRecorderAddress(kPcAddress);
    // Lists from an earlier session are dropped, so a link opened with NoBuildListOnOpen starts
    // empty.
    channels_.clear();
    channelValues_.clear();
    dispChannels_.clear();
    stopped_ = false;
    if (transport().ownStation()) enterBusMode();
    dispatcher().PumpFor(kMasterSettleMs);
    listening_ = true;
    // Bytes that arrived during the settling pause are discarded before any reply is awaited.
    purgeTransport();
    if (transport().ownStation()) {
      SendRequest(RequestStream::silenceTimeout(linkSettings().SilenceTimeout));
      // The station takes it before the link watch asks whether the bus is silent.
      pumpFor(kSettingMs);
    }
    if (NoBuildListOnOpen) {
      linkUp_ = true;
    } else {
      SetState(TZelbusState::tsCreatingList);
      linkUp_ = true;
      BuildNetworkList();
    }
    if (!linkUp_) throw ECommsError(ErrNotOpened);
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return true;
}

void TZelbusFlash::CreateList() {
  // Runs before the guard, so the polling positions restart even when no list is built.
  resetRoundRobins();
  if (!linkUp_ || paused_ || stopped_) return;
  // Steps through opening into list creation, so state listeners see the same sequence that
  // OpenLink produces.
  SetState(TZelbusState::tsOpening);
  SetState(TZelbusState::tsCreatingList);
  BuildNetworkList();
  stampListeners();
  // Posted rather than called here, so the handler runs from the dispatcher, after the state below
  // has been set.
  dispatcher().post([this] {
    if (OnEndCreateList) OnEndCreateList(*this);
  });
  SetState(TZelbusState::tsOpened);
}

// --- the network ---

bool TZelbusFlash::NeutraliseMaster() {
  // A replay has no master to silence.
  if (NoKillMaster || !linkWatchArmed_ || Playing()) return true;
  // A display master answers a list creation: then it is there to be silenced.
  TransportQuery(query::kClearListCreationFinished);
  SendRequest(RequestStream::listCreation());
  // A reply to the list creation request shows that a master is present; the bursts follow only
  // after it has been seen.
  waitUntil([&] { return TransportQuery(query::kListCreationFinished) != 0; });
  const RequestStream zero = RequestStream().add(0, RequestCode::kSendData);
  // At most kBursts bursts of kBurstMs each, with data word 0 about every kBurstGapMs, and the
  // sending stops as soon as linkWatchArmed_ drops.
  for (int burst = 0; burst < kBursts && linkWatchArmed_; ++burst)
    for (const std::int64_t end = clock().monotonicMs() + kBurstMs;
         linkWatchArmed_ && clock().monotonicMs() < end;) {
      SendRequest(zero);
      pumpFor(kBurstGapMs);
    }
  // The list creation request, if no master took it, and the address a display master gave
  // the PC's station would have it answer polls as a display of its own.
  SendRequest(RequestStream()
                  .add(address::kListCreation, RequestCode::kSelectSlot)
                  .add(0, RequestCode::kArmSlot));
  TransportQuery(query::kClearListCreationFinished);
  TransportQuery(query::kForgetAddress);
  // The bursts count as a success only if the link watch has disarmed.
  return !linkWatchArmed_;
}

void TZelbusFlash::BuildNetworkList() {
  // The check comes before any bus traffic, so an active master's polls are not disturbed.
  if (NoKillMaster && !Playing() && LinkAlive()) throw ECommsError(ErrMasterActive);
  if (!NeutraliseMaster()) throw ECommsError(FlashKillMsg);
  displayChannel_ = kPcAddress;
  channels_.clear();
  channelValues_.clear();
  dispChannels_.clear();
  // The PC's station is listed as a display at its own address, so BuildFlashSlaves and
  // pollDisplays know which entry stands for the PC.
  addChannel(dispChannels_, kPcAddress, kPcAddress);
  grafcets_.startListing();

  SendRequest(RequestStream::busWords(command::kEnumerationStart));
  for (int i = address::kFirstDisplay; i <= address::kLastChannel; ++i) {
    // The percent covers the whole address range: i = 119 gives 11800 / 236, which is 50.
    progress(ChannelMsg, roundHalfEven(i * 100 - 100, 236));
    if (unpolled(i)) continue;
    SendRequest(RequestStream::busWords(static_cast<std::uint8_t>(i)));
    // A played network answers within one step.
    PumpOnce();
    const std::string key = channelKey(i);
    // Stops as soon as the polled channel appears in channels_, so a silent address costs the full
    // kPollMs and a present one less.
    pumpFor(kPollMs, [&] { return channels_.contains(key) || Playing(); });
  }
  // The closing poll: once it comes back, every reply to the polls before it has been heard,
  // and the listing cannot learn more.
  awaitingEnumerationEnd_ = true;
  SendRequest(RequestStream::busWords(0));
  const auto listed = [&] {
    // Done when the installed-channel listing has ended on its own, or when DataReceived has seen
    // the closing command word 0.
    return !grafcets_.FListingInstalledChannels || !awaitingEnumerationEnd_;
  };
  // A replay is given only a bounded kPollMs; a live bus is given waitUntil instead.
  if (Playing())
    pumpFor(kPollMs, listed);
  else
    waitUntil(listed);
  awaitingEnumerationEnd_ = false;
  grafcets_.FListingInstalledChannels = false;
  // Every enumeration ends by rebuilding the identity table from the lists it has just filled.
  BuildFlashSlaves();
}

void TZelbusFlash::BuildFlashSlaves() {
  // Cleared first, so when the link is unusable the table is left empty.
  flashSlaves_.clear();
  if (!usable()) return;
  const auto ask = [&](int address) {
    Identity identity;
    // Only a successful reply is recorded; the key is the decimal address, so one address appears
    // once at most.
    if (GetZelbusID(address, identity) == 0)
      flashSlaves_[std::to_string(address)] = {address, identity};
  };
  // Iterates over copies, so changes made to the lists while ask pumps the engine do not disturb
  // the loop.
  const ChannelList displays = dispChannels_;
  std::size_t k = 0;
  for (const auto& [key, address] : displays) {
    progress(FlashDisplayMsg, progressPercent(k++, displays.size()));
    // The PC's own display entry gets the box's identity without a bus query when a box is
    // present, and no entry at all when none is.
    if (box() && address == displayChannel_)
      flashSlaves_[std::to_string(address)] = {
          address, {box_identity::kId, BoxVersion(), box_identity::kBufferSize}};
    else if (address != displayChannel_)
      ask(address);
  }
  const ChannelList channels = channels_;
  k = 0;
  for (const auto& [key, channel] : channels) {
    progress(FlashSlaveMsg, progressPercent(k++, channels.size()));
    ask(channel);
  }
  // An instrument that answers at address 0 waits in its boot loader to be programmed.
  if (OnEnum) OnEnum(*this, FlashAd0Msg);
  // Asked last, after the listed displays and channels.
  ask(address::kListCreation);
}

// --- identities ---

int TZelbusFlash::GetZelbusID(int channel, Identity& identity) {
  // Returns 1 for failure and 0 for success; out-of-range channels fail without sending anything.
  if (!usable() || channel < 0 || channel > address::kLastChannel) return 1;
  // Starts as a failure: only the final byte of a complete reply in parseIdentity clears the flag.
  identityFailed_ = true;
  identityStep_ = IdentityStep::kQuery;
  SendRequest(RequestStream::busWords(command::kIdentity, {static_cast<std::uint8_t>(channel)}));
  pumpFor(kIdentityMs, [&] { return identityStep_ == IdentityStep::kIdle; });
  // Copied even on failure, so a failed call leaves in `identity` the last reply that was
  // completed, not an empty one.
  identity = identityResult_;
  identityStep_ = IdentityStep::kIdle;
  return identityFailed_ ? 1 : 0;
}

void TZelbusFlash::parseIdentity(BusWord word) {
  // The comparison relies on the enum's numeric order: a command word in the middle of a reply
  // aborts it, while at kQuery the query's echo is still expected.
  if (word.isCommand() && identityStep_ > IdentityStep::kQuery) {
    identityFailed_ = true;
    identityStep_ = IdentityStep::kIdle;
    return;
  }
  // Each data word carries one byte of the reply, in the order of the steps below.
  const auto value = static_cast<std::uint8_t>(word.value());
  switch (identityStep_) {
    case IdentityStep::kIdle: return;
    case IdentityStep::kQuery:
      if (word.isCommand(command::kIdentity)) identityStep_ = IdentityStep::kChannel;
      return;
    case IdentityStep::kChannel:
      // The query's own channel, echoed: 0 (a boot loader) or a display or channel address.
      if (value != 0 && (value < 2 || value > 237)) {
        identityFailed_ = true;
        identityStep_ = IdentityStep::kIdle;
      } else {
        identityStep_ = IdentityStep::kId;
      }
      return;
    case IdentityStep::kId:
      identityReply_.id = value;
      identityStep_ = IdentityStep::kVersion;
      return;
    case IdentityStep::kVersion:
      identityReply_.version = value;
      identityStep_ = IdentityStep::kBufferSize;
      return;
    case IdentityStep::kBufferSize:
      identityReply_.bufferSize = value;
      // The result is published only once the whole reply is in, so identityResult_ never holds
      // part of a reply.
      identityResult_ = identityReply_;
      identityFailed_ = false;
      identityStep_ = IdentityStep::kIdle;
      return;
  }
}

void TZelbusFlash::DataReceived(const std::uint8_t* buffer, std::size_t length) {
  // The base engine sees the raw bytes first.
  TZelbusComm::DataReceived(buffer, length);
  // Words are two bytes each; with an odd length the first byte is dropped, so the pairs line up
  // from the end of the buffer.
  if (length % 2) {
    ++buffer;
    --length;
  }
  for (std::size_t i = 0; i + 1 < length; i += 2) {
    const BusWord word = BusWord::fromBytes(buffer[i], buffer[i + 1]);
    // Status words are not part of any reply and leave both parsers unchanged.
    if (word.isStatus()) continue;
    parseIdentity(word);
    // Clears the flag that the `listed` test in BuildNetworkList waits on.
    if (awaitingEnumerationEnd_ && word.isCommand(0)) awaitingEnumerationEnd_ = false;
  }
}

// --- sub-channels and network commands ---

// Sends a sub-channel request for the endpoint's channel and waits until its reply has been
// seen on the bus; false when none came.
bool TZelbusFlash::subChannelRequest(TZelbusSocket& endpoint, int index, bool write,
                                     const RequestStream& request) {
  // Stale bytes and traffic are cleared first, so only a reply to this request can clear
  // subPending_.
  purgeTransport();
  resetSubChannelTraffic();
  // subChannelSeen clears subPending_ only for this exact channel, index and direction.
  pendingSub_ = {endpoint.Channel(), index, write};
  subPending_ = true;
  SendRequest(request);
  // Also stops early if the link becomes unusable, which then counts as no answer.
  pumpFor(kSubChannelMs, [&] { return !subPending_ || !usable(); });
  const bool answered = !subPending_;
  // Cleared in every case, so a late reply does not count toward the next request.
  subPending_ = false;
  return answered;
}

bool TZelbusFlash::GetSch(TZelbusSocket* endpoint, int index) {
  const auto code = subChannelCode(endpoint, index, readNoAnswer());
  // A sub-channel with no code for this endpoint fails here without any bus traffic.
  if (!code) return false;
  const auto channel = static_cast<std::uint8_t>(endpoint->Channel());
  if (subChannelRequest(*endpoint, index, false,
                        RequestStream::busWords(command::kSubChannelRead, {channel, *code})))
    return true;
  if (RaiseSubErrors) throw SubException(readNoAnswer());
  // Without RaiseSubErrors, the cached value is marked unknown instead of keeping a value the bus
  // did not confirm.
  endpoint->subChannelSlot(index) = sub_channel::kUnknown;
  return false;
}

bool TZelbusFlash::SetSch(TZelbusSocket* endpoint, int index, std::uint16_t value) {
  const auto code = subChannelCode(endpoint, index, writeNoAnswer());
  if (!code) return false;
  const auto channel = static_cast<std::uint8_t>(endpoint->Channel());
  // The 16-bit value goes high byte first: 0x1234 is sent as 0x12 then 0x34.
  const bool written = subChannelRequest(
      *endpoint, index, true,
      RequestStream::busWords(command::kSubChannelWrite,
                              {channel, *code, static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value & 0xFF)}));
  // The instrument's settling time.
  pumpFor(index == sub_channel::kMemoryPointer ? kPointerSettleMs : kWriteSettleMs);
  if (!written && RaiseSubErrors) throw SubException(writeNoAnswer());
  return written;
}

void TZelbusFlash::subChannelSeen(int channel, int index, bool write) {
  if (subPending_ && channel == pendingSub_.channel && index == pendingSub_.index &&
      write == pendingSub_.write)
    subPending_ = false;
}

bool TZelbusFlash::SendNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  // True means only that the request was sent; no reply is awaited.
  if (!usable()) return false;
  SendRequest(RequestStream::busNetworkCommand(p1, p2, p3));
  return true;
}

// --- the polling cycle ---

void TZelbusFlash::PollListenerIDs() {
  if (!usable()) return;
  std::vector<LinkEndpoint*> talkers;
  // Talkers are gathered afresh on each pass, since the set of sockets can change between passes.
  for (const auto& [key, endpoint] : Sockets())
    if (endpoint->isTalker()) talkers.push_back(endpoint);
  if (!talkers.empty()) {
    // The position is wrapped against the current count: 3 talkers and a stored position of 5 give
    // talker 2.
    talkerPosition_ %= talkers.size();
    const LinkEndpoint& talker = *talkers[talkerPosition_++];
    const std::uint16_t data = talker.talkerData();
    // With the PC as master, the talker's data is sent on the bus here, as its channel word
    // followed by its value's high and low bytes.
    SendRequest(RequestStream::busWords(
        static_cast<std::uint8_t>(talker.channel()),
        {static_cast<std::uint8_t>(data >> 8), static_cast<std::uint8_t>(data & 0xFF)}));
  }
  pollDisplays();
  pollChannels();
}

void TZelbusFlash::pollDisplays() {
  std::vector<int> displays;
  for (const auto& [key, address] : dispChannels_)
    if (address != kPcAddress) displays.push_back(address);
  if (displays.empty()) return;
  displayPosition_ %= displays.size();
  // At most kDisplaysPerPass per pass: with 3 displays and a stored position of 2, a pass polls
  // displays 2 and 0 and leaves the position at 1.
  for (std::size_t n = 0; n < std::min(kDisplaysPerPass, displays.size()); ++n) {
    // The percent is taken from the position before it moves on.
    progress(FlashSlaveMsg, progressPercent(displayPosition_, displays.size()));
    SendRequest(RequestStream::busWords(static_cast<std::uint8_t>(displays[displayPosition_])));
    pumpFor(kPollMs);
    displayPosition_ = (displayPosition_ + 1) % displays.size();
  }
}

void TZelbusFlash::pollChannels() {
  std::vector<int> channels;
  for (const auto& [key, channel] : channels_) channels.push_back(channel);
  if (channels.empty()) return;
  channelPosition_ %= channels.size();
  // At most kChannelsPerPass channels per pass, continuing from where the previous pass stopped.
  for (std::size_t n = 0; n < std::min(kChannelsPerPass, channels.size()); ++n) {
    const int channel = channels[channelPosition_];
    progress(FlashSlaveMsg, progressPercent(channelPosition_, channels.size()));
    SendRequest(RequestStream::busWords(static_cast<std::uint8_t>(channel)));
    pumpFor(kPollMs);
    channelPosition_ = (channelPosition_ + 1) % channels.size();
    // Runs after the poll's answer window, once the position has already moved to the next
    // channel.
    pollChannelIdentity(channel);
  }
}

}  // namespace zelbus
