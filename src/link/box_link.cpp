// The link engine's parts that only the USB box has: its openings, its version, and the
// update of its own firmware.
#include <fmt/format.h>

#include <algorithm>

#include "bus/data_frame.h"
#include "firmware/file_nav.h"
#include "firmware/file_s2.h"
#include "link/zelbus_comm.h"
#include "platform/logger.h"
#include "platform/scrambling.h"
#include "platform/text_format.h"

namespace zelbus {

namespace {

constexpr std::int64_t kBoxModeSettleMs = 1000;    // the box back in mode 0 before mode 1
constexpr std::int64_t kBoxPollMs = 10;            // between the box's address queries
constexpr std::int64_t kBoxRestartSettleMs = 500;  // the box restarting its interface
constexpr std::size_t kBoxPieceSize = 42;
constexpr int kBoxTries = 5;
constexpr std::int64_t kBoxRestartMs = 500;

void debugText(const std::string& text) {
  Logger::debugOutput().log(0, 0, "{}", text);
}

}  // namespace

std::uint8_t TZelbusComm::BoxVersion() {
  std::uint8_t major = 0, minor = 0;
  if (!usb_.GetVersion(major, minor)) return 0;
  return static_cast<std::uint8_t>(major * 10 + minor);
}

// --- openings ---

void TZelbusComm::requireUsbMode(std::uint8_t mode, const std::string& error) {
  if (usb_.SetMode(mode)) return;
  CloseLink();
  throw ECommsError(error);
}

void TZelbusComm::openUsbSlave() {
  grafcets_.resetDisplayStep();
  dispChannels_.clear();
  addChannel(dispChannels_, address::kMaster, address::kMaster);
  grafcets_.startListing();
  listening_ = true;
  displayChannel_ = -1;  // the box is being asked
  std::uint8_t mode = 0;
  if (usb_.GetMode(mode) && mode != 0) {
    usb_.SetMode(0);
    dispatcher_.PumpFor(kBoxModeSettleMs);
  }
  usb_.SetMode(1);
  requireUsbMode(UsbMasterRequest ? 6 : 3, ErrUsbModeSlave);
  for (int i = 0; i < 10; ++i) {
    PumpOnce();
    dispatcher_.PumpFor(kBoxPollMs);
  }
  const std::int64_t deadline = clock_.monotonicMs() + linkSettings().RequestTimeout;
  while (clock_.monotonicMs() < deadline) {
    std::uint8_t address = 0;
    if (usb_.GetSlaveAddress(address) && address != 0) {
      displayChannel_ = address;
      debugText(fmt::format("GetSlaveAddress retourne {}", address));
    }
    dispatcher_.PumpFor(kBoxPollMs);
    PumpOnce();
    if (displayChannel_ != 0 && displayChannel_ != -1) break;
  }
  debugText(fmt::format("Sortie de boucle GetSlaveAddress avec {}", displayChannel_));
}

void TZelbusComm::openUsbMaster() {
  isUsbInBoot_ = false;
  usb_.RestartInterface();
  dispatcher_.PumpFor(kBoxRestartSettleMs);
  std::uint8_t mode = 0;
  if (!usb_.GetMode(mode)) {
    CloseLink();
    throw ECommsError(ErrUsb);
  }
  if (mode != box_mode::kBootLoader) {
    requireUsbMode(1, ErrUsbModeSlave);
    return;
  }
  // The box runs its boot loader: it is the one programmable slave, at address 0.
  displayChannel_ = 0;
  flashSlaves_.clear();
  Identity identity;
  if (!usb_.GetIdentity(identity))
    identity = {box_identity::kId, BoxVersion(), box_identity::kBufferSize};
  flashSlaves_["0"] = {address::kListCreation, identity};
  dispChannels_.clear();
  channels_.clear();
  channelValues_.clear();
  isUsbInBoot_ = true;
}

// --- the box's own firmware ---

bool TZelbusComm::UpdateBoxFirmware(const std::string& file) {
  report_ = {};
  // The report's duration, however the update ends. Its speed and wire time stay 0: the box's
  // flash goes over USB, not the bus.
  struct ReportEnd {
    UploadReport& report;
    Clock& clock;
    std::int64_t startMs;
    ~ReportEnd() { report.durationMs = clock.monotonicMs() - startMs; }
  } reportEnd{report_, clock_, clock_.monotonicMs()};
  uploadStep(ZT("lecture du fichier"));
  TFileS2 image;
  TFileNav container;
  try {
    std::vector<std::string> lines;
    container.LoadProgram(file, lines);
    image.ZoneStart = box_boot::kFlashFirst;
    image.ZoneEnd = box_boot::kFlashEnd;
    image.AllocateImage();
    image.LoadRecords(lines, box_boot::kFlashFirst, box_boot::kFlashEnd);
  } catch (const std::exception& e) {
    throw ECommsError(ErrOpenFile + e.what());
  }
  // Another instrument's program would leave the box without one that runs: refused before
  // anything is erased.
  const std::string boxId = std::to_string(box_identity::kId);
  if (container.Identifier != box_identity::kId &&
      std::find(container.Compatible.begin(), container.Compatible.end(), boxId) ==
          container.Compatible.end())
    throw ECommsError(formatText(ErrNotBoxFirmware, {file, std::int64_t{container.Identifier},
                                                     std::int64_t{box_identity::kId}}));
  // Whatever happens, the box's link watch and keep-alive come back.
  struct BoxLinkRestore {
    TZelbusUsb& usb;
    ~BoxLinkRestore() {
      usb.ForceBusActive = false;
      usb.KeepAliveEnabled = true;
    }
  } restore{usb_};
  usb_.ForceBusActive = true;
  uploadStep(ZT("effacement de la flash de l'interface"));
  usb_.SetMode(box_mode::kBootLoader, box_boot::kModeGuard);
  bool erased = false;
  for (int i = 0; i < kBoxTries && !erased; ++i) erased = usb_.EraseFlash();
  if (!erased) throw ECommsError(ErrEraseOKA);
  usb_.KeepAliveEnabled = false;
  uploadStep(ZT("écriture de la flash de l'interface"));
  WriteBoxFlash(image.Image);
  uploadStep(ZT("fin de l'écriture de la flash de l'interface"));
  const bool finished = usb_.FinishFlash();
  report_.succeeded = finished;
  if (finished) report_.failedStep.clear();
  usb_.ForceBusActive = false;
  usb_.RestartInterface();
  for (const std::int64_t end = clock_.monotonicMs() + kBoxRestartMs; clock_.monotonicMs() < end;)
    PumpOnce();
  return finished;
}

// The image from the start of the box's zone, in scrambled pieces; erased pieces are passed
// over, and the boot loader's own zone is never written.
void TZelbusComm::WriteBoxFlash(const std::vector<std::uint8_t>& image) {
  const std::size_t writable =
      std::min<std::size_t>(image.size(), box_boot::kWritableEnd - box_boot::kFlashFirst);
  for (std::size_t done = 0; done < writable;) {
    const std::size_t length = std::min(kBoxPieceSize, writable - done);
    std::vector<std::uint8_t> piece(image.begin() + static_cast<std::ptrdiff_t>(done),
                                    image.begin() + static_cast<std::ptrdiff_t>(done + length));
    if (piece.size() % 2) piece.push_back(0xFF);
    const auto address = static_cast<std::uint32_t>(box_boot::kFlashFirst + done);
    if (std::any_of(piece.begin(), piece.end(), [](std::uint8_t b) { return b != 0xFF; })) {
      const std::vector<std::uint8_t> scrambled =
          data_frame::ScrambleBytes(piece, scrambling::kBoxFlashSeed);
      bool written = false;
      for (int i = 0; i < kBoxTries && !written; ++i)
        written = usb_.WriteFlashBlock(address, scrambled);
      if (!written) throw ECommsError(ErrWriteOKA + fmt::format("{:06X}", address));
      report_.bytesSent += piece.size();
    }
    done += length;
    // Measured against what is written: the boot loader's zone is never.
    uploadProgress(static_cast<int>(writable), 0, 0, static_cast<int>(done));
  }
}

}  // namespace zelbus
