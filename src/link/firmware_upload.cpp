// The firmware upload of the link engine: the network asleep, the target in its boot loader,
// then its program written sector by sector or whole, and the network given time to wake up.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "bus/data_frame.h"
#include "firmware/file_s2.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/upload_payload.h"
#include "firmware/upload_plan.h"
#include "link/zelbus_comm.h"
#include "platform/logger.h"
#include "platform/text_format.h"

namespace zelbus {

namespace {

// Message codes that go through sendUploadMessage. The version reply is read later to choose
// between the sector upload and the whole-program upload.
constexpr std::uint8_t kVersionMessage = 0;  // VER
constexpr std::uint8_t kSpeedMessage = 6;    // MSP
// The network command that puts the instruments to sleep. Its argument is the wake-up time.
constexpr std::uint8_t kStandby = 25;
// An instrument with this id that stays at 9600 baud gets the slow-upload warning.
constexpr std::uint8_t kSlowInstrumentId = 50;
// Only an instrument with this id has its records split at kDisplayLoaderZone.
constexpr std::uint8_t kDisplayId = 1;
// A display's records from here up go before the others.
constexpr std::uint32_t kDisplayLoaderZone = 0xFB000;
// How long enterDownloadMode waits for the boot loader's reply before it raises.
constexpr std::int64_t kDownloadModeMs = 10'000;
// The version message is repeated for this long. Any exchange that fails in that time ends the
// upload with ErrLinkQuality.
constexpr std::int64_t kLinkTestMs = 2'000;
// The box carries at most this many data bytes in a frame it forwards.
constexpr int kUsbBlockSize = 242;
// A box whose version is below this gets OldBoxWarning before a sector upload.
constexpr std::uint8_t kFirstBoxVersionForSectors = 29;
// The box's upload status that adds DamagedBootLoader to a failed entry into download mode.
constexpr std::uint16_t kDamagedBootLoaderStatus = 255;

void trace(bool on, const std::string& text) {
  if (on) Logger::debugOutput().log(0, 0, "{}", text);
}

// Reads three bytes from `at`, least significant first. For example, bytes 0x00, 0x10, 0x02 give
// 0x021000. A reply too short for them gives 0, so a short sector reply reads as address 0 and a
// short version reply as no sectors.
std::uint32_t little24(const std::vector<std::uint8_t>& data, std::size_t at) {
  if (data.size() < at + 3) return 0;
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16;
}

}  // namespace

// Splits the 24-bit address into three bytes, low byte first. The result is read from the parser
// once SendFrame returns. The exchange passes only on a complete reply that carries the same code
// and a first data byte of 0.
bool TZelbusComm::sendUploadMessage(std::uint8_t code, std::uint32_t address, std::uint8_t id,
                                    std::span<const std::uint8_t> data) {
  SendFrame(code, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address >> 16), id, data);
  return frameParser_.Complete() && frameParser_.ReplyCode == code &&
         !frameParser_.ReplyData.empty() && frameParser_.ReplyData[0] == 0;
}

void TZelbusComm::uploadProgress(int max, int sectorIndex, int sectorCount, int position) {
  if (OnUploadProgress) OnUploadProgress(*this, max, sectorIndex, sectorCount, position);
}

// Checks for a cancel before each block. It marks the program as touched before sending, so a
// cancel after even a failed write leaves the boot loader in place. Frame overhead counts toward
// the wire time but not toward bytesSent.
void TZelbusComm::writeBlock(std::uint32_t address, std::span<const std::uint8_t> data,
                             std::uint8_t id) {
  uploadSafePoint();
  upload_.written = true;
  upload_.writeSymbols += data.size() + data_frame::kFrameOverhead;
  if (!sendUploadMessage(data_frame::kWrite, address, id, data))
    throw ECommsError(formatText(ErrECRFrame, {static_cast<std::int64_t>(address)}));
  report_.bytesSent += data.size();
}

void TZelbusComm::WriteSectorImage(const std::vector<std::uint8_t>& image, std::uint32_t first,
                                   std::uint32_t end, std::uint8_t id) {
  // A BlockSize of 0, or one above the box's limit, still gives blocks between 2 and 242 bytes.
  const std::size_t blockSize = static_cast<std::size_t>(std::clamp(BlockSize, 2, 242));
  for (const upload_plan::Block& block :
       upload_plan::SectorImageBlocks(image, first, end, blockSize)) {
    writeBlock(block.address, block.data, id);
    // Progress here is measured against the whole sector image, not against the bytes actually
    // written.
    uploadProgress(static_cast<int>(image.size()), CurrentSector, SectorCount,
                   static_cast<int>(block.progress));
  }
}

// True only when a box is open and the target has both the display channel's address and the box's
// id.
bool TZelbusComm::targetIsBox(const FlashSlave& target) const {
  return box() && target.address == displayChannel_ && target.identity.id == box_identity::kId;
}

// The target into its boot loader: on the serial port the PC asks it (the busy command and its
// address) and follows the busy sequence; through the box, mode 4 has asked it already.
void TZelbusComm::enterDownloadMode(std::uint8_t address) {
  // An empty echo skips the echo wait. The expected code is the target's address, which the busy
  // sequence must repeat twice.
  frameParser_.Start({});
  frameParser_.ExpectedReplyCode = address;
  if (box()) {
    frameParser_.EnterReplyWait();
  } else {
    // The parser enters its busy wait before the request goes out, so words that arrive right
    // after it are read in that state.
    frameParser_.EnterBusyWait();
    SendRequest(RequestStream::busWords(command::kBusy, {address}));
  }
  const std::int64_t deadline = clock_.monotonicMs() + kDownloadModeMs;
  while (!frameParser_.Complete() && clock_.monotonicMs() < deadline) PumpOnce();
  // Success is a reply with code 0 and a first data byte of 0. A timeout, or any other reply,
  // raises.
  if (frameParser_.Complete() && frameParser_.ReplyCode == 0 && !frameParser_.ReplyData.empty() &&
      frameParser_.ReplyData[0] == 0)
    return;
  std::string addition;
  // The status can be asked only through the box. Only status 255 changes the text.
  if (std::uint16_t status = 0;
      box() && box()->GetUploadStatus(status) && status == kDamagedBootLoaderStatus)
    addition = DamagedBootLoader;
  throw ECommsError(ErrUPLOADFrame + addition);
}

bool TZelbusComm::UploadFirmware(const FlashSlave& target, const TOZMFlashFile& file,
                                 std::uint32_t speed, bool totalUpdate, bool othersSleepable,
                                 int wakeUpTime, const std::function<bool()>& cancelled) {
  // When the target is the box and a box firmware file is set, the bus upload is skipped entirely.
  // Otherwise the box target goes through the bus path, without entering download mode.
  if (targetIsBox(target) && !BoxFirmwareFile.empty()) return UpdateBoxFirmware(BoxFirmwareFile);
  report_ = {};
  const std::int64_t startMs = clock_.monotonicMs();
  uploadStep(ZT("vérification du fichier et des réglages"));
  checkUpload(target, file, speed, wakeUpTime);
  stopped_ = true;
  // Nothing is asleep, in the boot loader or written yet, so a cancel at this point gets the
  // before-bus text.
  upload_ = {cancelled, false, false, false, target.identity.id};
  bool result = false;
  try {
    result = runUpload(target, file, speed, totalUpdate, othersSleepable, wakeUpTime);
  } catch (const EUploadCancelled&) {
    report_.cancelled = true;
    // The cancel text is built before endUpload, because it reads the upload state that endUpload
    // clears.
    const std::string text = leaveCancelledUpload();
    endUpload(startMs, wakeUpTime);
    throw EUploadCancelled(text);
  } catch (...) {
    // A failed upload still gets the baud rate back, the keep-alive back and the wake-up wait
    // before the error goes on.
    endUpload(startMs, wakeUpTime);
    throw;
  }
  report_.succeeded = result;
  if (result) report_.failedStep.clear();
  endUpload(startMs, wakeUpTime);
  return result;
}

// Refuses an upload while playing, a speed outside kUploadSpeeds, and a given wake-up time outside
// its limits. With no wake-up time, only the speed and the playing state are checked.
void TZelbusComm::CheckUploadSettings(std::uint32_t speed, std::optional<int> wakeUpTime) const {
  if (Playing()) throw ECommsError(ErrUploadOnPlayer);
  if (std::find(std::begin(kUploadSpeeds), std::end(kUploadSpeeds), speed) ==
      std::end(kUploadSpeeds))
    throw ECommsError(formatText(ErrUploadSpeed, {std::int64_t{speed}}));
  if (wakeUpTime && (*wakeUpTime < kMinWakeUpTime || *wakeUpTime > kMaxWakeUpTime))
    throw ECommsError(formatText(ErrWakeUpTime, {std::int64_t{*wakeUpTime}}));
}

// The file must carry the target's id, or list that id as text among its compatible ids.
void TZelbusComm::checkUpload(const FlashSlave& target, const TOZMFlashFile& file,
                              std::uint32_t speed, int wakeUpTime) {
  CheckUploadSettings(speed, wakeUpTime);
  const std::string idText = std::to_string(target.identity.id);
  if (target.identity.id != file.Identifier &&
      std::find(file.Compatible.begin(), file.Compatible.end(), idText) == file.Compatible.end())
    throw ECommsError(ErrIncompatibleFile);
}

void TZelbusComm::uploadSafePoint() {
  // Called between steps and before each block. The exception unwinds to UploadFirmware.
  if (upload_.cancelled && upload_.cancelled()) throw EUploadCancelled(UploadCancelledMsg);
}

// For example, a cancel that comes asleep and in the boot loader, with nothing written and a
// restart accepted, gives UploadCancelledMsg, then CancelledRestartedMsg, then CancelledWokenMsg.
std::string TZelbusComm::leaveCancelledUpload() {
  if (!upload_.asleep) return CancelledBeforeBusMsg;
  std::string text = UploadCancelledMsg;
  if (upload_.inBootLoader) {
    // A program not yet touched runs again; one half written would not, so its boot loader
    // stays to take the next upload.
    if (!upload_.written && sendUploadMessage(data_frame::kRestart, 0, upload_.id))
      text += CancelledRestartedMsg;
    else
      text += CancelledInBootLoaderMsg;
  }
  return text + CancelledWokenMsg;
}

bool TZelbusComm::runUpload(const FlashSlave& target, const TOZMFlashFile& file,
                            std::uint32_t speed, bool totalUpdateRequest, bool othersSleepable,
                            int wakeUpTime) {
  uploadStep(ZT("accès au bus"));
  // Returns false without touching the bus, so endUpload runs no wake-up wait.
  if (!linkUp_ || paused_) return false;
  const Identity& identity = target.identity;
  const auto address = static_cast<std::uint8_t>(target.address);
  const std::uint8_t id = identity.id;

  // The minimum version is compared as text: "2.10" is below "2.9".
  const std::string version = fmt::format("{}.{}", identity.version / 10, identity.version % 10);
  // For example, version 35 formats as "3.5", and a MinVersion of "3.6" forces a total update.
  // Versions 9 and below never force one.
  const bool totalUpdate =
      (!file.MinVersion.empty() && identity.version > 9 && file.MinVersion > version) ||
      totalUpdateRequest;
  // The confirm handler can cancel, and the report records it. This happens before the network is
  // put to sleep.
  if (totalUpdate && OnUploadConfirm) {
    uploadStep(ZT("confirmation de la mise à jour totale"));
    bool cancel = false;
    OnUploadConfirm(*this, cancel);
    report_.cancelled = cancel;
    if (cancel) return false;
  }
  uploadStep(ZT("mise en veille du réseau"));
  uploadProgress(100, 0, 0, 0);
  uploadSafePoint();

  // The network asleep; through the box, the box talking to the target alone.
  const auto wake = static_cast<std::uint8_t>(wakeUpTime);
  // Set before the standby goes out, so a failed standby still gets the wake-up wait.
  upload_.asleep = true;
  report_.busTouched = true;
  if (TZelbusUsb* usb = box()) {
    if (!PlainEngine) usb->SetChannelState(1, 1);
    // Point-to-point mode carries the target's address, so the box talks to that instrument alone.
    if (!usb->BoxNetworkCommand(kStandby, wake) || !usb->SetMode(box_mode::kPointToPoint, address))
      throw ECommsError(ErrSTANBYFrame);
    if (!PlainEngine) {
      usb->SetChannelState(1, 1);
      const std::array<std::uint8_t, 2> pair = {1, 1};
      usb->ForwardPairs(pair);
    }
    // endUpload turns the keep-alive back on, whatever the outcome.
    usb->KeepAliveEnabled = false;
  } else if (!SendNetworkCommand(address, kStandby, wake)) {
    throw ECommsError(ErrSTANBYFrame);
  }
  // The box as target never gets the busy sequence and is never marked as in its boot loader, so a
  // cancel sends it no restart.
  if (!targetIsBox(target)) {
    uploadStep(ZT("passage en mode téléchargement"));
    enterDownloadMode(address);
    upload_.inBootLoader = true;
  }
  uploadSafePoint();

  // A faster link when the network allows it; the speed is one the instrument takes.
  BlockSize = 48;
  std::uint32_t linkSpeed = 9600;
  if (LineLoopTest() && (othersSleepable || SingleInstrumentOnBus())) {
    // Through the box, the instrument's buffer size is capped at 242 bytes per frame.
    BlockSize = box() ? std::min<int>(identity.bufferSize, kUsbBlockSize) : identity.bufferSize;
    // For example, 115200 baud gives a factor of 12. The message goes out at the old speed, and
    // the port switches only after the instrument accepts.
    const auto factor = static_cast<std::uint8_t>(speed / 9600);
    uploadStep(formatText(ZT("passage à %d bauds"), {std::int64_t{speed}}));
    if (!sendUploadMessage(kSpeedMessage, 0, id, std::span(&factor, 1)))
      throw ECommsError(ErrMSPFrame);
    SetBaudRate(speed);
    linkSpeed = speed;
  }
  report_.speed = linkSpeed;

  trace(TraceUpload, "------------- Message VER --------------");
  uploadStep(ZT("test de qualité de liaison"));
  std::vector<std::uint8_t> versionReply;
  const std::int64_t testEnd = clock_.monotonicMs() + kLinkTestMs;
  // Runs at least once and repeats until the two seconds are up. Only the last reply is kept.
  do {
    uploadSafePoint();
    if (!sendUploadMessage(kVersionMessage, 0, id)) throw ECommsError(ErrLinkQuality);
    versionReply = frameParser_.ReplyData;
  } while (clock_.monotonicMs() < testEnd);
  if (linkSpeed == 9600 && id == kSlowInstrumentId && OnUploadInfo)
    OnUploadInfo(*this, SlowUploadWarning);

  // A reply with 'i' at byte 3 selects the sector upload. Bytes 4 to 6 then give the sector count.
  if (versionReply.size() > 3 && versionReply[3] == 'i') {
    // Sector by sector, rewriting only the sectors whose checksum differs from the file's.
    if (Identity own; box() && box()->GetIdentity(own) && own.id == box_identity::kId &&
                      own.version < kFirstBoxVersionForSectors && OnUploadInfo)
      OnUploadInfo(*this, OldBoxWarning);
    SectorCount = static_cast<int>(little24(versionReply, 4));
    report_.sectorCount = SectorCount;
    for (CurrentSector = 0; CurrentSector < SectorCount; ++CurrentSector) {
      const std::vector<FormatArg> sector = {std::int64_t{CurrentSector + 1},
                                             std::int64_t{SectorCount}};
      uploadStep(formatText(ZT("contrôle du secteur %d/%d"), sector));
      uploadSafePoint();
      uploadProgress(0, CurrentSector, SectorCount, 0);
      trace(TraceUpload, "------------- Message UPS --------------");
      trace(TraceUpload,
            formatText("Emission UPS vers Id %d avec NumSector = %d", {id, CurrentSector}));
      if (!sendUploadMessage(data_frame::kUploadSector, static_cast<std::uint32_t>(CurrentSector),
                             id))
        throw ECommsError(ErrUPSFrame);
      const std::vector<std::uint8_t> reply = frameParser_.ReplyData;
      // The reply holds the first address at bytes 1 to 3 and the last at bytes 4 to 6. Byte 7
      // gives the checksum kind, and bytes 8 to 11 the 32-bit sum, low byte first. Missing bytes
      // read as 0.
      const std::uint32_t first = little24(reply, 1);
      const std::uint32_t last = little24(reply, 4);
      const int kind = reply.size() > 7 ? reply[7] : 0;
      const std::uint32_t instrumentSum =
          reply.size() > 11 ? little24(reply, 8) | static_cast<std::uint32_t>(reply[11]) << 24 : 0;
      // An image of this sector only, built from the file's lines, to compare with the
      // instrument's sum.
      TFileS2 image;
      image.ZoneStart = first;
      image.ZoneEnd = last;
      image.AllocateImage();
      image.LoadRecords(file.ProgramLines, first, last);
      const std::uint32_t fileSum = image.ImageChecksum(kind, first, last);
      Logger::debugOutput().log(0, 0, "CheckSum : {:x}    CheckSumFile : {:x}", instrumentSum,
                                fileSum);
      if (fileSum == instrumentSum) {
        ++report_.sectorsLeftAlone;
        continue;
      }
      uploadStep(formatText(ZT("écriture du secteur %d/%d"), sector));
      // The last address is inclusive, so the end passed is one past it.
      WriteSectorImage(image.Image, first, last + 1, id);
      ++report_.sectorsRewritten;
    }
    uploadProgress(100, SectorCount - 1, SectorCount, 100);
  } else {
    // The whole program, runs of erased bytes passed over.
    trace(TraceUpload, "------------- Message UPx --------------");
    // The reply gives the program zone's first and last addresses, which bound the runs.
    const std::uint8_t code = totalUpdate ? data_frame::kUploadTotal : data_frame::kUploadPartial;
    uploadStep(totalUpdate ? ZT("effacement de la zone du programme")
                           : ZT("ouverture de la zone du programme"));
    if (!sendUploadMessage(code, 0, id)) throw ECommsError(totalUpdate ? ErrUPTFrame : ErrUPPFrame);
    const std::uint32_t zoneFirst = little24(frameParser_.ReplyData, 1);
    const std::uint32_t zoneLast = little24(frameParser_.ReplyData, 4);
    std::vector<std::string> lines = file.ProgramLines;
    upload_plan::SortProgramLines(lines, file.Format);
    trace(TraceUpload, "------------- UpLoad Block --------------");
    trace(TraceUpload, "ProgType (0:S2, 1:HEX) = " + std::to_string(file.Format));
    std::vector<std::vector<std::string>> groups;
    // For example, a record at 0xFB100 goes into the first group and one at 0x1000 into the
    // second. Records that decode to nothing are dropped.
    if (id == kDisplayId) {
      // A display's loader zone goes first.
      std::vector<std::string> high, low;
      for (const std::string& line : lines) {
        const UploadPayload payload =
            file.Format != 0 ? DecodeHexRecord(line) : DecodeS2Record(line);
        if (payload.empty()) continue;
        (PayloadAddress(payload) >= kDisplayLoaderZone ? high : low).push_back(line);
      }
      groups = {high, low};
    } else {
      groups = {lines};
    }
    // The whole plan first: the progress is measured against the count it ends at, which the
    // zone's span from its first address far exceeds for a program that starts higher.
    std::uint32_t progress = 0;
    // Never below 1, so the run planning always moves forward.
    const std::size_t blockSize = static_cast<std::size_t>(std::max(BlockSize, 1));
    std::vector<upload_plan::Block> blocks;
    for (const auto& group : groups)
      std::ranges::move(
          upload_plan::UploadRuns(group, file.Format, zoneFirst, zoneLast, blockSize, progress),
          std::back_inserter(blocks));
    const int max = static_cast<int>(progress);
    uploadStep(ZT("écriture du programme"));
    for (const upload_plan::Block& block : blocks) {
      // Progress is reported before each block, so the last block's progress appears before it is
      // written.
      uploadProgress(max, 0, 0, static_cast<int>(block.progress));
      writeBlock(block.address, block.data, id);
    }
    uploadProgress(max, 0, 0, max);
  }

  uploadStep(ZT("redémarrage de l'instrument"));
  // Only an accepted restart makes the upload succeed.
  if (!sendUploadMessage(data_frame::kRestart, 0, id)) throw ECommsError(ErrRSTFrame);
  trace(TraceUpload, "------------- fin --------------");
  return true;
}

void TZelbusComm::endUpload(std::int64_t startMs, int wakeUpTime) {
  SectorCount = 0;
  CurrentSector = 0;
  // Wire time is derived from the counted symbols at the speed reached, which stays 0 when the bus
  // was never touched.
  report_.wireMs = WireTimeMs(upload_.writeSymbols, report_.speed);
  try {
    // Done even after a failure. A port whose speed cannot be set leaves backTo9600 false.
    SetBaudRate(9600);
    report_.backTo9600 = true;
  } catch (const std::exception&) {
    // A port that is gone has no speed to return to.
  }
  if (box()) box()->KeepAliveEnabled = true;
  if (upload_.asleep) {
    const std::int64_t elapsed = (clock_.monotonicMs() - startMs) / 1000;
    // For example, with a wake-up time of 60 s, an upload of 10 s waits 60 - 10 + 28 = 78 s. One
    // of 30 s waits 63 s.
    const int wait = static_cast<int>(elapsed < 26 ? wakeUpTime - elapsed + 28 : wakeUpTime + 3);
    const std::int64_t waitStart = clock_.monotonicMs();
    // Pumps the link until the wait has passed, reporting progress in whole seconds.
    for (std::int64_t waited = 0; waited < wait * 1000; waited = clock_.monotonicMs() - waitStart) {
      // Announced first, so that the first progress of the wait is taken for the wait's.
      if (OnWakeWait) OnWakeWait(*this);
      uploadProgress(wait, 0, 0, static_cast<int>(waited / 1000));
      PumpOnce();
    }
    uploadProgress(wait, 0, 0, wait);
  }
  // Cleared here, so a later cancel check or restart sees no upload in progress.
  upload_ = {};
  stopped_ = false;
  report_.durationMs = clock_.monotonicMs() - startMs;
}

}  // namespace zelbus
