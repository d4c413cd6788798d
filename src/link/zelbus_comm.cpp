/*
 * Runs one bus link over one of three transports, chosen in that priority: a replay player, the
 * USB box, or the serial port. OpenLink and OpenMaster open the transport, obtain an address, have
 * the grafcets list the network, and register talker endpoints; CloseLink undoes this. Received
 * bytes come back through DataReceived. There they are split into words and fed to the frame
 * parser, the recorder, the listing grafcets and the endpoints indexed by channel. Identity,
 * sub-channel and network requests go through the box's own calls or through runRequest plus
 * transport queries. A 500 ms timer runs LinkWatch for link failure and stale listeners.
 */
#include "link/zelbus_comm.h"

#include <algorithm>
#include <iterator>

#include "bus/data_frame.h"
#include "link/port_name.h"
#include "link/zelbus_socket.h"
#include "platform/logger.h"
#include "platform/text_format.h"
#include "platform/texts.h"
#include "usb/ftdi_object.h"

namespace zelbus {

namespace {

// LinkWatch period; the timer runs at time-critical priority.
constexpr int kTickIntervalMs = 500;
constexpr std::int64_t kMasterSettleMs = 1000;
constexpr std::int64_t kAfterMasterIdentityMs = 100;  // the master display after its identity
// Bits of the box's interface flags. CreateList waits for the first to clear, and SetSch waits up
// to kWritePendingMs for the second.
constexpr std::uint8_t kListCreationRunning = 0x01;   // box interface flags
constexpr std::uint8_t kSubChannelWritePending = 0x04;
constexpr std::int64_t kWritePendingMs = 1500;

std::string replaceFirst(std::string text, std::string_view what, std::string_view with) {
  // Only the first occurrence is replaced; text without `what` comes back unchanged.
  if (const auto at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

void debugText(const std::string& text) {
  Logger::debugOutput().log(0, 0, "{}", text);
}

// The opening failed while the network was being listed.
std::string listCreationFailure(const std::string& notOpened) {
  return fmt::format(fmt::runtime(ZT("{} (Création de liste)")), notOpened);
}

// The staleness band of a listener's channel.
std::size_t staleBand(int channel) {
  // Index into linkSettings().StaleTime. Channel 40 is band 1, 150 is band 2, and 21 or 210 is
  // band 0.
  if ((channel >= 31 && channel <= 99) || (channel >= 128 && channel <= 136)) return 1;
  if (channel >= 144 && channel <= 207) return 2;
  return 0;
}

}  // namespace

TZelbusComm::TZelbusComm(Clock& clock, Dispatcher& dispatcher, PortOpener& ports)
    : clock_(clock),
      dispatcher_(dispatcher),
      ports_(ports),
      comm_(dispatcher, ports),
      usb_(clock, dispatcher),
      serial_(comm_, clock, dispatcher),
      boxLink_(usb_, dispatcher, D2xxLibrary),
      tickTimer_(clock, dispatcher) {
  // Even parity is set before any opening. The master display is listed from the start, so it is
  // always the first display channel.
  comm_.Parity = ControlBlock::kEvenParity;
  chooseTransport();
  addChannel(dispChannels_, address::kMaster, address::kMaster);
  tickTimer_.setInterval(kTickIntervalMs);
  tickTimer_.setThreadPriority(TThreadPriority::tpTimeCritical);
  tickTimer_.OnTimer = [this] { LinkWatch(); };
}

TZelbusComm::~TZelbusComm() {
  // Set first, so that SetState stops notifying and CloseLink does not close a player that may be
  // gone. Receivers are cleared so no transport calls DataReceived on a dead engine.
  destroying_ = true;
  for (auto& [key, endpoint] : sockets_) endpoint->forgetEngine();
  tickTimer_.setEnabled(false);
  played_.setReceiver(nullptr);
  serial_.setReceiver(nullptr);
  boxLink_.setReceiver(nullptr);
}

std::string TZelbusComm::ErrLinkAlreadyOpened() const {
  // Under the USB box these serial-port error texts are empty.
  return isUsb_ ? "" : comm_.ErrLinkAlreadyOpened;
}
std::string TZelbusComm::ErrOpeningPort() const {
  return isUsb_ ? "" : comm_.ErrOpeningPort;
}
std::string TZelbusComm::ErrInvalidHandle() const {
  return isUsb_ ? "" : comm_.ErrInvalidHandle;
}
std::string TZelbusComm::ErrCreatingReadThread() const {
  return isUsb_ ? "" : comm_.ErrCreatingReadThread;
}

// --- transport ---

void TZelbusComm::SetCommPort(const std::string& name) {
  // Only the chosen transport's target is updated. Handlers are told of the unchanged state so
  // they can show the new transport.
  const PortChoice choice = choosePort(name);
  isUsb_ = choice.isUsb;
  if (isUsb_)
    boxLink_.setDevice(choice.usbIdentifier, name);
  else
    comm_.CommPort = choice.serialPort;
  chooseTransport();
  if (OnChangeState) OnChangeState(*this, state_);
}

void TZelbusComm::chooseTransport() {
  // A player, when attached, wins over the box and the serial port. The transport left behind
  // loses its receiver so its data no longer reaches this engine.
  Transport* chosen = played_.player() ? static_cast<Transport*>(&played_)
                      : isUsb_         ? static_cast<Transport*>(&boxLink_)
                                       : static_cast<Transport*>(&serial_);
  if (chosen != transport_) transport_->setReceiver(nullptr);
  transport_ = chosen;
  transport_->setReceiver(receiver());
}

Transport::Receiver TZelbusComm::receiver() {
  // Captures this; the destructor clears every receiver before the engine goes.
  return [this](const std::uint8_t* buffer, std::size_t length) { DataReceived(buffer, length); };
}

std::vector<std::string> TZelbusComm::Ports() {
  // Serial port names come first, then box names appended behind them.
  std::vector<std::string> ports = ports_.portNames();
  TFTDIObject library;
  library.FT_DLL_Name = D2xxLibrary;
  // A library that cannot be bound lists no box; the serial ports are listed all the same.
  std::ranges::move(library.ListBoxes(), std::back_inserter(ports));
  return ports;
}

std::string TZelbusComm::DriverVersion() const {
  return transport_->driverVersion();
}

void TZelbusComm::SendRequest(const RequestStream& stream) {
  // A request the transport refuses ends the caller's operation with ErrPortGone.
  if (!transport_->sendRequest(stream.bytes())) throw ECommsError(ErrPortGone);
}

int TZelbusComm::TransportQuery(int code) {
  return transport_->query(code);
}

std::uint8_t TZelbusComm::ReadAssignedAddress() {
  ControlBlock block;
  // The station's assigned address travels in the control block's eofChar. A failed read gives 0,
  // which OpenLink's wait treats as not assigned yet.
  return transport_->readState(block) ? block.eofChar : 0;
}

std::uint16_t TZelbusComm::ReadSubChannelValue() {
  ControlBlock block;
  // The sub-channel reply is in xonLim; 0xFFFF when the block cannot be read.
  return transport_->readState(block) ? block.xonLim : 0xFFFF;
}

Identity TZelbusComm::ReadIdentity() {
  ControlBlock block;
  // Built from xonChar and the two bytes of xonLim, high byte first. A failed read gives a default
  // identity.
  if (!transport_->readState(block)) return {};
  return {block.xonChar, static_cast<std::uint8_t>(block.xonLim >> 8),
          static_cast<std::uint8_t>(block.xonLim & 0xFF)};
}

void TZelbusComm::PumpOnce() {
  transport_->pump();
}

bool TZelbusComm::LinkAlive() {
  return transport_->busActive();
}

void TZelbusComm::AttachPlayer(TransportPlayer* player) {
  // The old replay's receiver is cleared before the player changes. A null player detaches, and
  // chooseTransport then falls back to the box or the serial port as isUsb_ says.
  played_.setReceiver(nullptr);
  played_.setPlayer(player);
  if (player) {
    // A replay stands in for either transport.
    isUsb_ = false;
    player->setEngine(this);
  }
  chooseTransport();
  if (OnChangeState) OnChangeState(*this, state_);
}

// --- state ---

void TZelbusComm::SetState(TZelbusState state) {
  // The state is stored even when nobody is told. On entering tsOpening, listeners reset their
  // no-data state before the handler runs, and queued dispatcher work is drained after it.
  const TZelbusState old = state_;
  state_ = state;
  if (state == old || !OnChangeState || destroying_) return;
  if (state == TZelbusState::tsOpening)
    for (auto& [key, endpoint] : sockets_)
      if (endpoint->isListener()) endpoint->resetNoData();
  OnChangeState(*this, state);
  dispatcher_.drain();
}

void TZelbusComm::setOpen(bool open) {
  if (open)
    OpenLink();
  else
    CloseLink();
  // Reached only when OpenLink or CloseLink returns; a throwing OpenLink leaves linkUp_ as it set
  // it.
  linkUp_ = open;
}

void TZelbusComm::setPaused(bool paused) {
  // Ignored when unchanged or with the link down. A nonzero pause reply means paused, a nonzero
  // resume reply means running, and the state follows the outcome.
  if (paused == paused_ || !linkUp_) return;
  if (paused)
    paused_ = TransportQuery(query::kPause) != 0;
  else
    paused_ = !TransportQuery(query::kResume);
  SetState(paused_ ? TZelbusState::tsPaused : TZelbusState::tsOpened);
}

void TZelbusComm::resetRoundRobins() {
  pollPosition_ = 0;
}

void TZelbusComm::stampListeners() {
  const std::int64_t now = clock_.monotonicMs();
  for (auto& [key, endpoint] : sockets_)
    if (endpoint->isListener()) endpoint->stampReception(now);
}

void TZelbusComm::registerTalkers() {
  for (auto& [key, endpoint] : sockets_) {
    if (!endpoint->isTalker()) continue;
    const auto channel = static_cast<std::uint8_t>(endpoint->channel());
    // The box takes each talker's data and sub-channels by index and then enables the channel.
    // Otherwise a registration request is sent, which throws if the transport refuses it.
    if (TZelbusUsb* usb = box()) {
      usb->SetChannelData(channel, endpoint->talkerData());
      const auto subChannels = endpoint->talkerSubChannels();
      for (std::size_t i = 0; i < subChannels.size(); ++i)
        usb->SetChannelSub(channel, static_cast<std::uint8_t>(i), subChannels[i]);
      usb->SetChannelState(channel, 1);
    } else {
      SendRequest(RequestStream::talkerRegistration(channel, endpoint->talkerData(),
                                                    endpoint->talkerSubChannels()));
    }
  }
}

void TZelbusComm::registerEndpoint(LinkEndpoint* endpoint) {
  // Keyed by the channel's text. The per-channel index is rebuilt after each change so reception
  // sees it at once.
  sockets_.emplace_back(std::to_string(endpoint->channel()), endpoint);
  indexEndpoints();
}

void TZelbusComm::unregisterEndpoint(LinkEndpoint* endpoint) {
  std::erase_if(sockets_, [&](const auto& entry) { return entry.second == endpoint; });
  indexEndpoints();
}

void TZelbusComm::endpointChannelChanged(LinkEndpoint* endpoint) {
  for (auto& [key, registered] : sockets_)
    if (registered == endpoint) key = std::to_string(endpoint->channel());
  indexEndpoints();
}

// Channels outside byChannel_'s range are not indexed, so no received word reaches such endpoints.
// Registration order is kept within a channel.
void TZelbusComm::indexEndpoints() {
  for (auto& endpoints : byChannel_) endpoints.clear();
  for (auto& [key, endpoint] : sockets_)
    if (endpoint->channel() >= 0 && endpoint->channel() < static_cast<int>(byChannel_.size()))
      byChannel_[endpoint->channel()].push_back(endpoint);
}

// Hidden endpoints are left out of the list handed to callers.
std::vector<LinkEndpoint*> TZelbusComm::SocketIndex() const {
  std::vector<LinkEndpoint*> index;
  for (const auto& [key, endpoint] : sockets_)
    if (!endpoint->hidden()) index.push_back(endpoint);
  return index;
}

LinkEndpoint* TZelbusComm::talkerFor(int channel) const {
  // First registered talker on the channel, or null.
  for (const auto& [key, endpoint] : sockets_)
    if (endpoint->isTalker() && endpoint->channel() == channel) return endpoint;
  return nullptr;
}

// --- opening and closing ---

bool TZelbusComm::openTransport() {
  // A transport kept for the re-opening after a firmware update is open already.
  if (KeepTransport && transport_->keepsOpen()) return true;
  // The receiver is set again because the transport may have been swapped since the last opening.
  transport_->setReceiver(receiver());
  return transport_->open();
}

void TZelbusComm::purgeTransport() {
  transport_->purge();
}

void TZelbusComm::checkDriverVersion() {
  // Versions compare as texts; a version that cannot be read ("?.?.?.?") sorts after any. A
  // replay has no driver to check.
  if (!Playing() && DriverVersion() < linkSettings().MinDriverVersion)
    throw ECommsError(replaceFirst(ErrDriverVer, "%s", BusStation::kDriverVersion));
}

void TZelbusComm::enterBusMode() {
  // The three queries run in order and stop at the first failure, which closes the link and throws
  // ErrNotCompatible.
  if (!TransportQuery(query::kBusMode) || !TransportQuery(query::kRaiseDtr) ||
      !TransportQuery(query::kDropRts)) {
    CloseLink();
    throw ECommsError(ErrNotCompatible);
  }
}

bool TZelbusComm::OpenLink() {
  tickTimer_.setEnabled(true);
  // Already opening or open: no second opening, just whether the link is up.
  if (state_ != TZelbusState::tsClosed) return linkUp_;

  checkDriverVersion();

  SetState(TZelbusState::tsOpening);
  // The box never keeps its transport across a re-opening.
  if (box()) KeepTransport = false;
  grafcets_.resetIdentityStep();
  idCache_.fill({});
  listening_ = false;

  try {
    if (!openTransport()) {
      SetState(TZelbusState::tsClosed);
      throw ECommsError(transport_->openFailure(listCreationFailure(ErrNotOpened)));
    }
    paused_ = false;
    linkUp_ = false;
    channels_.clear();
    channelValues_.clear();
    stopped_ = false;
    if (!KeepTransport) displayChannel_ = 0;

    if (box()) {
      openUsbSlave();
    } else {
      if (transport_->ownStation() && !KeepTransport) enterBusMode();
      grafcets_.resetDisplayStep();
      dispChannels_.clear();
      addChannel(dispChannels_, address::kMaster, address::kMaster);
      // A listing left half-way by an earlier opening must not carry on into this one.
      grafcets_.startListing();
      // Listening starts before talkers register and the address is sought, so the grafcets see
      // the words the network sends meanwhile.
      listening_ = true;
    }

    registerTalkers();

    if (box()) {
      // The box obtained its address itself.
    } else if (KeepTransport) {
      // The finished flag is cleared before the listing request, so an earlier listing's flag
      // cannot end this wait at once.
      TransportQuery(query::kClearListCreationFinished);
      SendRequest(RequestStream::listCreation());
      waitUntil([&] { return TransportQuery(query::kListCreationFinished) != 0; });
    } else {
      // Fresh opening: set the silence timeout, drop any earlier address, ask for a listing, then
      // wait until the station's address reads nonzero.
      SendRequest(RequestStream::silenceTimeout(linkSettings().SilenceTimeout));
      TransportQuery(query::kForgetAddress);
      SendRequest(RequestStream::listCreation());
      waitUntil([&] {
        displayChannel_ = ReadAssignedAddress();
        return displayChannel_ != 0;
      });
    }

    // A listing still running after its wait closes the link, and linkUp_ staying false ends in
    // the ErrNotOpened throw below. No address closes the link too.
    if (displayChannel_ > 0) {
      tellRecorderAddress(displayChannel_);
      debugText("adresse bien obtenue");
      SetState(TZelbusState::tsCreatingList);
      if (!waitUntil([&] { return !grafcets_.FListingInstalledChannels; }))
        debugText(
            fmt::format("Grafcet sans résultat FEnumNet = {}, FDisplayChannel (doit <> 0) = {}",
                        grafcets_.FEnumNet, displayChannel_));
      stampListeners();
      debugText("--- fin de boucle d'attente du grafcet ---");
      if (grafcets_.FListingInstalledChannels) {
        KeepTransport = false;
        CloseLink();
      } else {
        linkUp_ = true;
      }
    } else {
      KeepTransport = false;
      CloseLink();
      if (box()) throw ECommsError(ErrNotOpened);
    }
  } catch (...) {
    // The state is left to match what was reached before the exception: opened if the link came
    // up, closed otherwise.
    if (linkUp_) {
      resetRoundRobins();
      SetState(TZelbusState::tsOpened);
    } else {
      SetState(TZelbusState::tsClosed);
    }
    throw;
  }

  if (!linkUp_) {
    SetState(TZelbusState::tsClosed);
    throw ECommsError(listCreationFailure(ErrNotOpened));
  }
  resetRoundRobins();
  SetState(TZelbusState::tsOpened);
  return true;
}

bool TZelbusComm::OpenMaster() {
  // Unlike OpenLink, a transport that fails to open gives false rather than an exception, and no
  // address or listing is sought.
  tickTimer_.setEnabled(true);
  if (state_ != TZelbusState::tsClosed) return linkUp_;
  checkDriverVersion();

  SetState(TZelbusState::tsOpening);
  listening_ = false;
  try {
    if (!openTransport()) {
      SetState(TZelbusState::tsClosed);
      return false;
    }
    if (box()) openUsbMaster();
    paused_ = false;
    linkUp_ = false;
    channels_.clear();
    channelValues_.clear();
    dispChannels_.clear();
    stopped_ = false;
    if (!KeepTransport) {
      displayChannel_ = 0;
      if (transport_->ownStation()) enterBusMode();
    }
    // The network gets a second to settle before words are taken in and the silence timeout is
    // sent.
    dispatcher_.PumpFor(kMasterSettleMs);
    listening_ = true;
    if (transport_->ownStation())
      SendRequest(RequestStream::silenceTimeout(linkSettings().SilenceTimeout));
  } catch (...) {
    SetState(TZelbusState::tsClosed);
    throw;
  }
  linkUp_ = true;
  mode_ = TZelbusMode::ttMaster;
  SetState(TZelbusState::tsOpened);
  return true;
}

void TZelbusComm::CloseLink() {
  stopped_ = true;
  tickTimer_.setEnabled(false);
  listening_ = false;
  mode_ = TZelbusMode::ttSlave;
  // A transport kept for the re-opening after a firmware update stays open, except under a
  // master engine; a player may be gone already while the engine is destroyed.
  const bool kept = KeepTransport && transport_->keepsOpen() && !isFlashEngine();
  if (!kept && !(destroying_ && Playing())) transport_->close();
  // A closed link is not up, whichever transport it ran on.
  linkUp_ = false;
  SetState(TZelbusState::tsClosed);
}

void TZelbusComm::CreateList() {
  // The poll position resets even when the listing is skipped because the link is down, paused or
  // stopped.
  resetRoundRobins();
  if (!linkUp_ || paused_ || stopped_) return;
  SetState(TZelbusState::tsOpening);
  channels_.clear();
  channelValues_.clear();
  dispChannels_.clear();
  addChannel(dispChannels_, address::kMaster, address::kMaster);
  grafcets_.startListing();
  if (TZelbusUsb* usb = box()) {
    usb->RequestListCreation();
    // A failed flag read counts as still running, so the wait goes on.
    waitUntil([&] {
      std::uint8_t flags = 0;
      return usb->GetInterfaceFlags(flags) && !(flags & kListCreationRunning);
    });
  } else {
    TransportQuery(query::kClearListCreationFinished);
    SendRequest(RequestStream::listCreation());
    SetState(TZelbusState::tsCreatingList);
    waitUntil([&] { return TransportQuery(query::kListCreationFinished) != 0; });
  }
  // Both paths then wait for the listing grafcet, and listener timestamps are refreshed so the
  // listing time does not count as silence.
  waitUntil([&] { return !grafcets_.FListingInstalledChannels; });
  stampListeners();
  SetState(TZelbusState::tsOpened);
}

// --- reception ---

void TZelbusComm::DataReceived(const std::uint8_t* buffer, std::size_t length) {
  // Words are two bytes: an odd block has lost its first byte's partner.
  if (length % 2) {
    // For a five-byte block, the first byte is dropped and two words are read.
    ++buffer;
    --length;
  }
  const std::size_t count = length / 2;
  const auto wordAt = [&](std::size_t i) {
    return BusWord::fromBytes(buffer[2 * i], buffer[2 * i + 1]);
  };

  // The log handler and frame parser see words even when not listening. The spy, grafcets and
  // endpoints see them only while listening.
  if (OnLogData)
    for (std::size_t i = 0; i < count; ++i)
      if (const BusWord word = wordAt(i); !word.isStatus()) OnLogData(*this, word.raw());
  if (usable())
    for (std::size_t i = 0; i < count; ++i)
      if (const BusWord word = wordAt(i); !word.isStatus()) frameParser_.Feed(word);
  if (!listening_) return;
  if (OnBufSpy && !stopped_) OnBufSpy(buffer, length);

  for (std::size_t i = 0; i < count; ++i) {
    const BusWord word = wordAt(i);
    if (word.isStatus()) continue;
    if (recorder_) {
      // A word the recorder refuses is reported; the rest of the block still counts.
      try {
        recorder_->ObserveWord(word);
      } catch (const std::exception& e) {
        debugText(e.what());
      }
    }
    if (!stopped_) {
      if (grafcets_.WatchWarmList(word) && OnWarmCreateList) OnWarmCreateList(*this);
      grafcets_.ListDisplayChannels(word);
      if (OnSpy) OnSpy(*this, word.raw());
      grafcets_.ListInstalledChannels(word, displayChannel_);
    }
    grafcets_.ListIdentities(word);
    // Endpoints get data only on a running link that is not listing, so listing traffic never
    // reaches them.
    if (linkUp_ && !paused_ && !grafcets_.FListingInstalledChannels && !stopped_)
      feedEndpoints(word);
  }
}

void TZelbusComm::feedEndpoints(BusWord word) {
  // traffic_.feed returns a value once a sub-channel exchange is complete. Endpoints of that
  // channel are told first, then the engine's own handler.
  if (const auto seen = traffic_.feed(word)) {
    // A code outside the table names no sub-channel: the value concerns nobody here.
    if (const auto index = sub_channel::indexOf(seen->code)) {
      for (auto* endpoint : byChannel_[seen->channel])
        endpoint->subChannelSeen(seen->write, *index, seen->value);
      subChannelSeen(seen->channel, *index, seen->write);
    } else {
      debugText(
          fmt::format("Code de sous-canal invalide : {} (canal {})", seen->code, seen->channel));
    }
  }
  const auto feedListeners = [&](int channel) {
    for (auto* endpoint : byChannel_[channel])
      if (endpoint->isListener()) endpoint->parseData(word);
  };
  // Only the listeners of the channel polled last can be taking data words; a command word
  // ends their reception and starts the one of its own channel.
  if (word.isCommand()) {
    // After channel 37 was polled, a command word for channel 40 goes first to 37's listeners,
    // which ends their reception, and then to 40's. A repeated command for the same channel feeds
    // its listeners once.
    const int previous = receivingChannel_;
    receivingChannel_ = word.value();
    if (previous >= 0 && previous != receivingChannel_) feedListeners(previous);
  }
  if (receivingChannel_ >= 0) feedListeners(receivingChannel_);
}

// --- addressed data frames ---

namespace {
std::string byteList(std::span<const std::uint8_t> bytes) {
  // Hex bytes in brackets, comma-separated: {10, 255} gives "[0A,FF]".
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i)
    text += fmt::format("{}{:02X}", i ? "," : "", bytes[i]);
  return text + "]";
}
}  // namespace

void TZelbusComm::SendFrame(std::uint8_t code, std::uint8_t al, std::uint8_t am, std::uint8_t ah,
                            std::uint8_t id, std::span<const std::uint8_t> data) {
  const std::vector<std::uint8_t> frame = data_frame::BuildFrame(code, al, am, ah, id, data);
  // The top bit of the code does not change the timing. Writes and sector uploads get three tries
  // of 5 s, a restart one try of 59 s, and other codes one try of 10 s.
  int seconds = 10;
  int tries = 1;
  switch (code & 0x7F) {
    case data_frame::kWrite:
    case data_frame::kUploadSector:
      seconds = 5;
      tries = 3;
      break;
    case data_frame::kRestart: seconds = 59; break;
    default: break;
  }
  if (TraceUpload) {
    debugText(fmt::format(" (Code={:02x} AL={:02x} AM={:02x} AH={:02x} Id={:02x} Data={})", code,
                          al, am, ah, id, byteList(data)) +
              " Trame à envoyer : " + byteList(data));
    debugText("Emis (" + data_frame::CodeName(code) + ") : " + byteList(frame));
  }
  for (int attempt = 0; attempt < tries; ++attempt) {
    // The parser is armed before the frame goes out, so a reply arriving while it is being sent is
    // still matched.
    frameParser_.Start(frame);
    SendRequest(RequestStream::dataBytes(frame));
    const std::int64_t deadline = clock_.monotonicMs() + seconds * 1000LL;
    while (!frameParser_.Complete() && clock_.monotonicMs() < deadline) PumpOnce();
    // Returns either way; whether a reply came is left in frameParser_.
    if (frameParser_.Complete()) return;
    if (TraceUpload)
      debugText(formatText("Pas de réponse reçue. TimeOut de %d sec atteint !", {seconds}));
  }
}

// --- watch ---

void TZelbusComm::LinkWatch() {
  // The watch is armed while the link is down, paused or stopped. On a running link the first
  // failed liveness check reports once and disarms until the link next goes down.
  if (!linkUp_ || paused_ || stopped_) {
    linkWatchArmed_ = true;
  } else if (linkWatchArmed_ && !LinkAlive()) {
    linkWatchArmed_ = false;
    if (OnLinkFailure) OnLinkFailure(*this);
  }
  if (!StaleExpiry) return;
  const std::int64_t now = clock_.monotonicMs();
  for (auto& [key, endpoint] : sockets_) {
    if (!endpoint->isListener()) continue;
    const std::int64_t limit = linkSettings().StaleTime[staleBand(endpoint->channel())];
    // With a 3000 ms limit, a listener last heard at 10000 is invalidated once now passes 13000.
    if (endpoint->lastReceptionMs() + limit < now) endpoint->invalidate();
  }
}

// --- speed and line ---

void TZelbusComm::SetBaudRate(std::uint32_t baud) {
  // The second argument says whether the link is running.
  transport_->setBaudRate(baud, linkUp_ && !paused_);
}

bool TZelbusComm::LineLoopTest() {
  return transport_->lineLoopTest(linkUp_);
}

// --- identities and instruments ---

void TZelbusComm::runRequest(const RequestStream& stream) {
  // The status fields still hold the previous request's outcome until the master polls the
  // PC: cleared now, a request that never ran cannot pass for one that succeeded.
  ControlBlock block;
  if (transport_->ownStation() && transport_->readState(block)) {
    block.xonChar = 0;
    block.xoffChar = 0;
    transport_->writeState(block);
  }
  // The wait also ends if the link drops, is paused, or the transport reports silence, so it
  // cannot outlast the link.
  TransportQuery(query::kMarkRequestOutstanding);
  SendRequest(stream);
  waitUntil([&] {
    return !TransportQuery(query::kRequestOutstanding) || !linkUp_ || paused_ ||
           TransportQuery(query::kSilence);
  });
}

// Out-of-range channels are ignored.
void TZelbusComm::ForgetIdentity(int channel) {
  if (channel >= 0 && channel < static_cast<int>(idCache_.size())) idCache_[channel] = {};
}

int TZelbusComm::GetZelbusID(int channel, Identity& identity) {
  // Returns 0 on success and 1 otherwise. A cached identity is answered without bus traffic.
  if (channel < 0 || channel >= static_cast<int>(idCache_.size())) return 1;
  if (idCache_[channel].valid) {
    identity = idCache_[channel].identity;
    return 0;
  }
  int result = 1;
  if (TZelbusUsb* usb = box(); usable() && usb) {
    debugText(fmt::format("Demande ID pour canal {}", channel));
    const auto asked = static_cast<std::uint8_t>(channel);
    bool answered = usb->ReqChannelID(asked, identity);
    // The box gets one retry after 15 ms of pumping.
    if (!answered) {
      for (const std::int64_t end = clock_.monotonicMs() + 15; clock_.monotonicMs() < end;)
        PumpOnce();
      answered = usb->ReqChannelID(asked, identity);
    }
    if (answered) {
      debugText(
          fmt::format("Demande ID réponse pour canal {} : ID = {}, Version = {}, BufferSize = {}",
                      channel, identity.id, identity.version, identity.bufferSize));
      idCache_[channel] = {true, identity};
      result = 0;
    } else {
      debugText("Demande ID sans réponse");
    }
  } else if (usable()) {
    // Serial or replay: the identity request goes from this station's address to the channel, and
    // the answer is read from the control block if the transport says one arrived.
    runRequest(RequestStream::identityQuery(static_cast<std::uint8_t>(displayChannel_),
                                            static_cast<std::uint8_t>(channel)));
    if (TransportQuery(query::kIdentityAvailable)) {
      identity = ReadIdentity();
      // The identity grafcet caches the reply when its words come through; cached now, a
      // second query right after needs no bus traffic either.
      idCache_[channel] = {true, identity};
      result = 0;
    }
  }
  if (linkSettings().TraceListCreation)
    debugText(
        fmt::format("GetZelbusID channel : {} Id : {} FDisplayChannel = {} Résultat (0=Ok) = {}",
                    channel, identity.id, displayChannel_, result));
  return result;
}

void TZelbusComm::BuildFlashSlaves() {
  if (!usable()) return;
  const bool trace = linkSettings().TraceListCreation;
  if (trace) debugText("--------------------------Build in--------------------------");
  // Keyed by address text, so an address asked twice keeps one record.
  flashSlaves_.clear();

  const auto ask = [&](int address) {
    Identity identity;
    if (GetZelbusID(address, identity) == 0)
      flashSlaves_[std::to_string(address)] = {address, identity};
  };
  const auto progress = [&](const std::string& pattern, std::size_t i, std::size_t n) {
    if (OnEnum) OnEnum(*this, formatText(pattern, {std::int64_t{progressPercent(i, n)}}));
  };

  // The master display needs a moment after its own identity before the next display's.
  const ChannelList displays = dispChannels_;
  bool afterMaster = false;
  std::size_t i = 0;
  for (const auto& [key, address] : displays) {
    if (address == address::kMaster) {
      afterMaster = true;
    } else if (afterMaster) {
      // The 100 ms pause comes only before the first display after the master; the master itself
      // is asked at once.
      dispatcher_.PumpFor(kAfterMasterIdentityMs);
      afterMaster = false;
    }
    progress(FlashDisplayMsg, i++, displays.size());
    ask(address);
  }
  const ChannelList channels = channels_;
  i = 0;
  for (const auto& [key, channel] : channels) {
    progress(FlashSlaveMsg, i++, channels.size());
    ask(channel);
  }
  // The list-creation address is asked last, after every display and channel.
  ask(address::kListCreation);
  if (trace) debugText("--------------------------Build out--------------------------");
}

int TZelbusComm::InstrumentChannel(int channel) {
  struct Group {
    std::initializer_list<std::pair<int, int>> ranges;
    int lead;
  };
  // Channels of one instrument map to its lead channel: 80 gives 78, 95 gives 92, and a channel in
  // no group is its own lead.
  static const Group kGroups[] = {
      {{{21, 22}, {31, 32}, {49, 49}, {52, 52}, {58, 58}, {68, 68}}, 58},
      {{{23, 23}, {28, 28}, {30, 30}, {78, 85}, {91, 91}, {211, 211}}, 78},
      {{{24, 24}, {48, 48}, {59, 60}}, 60},
      {{{25, 25}, {61, 61}}, 61},
      {{{29, 29}, {43, 43}, {50, 51}, {75, 75}}, 50},
      {{{44, 44}, {72, 72}, {210, 210}}, 44},
      {{{92, 95}}, 92},
      {{{96, 99}}, 96},
      {{{176, 179}}, 176},
      {{{180, 183}}, 180},
  };
  for (const auto& group : kGroups)
    for (const auto& [first, last] : group.ranges)
      if (channel >= first && channel <= last) return group.lead;
  return channel;
}

std::set<std::string> TZelbusComm::InstrumentList(const std::vector<std::string>& channels) {
  std::set<std::string> leads;
  for (const auto& text : channels) {
    int channel = 0;
    try {
      // Text that is not a number is skipped. The set merges channels of one instrument into one
      // lead.
      channel = std::stoi(text);
    } catch (const std::exception&) {
      continue;  // not a number: no channel
    }
    leads.insert(std::to_string(InstrumentChannel(channel)));
  }
  return leads;
}

bool TZelbusComm::SingleInstrumentOnBus() const {
  std::vector<std::string> channelKeys, slaveKeys;
  for (const auto& [key, value] : channels_) channelKeys.push_back(key);
  for (const auto& [key, record] : flashSlaves_) slaveKeys.push_back(key);
  const auto instruments = InstrumentList(channelKeys);
  const auto slaves = InstrumentList(slaveKeys);
  // Exactly one flashable instrument is needed. A lead of "0" must be the only station; any other
  // lead must share the bus with just one more. For example, slaves {"58"}, one display and
  // instruments {"58"} make two stations, which gives true.
  if (slaves.size() != 1) return false;
  const std::size_t stations = dispChannels_.size() + instruments.size();
  return *slaves.begin() == "0" ? stations == 1 : stations == 2;
}

// --- sub-channels ---

const char* TZelbusComm::readNoAnswer() {
  return ZT("Non réponse sous-canal en lecture");
}

const char* TZelbusComm::writeNoAnswer() {
  return ZT("Non réponse sous-canal en écriture");
}

std::optional<std::uint8_t> TZelbusComm::subChannelCode(TZelbusSocket* endpoint, int index,
                                                        const char* noAnswer) {
  // A null endpoint goes straight to the no-answer outcome. An index with no code throws
  // invalid_argument. An unusable link throws SubException when RaiseSubErrors is set and gives
  // nullopt otherwise.
  if (endpoint) {
    const auto code = sub_channel::codeOf(index);
    if (!code) throw std::invalid_argument(endpoint->ErrInvalidSubchannelNo);
    if (usable()) return code;
  }
  if (RaiseSubErrors) throw SubException(noAnswer);
  return std::nullopt;
}

bool TZelbusComm::GetSch(TZelbusSocket* endpoint, int index) {
  const auto code = subChannelCode(endpoint, index, readNoAnswer());
  if (!code) return false;
  if (linkSettings().TraceListCreation)
    debugText(fmt::format("GetSch Indice {}(0x{:x})", index, index));
  const int channel = endpoint->Channel();
  if (TZelbusUsb* usb = box()) {
    std::uint16_t value = 0;
    if (usb->ReadSubChannel(static_cast<std::uint8_t>(channel), *code, value)) {
      // Each path stores the read value in the endpoint's slot. With no answer the slot becomes
      // kUnknown, unless RaiseSubErrors throws first.
      endpoint->subChannelSlot(index) = value;
      return true;
    }
  } else {
    runRequest(RequestStream::subChannelRead(static_cast<std::uint8_t>(displayChannel_),
                                             static_cast<std::uint8_t>(channel), *code));
    if (TransportQuery(query::kReadReplyAvailable)) {
      endpoint->subChannelSlot(index) = ReadSubChannelValue();
      return true;
    }
  }
  if (RaiseSubErrors) throw SubException(readNoAnswer());
  endpoint->subChannelSlot(index) = sub_channel::kUnknown;
  return false;
}

bool TZelbusComm::SetSch(TZelbusSocket* endpoint, int index, std::uint16_t value) {
  const auto code = subChannelCode(endpoint, index, writeNoAnswer());
  if (!code) return false;
  const int channel = endpoint->Channel();
  if (linkSettings().TraceListCreation) {
    debugText(fmt::format("SetSch Indice {}(0x{:x}) Value {}(0x{:x})", index, index, value, value));
    debugText(fmt::format("channel {}(0x{:x}) Subindex {}(0x{:x}) Indice {}(0x{:x})", channel,
                          channel, *code, *code, index, index));
  }
  if (TZelbusUsb* usb = box()) {
    const bool written = usb->WriteSubChannel(static_cast<std::uint8_t>(channel), *code, value);
    // The box writes on its bus after answering: wait until it says it is done.
    std::uint8_t flags = 0;
    // Waits up to 1500 ms while the write-pending flag is set, stopping early if the flags cannot
    // be read. The result still rests on WriteSubChannel's own answer.
    for (const std::int64_t end = clock_.monotonicMs() + kWritePendingMs;
         clock_.monotonicMs() < end;) {
      if (!usb->GetInterfaceFlags(flags) || !(flags & kSubChannelWritePending)) break;
      PumpOnce();
    }
    debugText(fmt::format("WriteSub : flag = {}", (flags & kSubChannelWritePending) ? 1 : 0));
    std::uint8_t mode = 0;
    if (usb->GetMode(mode)) debugText(fmt::format("Mode OKA = {}", mode));
    if (written) return true;
  } else {
    runRequest(RequestStream::subChannelWrite(static_cast<std::uint8_t>(displayChannel_),
                                              static_cast<std::uint8_t>(channel), *code, value));
    if (TransportQuery(query::kWriteAcknowledged)) return true;
  }
  if (RaiseSubErrors) throw SubException(writeNoAnswer());
  return false;
}

bool TZelbusComm::SendNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) {
  // The box has a command of its own for this.
  if (!usable() || box()) return false;
  // True only when the transport acknowledges the command.
  runRequest(RequestStream::networkCommand(static_cast<std::uint8_t>(displayChannel_), p1, p2, p3));
  return TransportQuery(query::kNetworkCommandAcknowledged) != 0;
}

void TZelbusComm::PollListenerIDs() {
  if (!usable() || channels_.empty()) return;
  std::vector<int> channels;
  for (const auto& [key, channel] : channels_) channels.push_back(channel);
  // At most five channels per call, carried on round-robin. With 7 channels and position 4, it
  // polls 4, 5, 6, 0 and 1, then saves 2. The saved position is clamped in case the list has
  // shrunk.
  std::size_t position = std::min(pollPosition_, channels.size() - 1);
  const std::size_t count = std::min<std::size_t>(5, channels.size());
  for (std::size_t i = 0; i < count; ++i, position = (position + 1) % channels.size()) {
    const int channel = channels[position];
    // The first endpoint of the channel must be its listener.
    const auto first = std::find_if(sockets_.begin(), sockets_.end(), [&](const auto& entry) {
      return entry.second->channel() == channel;
    });
    if (first == sockets_.end() || !first->second->isListener()) continue;
    pollChannelIdentity(channel);
  }
  pollPosition_ = position;
}

void TZelbusComm::pollChannelIdentity(int channel) {
  const auto counting = [&](const auto& entry) {
    return entry.second->channel() == channel && entry.second->isListener() &&
           entry.second->countsIdentity();
  };
  // Nothing is asked unless some listener on the channel counts identities.
  if (std::none_of(sockets_.begin(), sockets_.end(), counting)) return;
  Identity identity;
  const bool failed = GetZelbusID(channel, identity) != 0;
  // Taken again after the wait, which an endpoint may have left.
  for (const auto& entry : sockets_)
    if (counting(entry)) entry.second->identityPolled(identity, failed);
  // A failed query is also reported to OnError with code 2.
  if (failed && OnError) OnError(*this, static_cast<std::uint16_t>(channel), 2);
}

}  // namespace zelbus
