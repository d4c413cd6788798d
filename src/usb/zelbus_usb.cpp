/*
 * Drives the USB box over its FTDI port. Received chunks go through the frame decoder, which calls
 * onReply for answers and onTraffic for forwarded bus traffic. Each request goes through transact:
 * it sends one frame and pumps the dispatcher until onReply marks the awaited code answered or the
 * time runs out. Requests that time out are recorded in owed_, so their late replies are dropped
 * instead of answering a later request. setOpen(true) must succeed first, or every request is
 * refused.
 */
#include "usb/zelbus_usb.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/logger.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// Values of status_: kNoReply while waiting and after a time-out, kReplyDecoded once onReply
// stored the awaited reply, kFrameRefused when the decoder rejects a frame.
constexpr int kNoReply = 255;
constexpr int kReplyDecoded = 0;
constexpr int kFrameRefused = 1;
// Bits of the status byte that opens every reply's data.
constexpr std::uint8_t kAccepted = 0x01;
constexpr std::uint8_t kLowVoltage = 0x02;
constexpr std::uint8_t kKeepAlive = box_command::kGetInterfaceFlags;  // without a reply wanted
constexpr int kTraceLevel = 4;
// A box holds a request a few seconds at most: a reply owed for longer is not coming. Also the
// longest a lost reply holds up the requests of its kind: each takes the previous one's reply.
constexpr std::int64_t kOwedReplyMs = 10'000;
// Traffic older than this: the bus counts as inactive. One more millisecond than the
// activity window, so that the box counts as inactive right after opening.
constexpr std::int64_t kQuietMs = 1001;

void debugText(const std::string& text) {
  Logger::debugOutput().log(0, 0, "{}", text);
}

// Bytes as the traces show them: "$" and two hexadecimal digits each.
std::string traceBytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Example: {0x0A, 0xFF} gives "$0A$FF".
  for (auto byte : bytes) text += fmt::format("${:02X}", byte);
  return text;
}

}  // namespace

// A function-local static: one instance shared by every TZelbusUsb, created on first use.
UsbDebugSettings& usbDebugSettings() {
  static UsbDebugSettings settings;
  return settings;
}

// The decoder gets three callbacks: decoded replies, forwarded traffic, and decoding errors.
TZelbusUsb::TZelbusUsb(Clock& clock, Dispatcher& dispatcher)
    : clock_(clock),
      dispatcher_(dispatcher),
      port_(clock, dispatcher),
      decoder_(
          {[this](std::uint8_t code, std::span<const std::uint8_t> data) { onReply(code, data); },
           [this](std::uint8_t command, std::span<const std::uint8_t> data) {
             onTraffic(command, data);
           },
           [this](const std::string& reason, bool refused) {
             debugText(reason);
             // A damaged frame leaves a waiting request to its time-out.
             if (refused) status_ = kFrameRefused;
           }}) {
  // 115200 baud, 8 data bits, no parity, 1 stop bit, no flow control; the device is chosen by the
  // serial number that setOpen copies from DeviceID.
  port_.setBaudRate(115200);
  port_.setParity(TParity::pNone);
  port_.setDataLength(8);
  port_.setStopBits(TStopBits::sb1_0);
  port_.setFlowCtrl(TFlowCtrl::fcNone);
  port_.OpenMode = TOpenMode::omBySerialNo;
  // Every chunk the port delivers goes to ReceiveData and from there to the decoder.
  port_.OnReceiveData = [this](TFTDIPort&, const std::uint8_t* buffer, std::uint16_t length) {
    ReceiveData(buffer, length);
  };
  port_.BindLibrary();
  // The keep-alive clock starts now, so the first keep-alive goes out no sooner than
  // kKeepAliveSeconds after construction.
  lastKeepAliveMs_ = clock_.monotonicMs();
}

TZelbusUsb::~TZelbusUsb() {
  *alive_ = false;
  // Clearing alive_ and the receive callback before closing means battery notices already posted
  // do nothing and no chunk reaches a half-destroyed object.
  port_.OnReceiveData = nullptr;
  setOpen(false);
}

void TZelbusUsb::setOpen(bool open) {
  if (open == open_) return;
  if (open) {
    port_.setDeviceID(DeviceID);
    // Up to kOpenTries attempts, stopping as soon as the device is present or OpenDevice succeeds;
    // draining the dispatcher between attempts lets pending events run.
    for (int attempt = 0; attempt < kOpenTries && !port_.DevicePresent(); ++attempt) {
      if (port_.OpenDevice()) break;
      dispatcher_.drain();
    }
    // The box counts as open only if the port reports the device present; otherwise open_ stays
    // false and every request is refused.
    if (port_.DevicePresent()) {
      open_ = true;
      lastTrafficMs_ = clock_.monotonicMs() - kQuietMs;  // not active until the box speaks
    }
    // This runs whether or not opening worked, so partial frames and owed replies from an earlier
    // session never match new requests.
    decoder_.reset();
    owed_.clear();
    return;
  }
  // Closing makes IsBusActive false at once, unless ForceBusActive is set.
  lastTrafficMs_ = clock_.monotonicMs() - kQuietMs;
  port_.CloseDevice();
  open_ = false;
}

bool TZelbusUsb::refusedWhileClosed() {
  if (open_) return false;
  debugText("Carte déconnectée, envoie d'une trame refusé.");
  return true;
}

void TZelbusUsb::sendFrame(std::uint8_t command, std::span<const std::uint8_t> data) {
  const auto frame = box_frame::encode(command, data);
  Logger::global().log(1, kTraceLevel, "Trame émise : {}", traceBytes(frame));
  if (usbDebugSettings().DebugUsbFrames)
    debugText("TZelbusUsb.SendTrame - Trame émise : " + traceBytes(frame));
  port_.WriteData(frame);
}

bool TZelbusUsb::transact(std::uint8_t code, std::span<const std::uint8_t> data, int timeoutMs,
                          bool inProgress, std::vector<std::uint8_t>* results) {
  if (refusedWhileClosed()) return false;
  // While requestInProgress_ is set, afterFrame sends no keep-alive; the Clear guard resets it on
  // every return path.
  if (inProgress) requestInProgress_ = true;
  struct Clear {
    TZelbusUsb& usb;
    bool inProgress;
    ~Clear() {
      if (inProgress) usb.requestInProgress_ = false;
    }
  } clear{*this, inProgress};

  // Sent once: a request that timed out is not sent again, so no request stream is ever
  // carried twice onto the bus.
  const std::int64_t sent = clock_.monotonicMs();
  // Resetting status_ before sending keeps a reply or refusal from an earlier wait from ending
  // this one.
  status_ = kNoReply;
  awaited_ = code;
  behindSince_.reset();
  sendFrame(static_cast<std::uint8_t>(code | box_frame::kReplyWanted), data);
  while (status_ == kNoReply && clock_.monotonicMs() - sent < timeoutMs) dispatcher_.PumpOnce();
  awaited_.reset();
  // The box answers every request, also after its time-out: that reply, when it comes, must
  // not pass for the answer to a later request.
  if (status_ == kNoReply) owed_.emplace_back(code, behindSince_.value_or(sent));

  // A refused frame, a time-out, or a reply of another code all fail here without reading
  // replyData_.
  if (status_ != kReplyDecoded || replyCode_ != code) return false;
  const std::uint8_t statusByte = replyData_.front();
  // The battery state follows every decoded reply to this request, accepted or not.
  updateBattery(statusByte);
  if (!(statusByte & kAccepted)) return false;
  // Results leave out the leading status byte.
  if (results) results->assign(replyData_.begin() + 1, replyData_.end());
  return true;
}

void TZelbusUsb::updateBattery(std::uint8_t status) {
  const bool low = status & kLowVoltage;
  // A notice is posted only when the bit changes; it runs later from the dispatcher and is skipped
  // if the object is gone.
  if (low == battery_) return;
  battery_ = low;
  dispatcher_.post([this, low, alive = alive_] {
    if (*alive && OnLowBattery) OnLowBattery(*this, low);
  });
}

// --- reception ---

void TZelbusUsb::ReceiveData(const std::uint8_t* buffer, std::size_t length) {
  Logger::global().log(2, kTraceLevel, "Trame recue : {}", traceBytes({buffer, length}));
  // A chunk of kOversizeChunk (32768) bytes or more throws and is not decoded.
  if (length >= kOversizeChunk)
    throw std::runtime_error(
        std::string(ZT("Une erreur s'est produite lors de la communication : Débordement du "
                       "buffer de lecture")) +
        "\r\n" + ZT("Veuillez relancer l'application"));
  if (usbDebugSettings().DebugUsbMessages)
    for (std::size_t i = 0; i < length; ++i)
      if (buffer[i] == 0xF0) debugText("détection trame F0 - couche basse");
  decoder_.feed({buffer, length});
}

void TZelbusUsb::onReply(std::uint8_t code, std::span<const std::uint8_t> data) {
  // warningVoltage_ follows every reply, including late ones that are dropped, while battery_
  // changes only through transact.
  warningVoltage_ = data.front() & kLowVoltage;
  Logger::global().log(0, kTraceLevel, "Trame décodée : {}", traceBytes(data));
  // The box answers in the order it was asked: a reply owed to a request that gave up comes
  // before the one now awaited, and goes to no one.
  if (const auto since = takeOwedReply(code)) {
    if (awaited_ == code) behindSince_ = since;
    debugText(fmt::format("Réponse tardive ignorée : code {}", code));
  } else if (awaited_ == code) {
    replyCode_ = code;
    replyData_.assign(data.begin(), data.end());
    status_ = kReplyDecoded;
  } else {
    // A reply that is neither owed nor awaited is only logged.
    debugText(fmt::format("Réponse sans demande ignorée : code {}", code));
  }
  afterFrame();
}

std::optional<std::int64_t> TZelbusUsb::takeOwedReply(std::uint8_t code) {
  const std::int64_t now = clock_.monotonicMs();
  // Expired entries go first. Example: an entry dated 0 is dropped by a reply at 10,001, which may
  // then answer the awaited request.
  std::erase_if(owed_, [now](const auto& owed) { return now - owed.second > kOwedReplyMs; });
  // Searching from the front takes the oldest owed request of that code.
  const auto it = std::find_if(owed_.begin(), owed_.end(),
                               [code](const auto& owed) { return owed.first == code; });
  if (it == owed_.end()) return std::nullopt;
  const std::int64_t since = it->second;
  owed_.erase(it);
  return since;
}

void TZelbusUsb::onTraffic(std::uint8_t command, std::span<const std::uint8_t> data) {
  // Only forwarded traffic counts as bus activity; replies to requests do not.
  lastTrafficMs_ = clock_.monotonicMs();
  if (frameSink_) {
    const auto words = box_frame::trafficWords(command, data);
    frameSink_(words.data(), words.size());
  }
  afterFrame();
}

void TZelbusUsb::afterFrame() {
  if (!KeepAliveEnabled || requestInProgress_ || !open_) return;
  const std::int64_t now = clock_.monotonicMs();
  // Elapsed seconds are truncated: with kKeepAliveSeconds 5, 4,999 ms gives 4 and sends nothing,
  // 5,000 ms sends. Keep-alives go out only after a frame arrives, so a silent link gets none.
  if ((now - lastKeepAliveMs_) / 1000 < kKeepAliveSeconds) return;
  lastKeepAliveMs_ = now;
  // Sent without the reply-wanted bit, so no reply is expected and nothing is owed.
  sendFrame(kKeepAlive, {});
}

bool TZelbusUsb::IsBusActive() {
  // Active for 1000 ms after the last traffic; kQuietMs sets lastTrafficMs_ 1001 ms back, so the
  // bus is inactive right after opening or closing.
  return ForceBusActive || clock_.monotonicMs() - lastTrafficMs_ <= 1000;
}

// --- commands ---

bool TZelbusUsb::ForwardRequests(std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> data;
  std::uint8_t code = box_command::kForwardPairs;
  if (mode4_) {
    // Point to point, only the values of the pairs travel.
    code = box_command::kForwardValues;
    // Values sit at even indices: {a, b, c, d} sends {a, c}, and an odd trailing byte is sent too.
    for (std::size_t i = 0; i < stream.size(); i += 2) data.push_back(stream[i]);
  } else {
    // Each pair is swapped: {a, b, c, d} sends {b, a, d, c}; an odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < stream.size(); i += 2) {
      data.push_back(stream[i + 1]);
      data.push_back(stream[i]);
    }
  }
  if (usbDebugSettings().DebugUsbMessages)
    debugText(
        fmt::format("envoie de {} octets (raw {}) : {}", data.size(), code, traceBytes(data)));
  // With inProgress false, keep-alives may still be sent while this waits.
  return transact(code, data, TimeOutUsbZelbus, false);
}

bool TZelbusUsb::ForwardPairs(std::span<const std::uint8_t> pairs) {
  std::vector<std::uint8_t> data;
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    data.push_back(pairs[i + 1]);
    data.push_back(pairs[i]);
  }
  // Always kForwardPairs with swapped pairs, whatever the mode.
  return transact(box_command::kForwardPairs, data, TimeOutUsbZelbus, false);
}

bool TZelbusUsb::SetMode(std::uint8_t mode, std::optional<std::uint8_t> parameter) {
  std::vector<std::uint8_t> data = {mode};
  if (parameter) data.push_back(*parameter);
  const bool ok = transact(box_command::kSetMode, data, TimeOutUsbZelbus, true);
  if (usbDebugSettings().DebugUsbMessages) {
    // status_ and replyCode_ still describe the last reply after transact returns, so a stale
    // replyCode_ can show in the log that follows.
    if (status_ == kReplyDecoded && replyCode_ == box_command::kSetMode)
      debugText(
          fmt::format("SetMode mode= {}, Ack= {}, CMD= {}", mode, replyData_.front(), replyCode_));
    debugText(fmt::format("End SetMode mode= {}, CMD= {}", mode, replyCode_));
  }
  // mode4_ changes only when the box accepts the mode: mode 4 sets it, any other accepted mode
  // clears it.
  if (ok) mode4_ = mode == 4;
  return ok;
}

bool TZelbusUsb::GetMode(std::uint8_t& mode) {
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetMode, {}, TimeOutUsbZelbus, true, &results) || results.empty())
    return false;
  mode = results[0];
  return true;
}

bool TZelbusUsb::GetInterfaceFlags(std::uint8_t& flags) {
  if (usbDebugSettings().DebugUsbMessages)
    debugText(fmt::format("GetInterfaceFlags  Flags = {}", flags));
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetInterfaceFlags, {}, TimeOutUsbZelbus, true, &results) ||
      results.empty())
    return false;
  flags = results[0];
  return true;
}

bool TZelbusUsb::GetSlaveAddress(std::uint8_t& address) {
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetSlaveAddress, {}, TimeOutUsbZelbus, true, &results) ||
      results.empty())
    return false;
  address = results[0];
  return true;
}

bool TZelbusUsb::ReqChannelID(std::uint8_t channel, Identity& identity) {
  // The box asks the bus itself: displays and the master take longer to answer.
  const int timeoutMs = channel <= 10 ? 3000 : 500;
  const std::uint8_t data[] = {channel};
  std::vector<std::uint8_t> results;
  const bool ok = transact(box_command::kReqChannelID, data, timeoutMs, true, &results);
  if (usbDebugSettings().DebugUsbMessages && status_ == kReplyDecoded &&
      replyCode_ == box_command::kReqChannelID)
    debugText(fmt::format("TZelbusUsb.ReqChannelID - Channel : {}, Data[0] = {}", channel,
                          replyData_.front()));
  // An identity needs three result bytes; a shorter reply fails.
  if (!ok || results.size() < 3) return false;
  identity = {results[0], results[1], results[2]};
  return true;
}

bool TZelbusUsb::ReadSubChannel(std::uint8_t channel, std::uint8_t code, std::uint16_t& value) {
  const std::uint8_t data[] = {channel, code};
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kReadSubChannel, data, TimeOutUsbZelbus, true, &results) ||
      results.size() < 2)
    return false;
  // High byte first: {0x12, 0x34} gives 0x1234.
  value = static_cast<std::uint16_t>(results[0] << 8 | results[1]);
  return true;
}

bool TZelbusUsb::WriteSubChannel(std::uint8_t channel, std::uint8_t code, std::uint16_t value) {
  // The value goes high byte first, matching ReadSubChannel.
  const std::uint8_t data[] = {channel, code, static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value & 0xFF)};
  return transact(box_command::kWriteSubChannel, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::SetChannelData(std::uint8_t channel, std::uint16_t value) {
  const std::uint8_t data[] = {channel, static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value & 0xFF)};
  return transact(box_command::kSetChannelData, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::SetChannelSub(std::uint8_t channel, std::uint8_t index, std::uint16_t value) {
  const std::uint8_t data[] = {channel, index, static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value & 0xFF)};
  return transact(box_command::kSetChannelSub, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::SetChannelState(std::uint8_t channel, std::uint8_t state) {
  const std::uint8_t data[] = {channel, state};
  return transact(box_command::kSetChannelState, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::RequestListCreation() {
  return transact(box_command::kRequestListCreation, {}, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::SetBusSpeed(std::uint8_t speedFactor) {
  const std::uint8_t data[] = {speedFactor};
  return transact(box_command::kSetBusSpeed, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::BoxNetworkCommand(std::uint8_t command, std::uint8_t parameter) {
  const std::uint8_t data[] = {command, parameter};
  return transact(box_command::kBoxNetworkCommand, data, TimeOutUsbZelbus, true);
}

bool TZelbusUsb::GetUploadStatus(std::uint16_t& status) {
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetUploadStatus, {}, TimeOutUsbZelbus, true, &results) ||
      results.size() < 2)
    return false;
  // Low byte first here: {0x34, 0x12} gives 0x1234.
  status = static_cast<std::uint16_t>(results[0] | results[1] << 8);
  return true;
}

bool TZelbusUsb::EraseFlash() {
  // Erasing gets a fixed 9000 ms instead of TimeOutUsbZelbus.
  return transact(box_command::kEraseFlash, {}, 9000, true);
}

bool TZelbusUsb::WriteFlashBlock(std::uint32_t address, std::span<const std::uint8_t> block) {
  // The address goes low byte first: 0xE0000 is sent as 00 00 0E 00, followed by the block.
  std::vector<std::uint8_t> data = {
      static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
      static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 24)};
  data.insert(data.end(), block.begin(), block.end());
  return transact(box_command::kWriteFlashBlock, data, TimeOutUsbZelbus, false);
}

bool TZelbusUsb::FinishFlash() {
  return transact(box_command::kFinishFlash, {}, TimeOutUsbZelbus, false);
}

bool TZelbusUsb::GetIdentity(Identity& identity) {
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetIdentity, {}, TimeOutUsbZelbus, true, &results) ||
      results.size() < 3)
    return false;
  identity = {results[0], results[1], results[2]};
  return true;
}

bool TZelbusUsb::GetVersion(std::uint8_t& major, std::uint8_t& minor) {
  std::vector<std::uint8_t> results;
  if (!transact(box_command::kGetVersion, {}, TimeOutUsbZelbus, true, &results) ||
      results.size() < 2)
    return false;
  major = results[0];
  minor = results[1];
  return true;
}

void TZelbusUsb::RestartInterface() {
  if (refusedWhileClosed()) return;
  // A restarting box forgets what it was asked.
  owed_.clear();
  // The frame asks for a reply, but no wait follows; a reply that nothing awaits or owes is only
  // logged by onReply.
  sendFrame(static_cast<std::uint8_t>(box_command::kRestartInterface | box_frame::kReplyWanted),
            {});
}

}  // namespace zelbus
