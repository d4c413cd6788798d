#include "sim/usb_box_model.h"

#include <algorithm>
#include <numeric>

#include "bus/data_frame.h"
#include "platform/scrambling.h"
#include "usb/box_frame.h"
#include "usb/zelbus_usb.h"

namespace zelbus::sim {

namespace {

namespace cmd = box_command;

constexpr std::uint8_t kStatusAccepted = 0x01;
constexpr std::uint8_t kStatusLowVoltage = 0x02;
constexpr std::uint8_t kRestartInterface = cmd::kRestartInterface | box_frame::kReplyWanted;
constexpr std::size_t kMaxTrafficWords = 250;  // a forwarded frame stays within 256 bytes
constexpr int kQuietFrames = 2;
constexpr std::int64_t kCheckNs = 1'000'000;
// The box gives up on a bus transaction before the PC gives up on its reply: displays answer
// identity queries slowly, hence their longer wait.
constexpr std::int64_t kDisplayIdentityLimitMs = 2500;
constexpr std::int64_t kTransactionLimitMs = 450;
constexpr std::uint32_t kBaseBaud = 9600;

std::uint16_t bigEndian(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

// The slots of address 0 and of the displays hold requests: a talker there would send them.
bool talkerChannel(std::uint8_t channel) {
  return channel != address::kListCreation && !address::isDisplay(channel);
}

MasterDisplay::Config masterConfig(const BoatDescription& boat) {
  MasterDisplay::Config config = boat.master;
  // The box runs the cycle; address 1 has no identity to give then.
  config.identity.reset();
  return config;
}

}  // namespace

UsbBoxModel::UsbBoxModel(VirtualClock& clock, VirtualBoat& boat, HostSink toHost)
    : clock_(clock),
      toHost_(std::move(toHost)),
      port_(boat.plugPort()),
      master_(
          std::make_unique<MasterDisplay>(clock, boat.wire(), masterConfig(boat.description()))) {
  station().setReceiveNotify([this] { onStationReceived(); });
  station().open();
  // The line as the bus wants it: 9600 baud, 8 bits and the ninth in the parity bit.
  station().setState(ControlBlock{});
}

UsbBoxModel::~UsbBoxModel() {
  clock_.cancel(transactionCheck_);
  clock_.cancel(trafficFlush_);
  station().setReceiveNotify(nullptr);
}

// --- frames from the host ---

void UsbBoxModel::onHostBytes(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    // The host escapes every flag after the first: a flag always starts a frame.
    if (byte == box_frame::kFlag) {
      request_.assign(1, byte);
      unescaper_.reset();
      continue;
    }
    if (request_.empty()) continue;
    if (const auto plain = unescaper_.take(byte)) decode(*plain);
  }
}

void UsbBoxModel::decode(std::uint8_t byte) {
  const std::size_t length = request_.size() > 1 ? request_[1] : byte;
  if (length < 3) {
    request_.clear();
    return;
  }
  if (request_.size() < length) {
    request_.push_back(byte);
    return;
  }
  const auto sum = static_cast<std::uint8_t>(std::accumulate(request_.begin(), request_.end(), 0u));
  const std::vector<std::uint8_t> frame = std::move(request_);
  request_.clear();
  // A damaged frame gets no answer: the host's wait runs out.
  if (sum == byte) onRequest(frame[2], std::span(frame).subspan(3));
}

void UsbBoxModel::onRequest(std::uint8_t command, std::span<const std::uint8_t> data) {
  if (command == kRestartInterface) return restart();
  // The keep-alive (code 16 without a reply wanted) only tells the box that the host is there.
  if (!(command & box_frame::kReplyWanted)) return;
  const std::uint8_t code = command & ~box_frame::kReplyWanted;
  if (!allowed(code) || !answer(code, data)) reply(code, false);
}

void UsbBoxModel::reply(std::uint8_t code, bool accepted, std::span<const std::uint8_t> results) {
  std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(
      (accepted ? kStatusAccepted : 0) | (lowVoltage_ ? kStatusLowVoltage : 0))};
  if (accepted) data.insert(data.end(), results.begin(), results.end());
  toHost_(box_frame::encode(code | box_frame::kReplyBit, data));
}

// On the bus the box forwards all it hears: in point-to-point mode the instrument's answers.
bool UsbBoxModel::onBus() const {
  return mode_ == kDisplayFlashing || mode_ == kBusSlave || mode_ == kPointToPoint ||
         mode_ == kBusMaster;
}

// Connected, the box is no station yet but listens: the PC hears whether a master runs.
bool UsbBoxModel::listens() const {
  return onBus() || mode_ == kConnected;
}

bool UsbBoxModel::allowed(std::uint8_t code) const {
  switch (code) {
    case cmd::kSetMode:
    case cmd::kGetMode:
    case cmd::kGetInterfaceFlags:
    case cmd::kGetVersion:
    case cmd::kGetIdentity:
    // Also what an instrument's boot loader told during a point-to-point upload.
    case cmd::kGetUploadStatus: return true;
    case cmd::kEraseFlash:
    case cmd::kWriteFlashBlock:
    case cmd::kFinishFlash: return mode_ == kBootLoader;
    case cmd::kForwardValues: return mode_ == kPointToPoint;
    case cmd::kSetChannelData:
    case cmd::kSetChannelState:
    case cmd::kSetChannelSub:
    case cmd::kWriteSubChannel:
    case cmd::kReadSubChannel:
    case cmd::kForwardPairs:
    case cmd::kRequestListCreation:
    case cmd::kGetSlaveAddress:
    case cmd::kReqChannelID:
    case cmd::kSetBusSpeed:
    case cmd::kBoxNetworkCommand: return onBus();
    default: return false;
  }
}

// Answers a request the mode allows; false refuses it. Bus transactions answer when they end.
bool UsbBoxModel::answer(std::uint8_t code, std::span<const std::uint8_t> data) {
  const auto accept = [&](std::initializer_list<std::uint8_t> results) {
    reply(code, true, std::span(results.begin(), results.size()));
    return true;
  };
  switch (code) {
    case cmd::kSetMode: return setMode(data) && accept({});
    case cmd::kGetMode: return accept({mode_});
    case cmd::kGetInterfaceFlags: return accept({interfaceFlags()});
    case cmd::kGetVersion:
      return accept(
          {static_cast<std::uint8_t>(version_ / 10), static_cast<std::uint8_t>(version_ % 10)});
    case cmd::kGetIdentity: return accept({box_identity::kId, version_, box_identity::kBufferSize});
    case cmd::kGetUploadStatus:
      return accept({static_cast<std::uint8_t>(uploadStatus_ & 0xFF),
                     static_cast<std::uint8_t>(uploadStatus_ >> 8)});
    case cmd::kGetSlaveAddress: return accept({ownAddress()});
    case cmd::kRequestListCreation:
      station().escapeFunction(escape::kClearAddressAssigned);
      if (!deposit(RequestStream::listCreation())) return false;
      listCreationPending_ = true;
      return accept({});
    case cmd::kEraseFlash:
      flash_.clear();
      uploadUnderWay_ = true;
      uploadStatus_ = 0;
      return accept({});
    case cmd::kWriteFlashBlock: return writeFlash(data) && accept({});
    case cmd::kFinishFlash:
      if (!uploadUnderWay_) return false;
      uploadUnderWay_ = false;
      flashRewritten_ = true;
      return accept({});
    case cmd::kSetBusSpeed: {
      if (data.size() != 1) return false;
      const std::uint8_t factor = data[0];
      if (factor != 1 && factor != 2 && factor != 4 && factor != 6 && factor != 12) return false;
      ControlBlock block = station().state();
      block.baudRate = kBaseBaud * factor;
      return station().setState(block) == port_result::kDone && accept({});
    }
    case cmd::kForwardPairs: {
      if (data.size() % 2 != 0) return false;
      // The host sends each pair request code first; the station takes the value first.
      std::vector<std::uint8_t> stream;
      for (std::size_t i = 0; i < data.size(); i += 2) {
        stream.push_back(data[i + 1]);
        stream.push_back(data[i]);
      }
      return station().write(stream) && accept({});
    }
    case cmd::kForwardValues: return deposit(RequestStream::dataBytes(data)) && accept({});
    case cmd::kSetChannelData:
    case cmd::kSetChannelSub:
    case cmd::kSetChannelState: return talk(code, data) && accept({});
    case cmd::kReqChannelID:
      return data.size() == 1 &&
             queue(code, data[0], RequestStream::identityQuery(ownAddress(), data[0]));
    case cmd::kReadSubChannel:
      return data.size() == 2 &&
             queue(code, data[0], RequestStream::subChannelRead(ownAddress(), data[0], data[1]));
    case cmd::kBoxNetworkCommand:
      // With the PC as the master the box sends the command at once, sparing the master.
      if (mode_ == kDisplayFlashing)
        return data.size() == 2 &&
               station().write(
                   RequestStream::busNetworkCommand(address::kMaster, data[0], data[1]).bytes()) &&
               accept({});
      // The standby spares the box itself: the command names its own address.
      return data.size() == 2 &&
             queue(code, ownAddress(),
                   RequestStream::networkCommand(ownAddress(), ownAddress(), data[0], data[1]));
    case cmd::kWriteSubChannel:
      // Answered at once; the host then follows the write-pending flag.
      if (data.size() != 4 || !queue(code, data[0],
                                     RequestStream::subChannelWrite(ownAddress(), data[0], data[1],
                                                                    bigEndian(data[2], data[3]))))
        return false;
      return accept({});
    default: return false;
  }
}

// --- modes ---

bool UsbBoxModel::setMode(std::span<const std::uint8_t> data) {
  if (data.empty() || data.size() > 2 || data[0] > kBusMaster) return false;
  const auto mode = static_cast<Mode>(data[0]);
  if (mode == kBootLoader && (data.size() != 2 || data[1] != box_boot::kModeGuard)) return false;
  if (mode == kPointToPoint && data.size() != 2) return false;

  const bool wasOnBus = onBus();
  const bool wasListening = listens();
  mode_ = mode;
  if (mode_ == kPointToPoint) {
    // The instrument is asked into its boot loader; its answer's status is kept.
    pointToPointAddress_ = data[1];
    downloadReply_.emplace();
    uploadStatus_ = 0;
  } else {
    downloadReply_.reset();
  }
  if (mode_ == kBusMaster)
    master_->start();
  else
    master_->stop();
  // Off the bus the box forgets its station; still connected, it listens again at once.
  if (wasOnBus && !onBus()) leaveBus();
  if (listens() && (!wasListening || (wasOnBus && !onBus())))
    station().escapeFunction(escape::kStartBusMode);
  else if (!listens() && wasListening && !wasOnBus)
    leaveBus();
  if (mode_ == kPointToPoint &&
      !deposit(RequestStream::busWords(command::kBusy, {pointToPointAddress_})))
    return false;
  // Joining the bus as a station, the box asks for its display address at once, as the PC's
  // own port does when it opens.
  if ((mode_ == kBusSlave || mode_ == kBusMaster) && !listCreationPending_ &&
      station().state().eofChar == 0 && deposit(RequestStream::listCreation()))
    listCreationPending_ = true;
  return true;
}

// A restart comes back off the bus, in the boot loader when an upload was left unfinished,
// else on the program in flash.
void UsbBoxModel::restart() {
  master_->stop();
  leaveBus();
  mode_ = uploadUnderWay_ ? kBootLoader : kIdle;
  if (flashRewritten_ && !uploadUnderWay_) {
    flashRewritten_ = false;
    std::vector<std::uint8_t> program(box_boot::kFlashEnd - box_boot::kFlashFirst, 0xFF);
    for (const auto& [address, byte] : flash_)
      if (address >= box_boot::kFlashFirst && address < box_boot::kFlashEnd)
        program[address - box_boot::kFlashFirst] = byte;
    if (const auto version = ProgramVersion(program)) version_ = *version;
  }
}

// Off the bus the box forgets its address, its talkers, its requests and the traffic it had
// not forwarded yet.
void UsbBoxModel::leaveBus() {
  clock_.cancel(transactionCheck_);
  clock_.cancel(trafficFlush_);
  transactions_.clear();
  writePending_ = false;
  listCreationPending_ = false;
  talkers_.clear();
  traffic_.clear();
  station().open();
}

std::uint8_t UsbBoxModel::interfaceFlags() {
  if (listCreationPending_ &&
      station().escapeFunction(escape::kAddressAssigned) == port_result::kDone)
    listCreationPending_ = false;
  return static_cast<std::uint8_t>((listCreationPending_ ? kListCreationRunning : 0) |
                                   (writePending_ ? kWritePending : 0));
}

// --- talking for channels ---

bool UsbBoxModel::talk(std::uint8_t code, std::span<const std::uint8_t> data) {
  if (data.empty() || !talkerChannel(data[0])) return false;
  const std::uint8_t channel = data[0];
  Talker& talker = talkers_[channel];
  switch (code) {
    case cmd::kSetChannelData:
      if (data.size() != 3) return false;
      talker.data = bigEndian(data[1], data[2]);
      break;
    case cmd::kSetChannelSub:
      if (data.size() != 4 || data[1] >= RequestStream::kTalkerSubChannels) return false;
      talker.subChannels[data[1]] = bigEndian(data[2], data[3]);
      break;
    default:
      if (data.size() != 2 || data[1] > 1) return false;
      if (data[1] == 0) return deposit(RequestStream::talkerRemoval(channel));
      return deposit(RequestStream::talkerRegistration(channel, talker.data, talker.subChannels));
  }
  // New contents without the arming pair: an armed slot stays in service.
  return deposit(RequestStream::talkerData(channel, talker.data, talker.subChannels));
}

// --- bus transactions ---

bool UsbBoxModel::queue(std::uint8_t code, std::uint8_t channel, RequestStream stream) {
  // Without an address the master never polls the box: the request could not run.
  if (ownAddress() == 0) return false;
  const bool displayIdentity = code == cmd::kReqChannelID && channel <= 10;
  transactions_.push_back({code, channel, std::move(stream),
                           displayIdentity ? kDisplayIdentityLimitMs : kTransactionLimitMs});
  if (code == cmd::kWriteSubChannel) writePending_ = true;
  if (transactions_.size() == 1) startTransaction();
  return true;
}

void UsbBoxModel::startTransaction() {
  const Transaction& transaction = transactions_.front();
  station().escapeFunction(escape::kMarkRequestOutstanding);
  if (!deposit(transaction.stream)) return endTransaction(false);
  transactionDeadlineNs_ = clock_.monotonicNs() + transaction.limitMs * 1'000'000;
  transactionCheck_ = clock_.scheduleAfter(kCheckNs, [this] { checkTransaction(); });
}

// The request is over when the station no longer has it outstanding and its slot is disarmed:
// an address acquisition also ends an outstanding request, but leaves the slot armed.
void UsbBoxModel::checkTransaction() {
  const bool ran = station().escapeFunction(escape::kRequestOutstanding) == port_result::kFailed &&
                   !station().busArea().armed(ownAddress());
  if (ran || clock_.monotonicNs() >= transactionDeadlineNs_) return endTransaction(ran);
  transactionCheck_ = clock_.scheduleAfter(kCheckNs, [this] { checkTransaction(); });
}

void UsbBoxModel::endTransaction(bool ran) {
  const Transaction transaction = std::move(transactions_.front());
  transactions_.pop_front();
  // A request that never ran is taken back, so that a later poll does not send it.
  if (!ran)
    deposit(
        RequestStream().add(ownAddress(), RequestCode::kSelectSlot).add(0, RequestCode::kArmSlot));
  // The station's step 0 cleared the status fields as the request started: they are its own.
  const ControlBlock outcome = station().state();
  switch (transaction.code) {
    case cmd::kReqChannelID:
      reply(transaction.code, ran && outcome.xoffChar != 0,
            std::array{outcome.xonChar, static_cast<std::uint8_t>(outcome.xonLim >> 8),
                       static_cast<std::uint8_t>(outcome.xonLim & 0xFF)});
      break;
    case cmd::kReadSubChannel:
      reply(transaction.code, ran && outcome.xonChar == transaction.channel,
            std::array{static_cast<std::uint8_t>(outcome.xonLim >> 8),
                       static_cast<std::uint8_t>(outcome.xonLim & 0xFF)});
      break;
    case cmd::kBoxNetworkCommand: reply(transaction.code, ran && outcome.xoffChar != 0); break;
    default: break;
  }
  writePending_ = std::any_of(transactions_.begin(), transactions_.end(),
                              [](const Transaction& t) { return t.code == cmd::kWriteSubChannel; });
  if (!transactions_.empty()) startTransaction();
}

// --- forwarded traffic ---

void UsbBoxModel::onStationReceived() {
  std::array<std::uint8_t, 64> bytes;
  // Off the bus the station queues raw bytes: read and dropped.
  while (const std::size_t count = station().read(bytes)) {
    if (!listens()) continue;
    for (std::size_t i = 0; i + 1 < count; i += 2) hear(BusWord::fromBytes(bytes[i], bytes[i + 1]));
  }
}

// A command word starts a frame; data words join the frame in progress, or start one of
// their own. The frame leaves at the next command word or when the bus has been quiet.
void UsbBoxModel::hear(BusWord word) {
  if (downloadReply_) watchDownloadReply(word);
  if (word.isCommand() || traffic_.size() > kMaxTrafficWords) flushTraffic();
  if (traffic_.empty())
    traffic_.push_back(word.isCommand() ? box_frame::kTrafficFirstCommand
                                        : box_frame::kTrafficData);
  traffic_.push_back(word.value());
  clock_.cancel(trafficFlush_);
  trafficFlush_ = clock_.scheduleAfter(kQuietFrames * Wire::frameNs(port_->uart().baud(), 11),
                                       [this] { flushTraffic(); });
}

void UsbBoxModel::flushTraffic() {
  if (traffic_.empty()) return;
  toHost_(box_frame::encode(traffic_[0], std::span(traffic_).subspan(1)));
  traffic_.clear();
}

// --- boot loader ---

// After the download-mode request come its echo (the address), the instrument's repetition of
// the address, then its answer: code, length, body whose first byte is the status, CRC.
void UsbBoxModel::watchDownloadReply(BusWord word) {
  std::vector<std::uint8_t>& words = *downloadReply_;
  if (word.isCommand()) {
    if (word.value() == command::kBusy) words.clear();
    return;
  }
  words.push_back(static_cast<std::uint8_t>(word.value()));
  constexpr std::size_t kBody = 4;
  if (words.size() < kBody + 1 || words.size() < kBody + words[kBody - 1] + 2) return;
  const std::vector<std::uint8_t> body =
      data_frame::ScrambleBytes(std::span(words).subspan(kBody, words[kBody - 1]), words[2]);
  uploadStatus_ = body.empty() ? 0 : body.front();
  downloadReply_.reset();
}

// Blocks go into erased flash only: the firmware never programs a byte twice. They come
// scrambled.
bool UsbBoxModel::writeFlash(std::span<const std::uint8_t> data) {
  if (!uploadUnderWay_ || data.size() < 4) {
    uploadStatus_ = kUploadWriteRefused;
    return false;
  }
  const std::uint32_t address = static_cast<std::uint32_t>(data[0]) | data[1] << 8 | data[2] << 16 |
                                static_cast<std::uint32_t>(data[3]) << 24;
  const std::vector<std::uint8_t> block =
      data_frame::ScrambleBytes(data.subspan(4), scrambling::kBoxFlashSeed);
  for (std::size_t i = 0; i < block.size(); ++i) {
    if (flash_.contains(address + static_cast<std::uint32_t>(i))) {
      uploadStatus_ = kUploadWriteRefused;
      return false;
    }
  }
  for (std::size_t i = 0; i < block.size(); ++i)
    flash_[address + static_cast<std::uint32_t>(i)] = block[i];
  return true;
}

}  // namespace zelbus::sim
