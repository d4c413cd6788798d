#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bus/request_stream.h"
#include "link/box_transport.h"
#include "link/bus_recorder.h"
#include "link/frame_reply_parser.h"
#include "link/link_endpoint.h"
#include "link/link_settings.h"
#include "link/link_types.h"
#include "link/my_comm32.h"
#include "link/network_grafcets.h"
#include "link/player_transport.h"
#include "link/serial_transport.h"
#include "link/sub_channel_traffic.h"
#include "link/transport.h"
#include "link/transport_player.h"
#include "link/upload_report.h"
#include "platform/texts.h"
#include "platform/thread_timer.h"
#include "usb/ftdi_object.h"
#include "usb/zelbus_usb.h"

namespace zelbus {

class TZelbusSocket;
class TOZMFlashFile;

// A sub-channel read or write that got no answer, when RaiseSubErrors is set.
class SubException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An upload stopped at a safe point on its caller's request, once its clean-up has run: the link
// back at 9600 baud and the network given its wake-up time.
class EUploadCancelled : public ECommsError {
 public:
  using ECommsError::ECommsError;
};

// The link engine: the component through which everything talks to the bus. It owns the
// transport, opens the link and obtains a bus address, keeps the picture of the network,
// routes every received bus word to the parties interested, and watches the link.
//
// Everything runs on the main thread; waits are loops of PumpOnce against a deadline on the
// injected clock, so received data and timer ticks keep flowing during a request.
class TZelbusComm {
 public:
  TZelbusComm(Clock& clock, Dispatcher& dispatcher, PortOpener& ports);
  virtual ~TZelbusComm();

  TZelbusComm(const TZelbusComm&) = delete;
  TZelbusComm& operator=(const TZelbusComm&) = delete;

  // --- published properties ---
  const ChannelList& Channels() const { return channels_; }
  const ChannelList& DispChannels() const { return dispChannels_; }
  const ChannelList& ChannelValues() const { return channelValues_; }
  int DisplayChannel() const { return displayChannel_; }
  TZelbusState State() const { return state_; }
  TZelbusMode ZelbusMode() const { return mode_; }
  bool Paused() const { return paused_; }
  void setPaused(bool paused);
  bool Open() const { return linkUp_; }
  void setOpen(bool open);
  bool IsUSB() const { return isUsb_; }
  // A played snapshot answers instead of a bus.
  bool Playing() const { return played_.player() != nullptr; }
  bool IsUSBInBoot() const { return isUsbInBoot_; }
  std::string CommPort() const { return isUsb_ ? boxLink_.device() : comm_.CommPort; }
  virtual void SetCommPort(const std::string& name);
  const IdCache& idCache() const { return idCache_; }
  bool Listening() const { return listening_; }
  bool Stopped() const { return stopped_; }
  bool FListingInstalledChannels() const { return grafcets_.FListingInstalledChannels; }
  int FEnumNet() const { return grafcets_.FEnumNet; }

  bool KeepTransport = false;
  // The user asked for the PC as bus master through the USB box (mode 6 at opening).
  bool UsbMasterRequest = false;
  bool StaleExpiry = true;
  bool RaiseSubErrors = false;
  // Logs the firmware frames sent and their time-outs on the debugger output.
  bool TraceUpload = false;

  std::function<void(TZelbusComm& sender, TZelbusState state)> OnChangeState;
  std::function<void(TZelbusComm& sender)> OnEndCreateList;
  std::function<void(TZelbusComm& sender)> OnWarmCreateList;
  std::function<void(TZelbusComm& sender)> OnLinkFailure;
  std::function<void(TZelbusComm& sender, std::uint16_t data)> OnLogData;
  std::function<void(TZelbusComm& sender, std::uint16_t data)> OnSpy;
  std::function<void(const std::uint8_t* buffer, std::size_t length)> OnBufSpy;
  std::function<void(TZelbusComm& sender, const std::string& taskName)> OnEnum;
  std::function<void(TZelbusComm& sender, std::uint16_t channel, std::uint16_t data)> OnError;

  std::string ErrNotCompatible =
      ZT("Le port de communication choisi n'est pas compatible avec le protocole Zelbus");
  std::string ErrNotOpened = ZT("Obtention d'adresse afficheur impossible");
  std::string ErrDriverVer = ZT("La version de driver doit être supérieure ou égale à %s");
  std::string FlashDisplayMsg = ZT("Enumération des afficheurs programmables %2.2d%%");
  std::string FlashSlaveMsg = ZT("Enumération des capteurs programmables %2.2d%%");
  std::string ErrEnum = ZT("Erreur dans l'énumération des ports");
  std::string ErrECRFrame = ZT("Echec de la trame ECR à l'adresse %4.4xh!");
  std::string ErrSTANBYFrame = ZT("Echec à la mise en veille du réseau !");
  std::string ErrUPLOADFrame = ZT("Echec au passage en mode téléchargement !");
  std::string ErrMSPFrame = ZT("Echec de la trame MSP !");
  std::string ErrLinkQuality = ZT("Echec du test de qualité de liaison !");
  std::string ErrUPTFrame = ZT("Echec de la trame UPT !");
  std::string ErrUPPFrame = ZT("Echec de la trame UPP !");
  std::string ErrRSTFrame = ZT("Echec de la trame RST !");
  std::string ErrOpenFile = ZT("Erreur à la lecture du fichier : ");
  std::string ErrEraseOKA = ZT("Impossible d'effacer la flash de l'OKA");
  std::string ErrWriteOKA = ZT("Echec d'écriture à l'adresse : ");
  std::string ErrUsbModeSlave = ZT("Impossible de basculer l'Interface USB en mode esclave");
  std::string ErrUsb = ZT("Impossible de communiquer avec l'interface Zelbus USB");
  // A port that takes no more requests (unplugged, or its queue stuck).
  std::string ErrPortGone = ZT("Le port de communication ne répond plus");
  std::string ErrUsbMaster = ZT("Impossible de basculer l'Interface USB en maitre");

  // The serial transport's texts, empty while the USB box is selected.
  std::string ErrLinkAlreadyOpened() const;
  std::string ErrOpeningPort() const;
  std::string ErrInvalidHandle() const;
  std::string ErrCreatingReadThread() const;

  // --- operations ---
  virtual bool OpenLink();
  virtual bool OpenMaster();
  virtual void CloseLink();
  virtual void CreateList();
  void SendRequest(const RequestStream& stream);
  int TransportQuery(int code);
  void PumpOnce();
  bool LinkAlive();
  void AttachPlayer(TransportPlayer* player);
  // The recorder follows every received word and learns the PC's address.
  void AttachRecorder(BusRecorder* recorder) { recorder_ = recorder; }
  BusRecorder* recorder() const { return recorder_; }
  virtual void DataReceived(const std::uint8_t* buffer, std::size_t length);
  virtual void SetBaudRate(std::uint32_t baud);
  bool LineLoopTest();
  std::string DriverVersion() const;
  // The ports that can carry the bus, for the port selector: the serial ports, then the USB
  // boxes that the D2XX library lists.
  std::vector<std::string> Ports();
  // The D2XX library of the USB transport.
  std::string D2xxLibrary = defaultD2xxLibrary();

  // The USB box's firmware version as major × 10 + minor (0 when it does not answer), and its
  // low-battery state (false on the serial transport).
  std::uint8_t BoxVersion();
  bool BoxLowBattery() const { return isUsb_ && usb_.lowBattery(); }
  TZelbusUsb& usbTransport() { return usb_; }

  // Reply values of the transport: 0, 0xFFFF and three zeros on failure.
  std::uint8_t ReadAssignedAddress();
  std::uint16_t ReadSubChannelValue();
  Identity ReadIdentity();

  // The 500 ms tick: link failure and stale listeners.
  void LinkWatch();

  // --- identities and instruments ---
  // 0 with the identity when it is known (cached, or asked on the bus), 1 otherwise.
  virtual int GetZelbusID(int channel, Identity& identity);
  // The next GetZelbusID of this address or channel asks the bus again: an instrument restarted
  // on a new program reports another version.
  void ForgetIdentity(int channel);
  // Asks the identity of every display, every channel and address 0 into FlashSlaves.
  virtual void BuildFlashSlaves();
  // Sorted by the decimal text of the address or channel.
  const std::map<std::string, FlashSlave>& FlashSlaves() const { return flashSlaves_; }
  // The lead channel of the instrument that owns a channel.
  static int InstrumentChannel(int channel);
  // The lead channels of the given channel numbers, as decimal texts, sorted and unique.
  static std::set<std::string> InstrumentList(const std::vector<std::string>& channels);
  // Exactly one programmable instrument on the bus.
  bool SingleInstrumentOnBus() const;

  // --- addressed data frames ---
  // Sends a frame with the tries and time-out of its code; the reply parser then tells whether
  // a reply came, its code and its data.
  void SendFrame(std::uint8_t code, std::uint8_t al, std::uint8_t am, std::uint8_t ah,
                 std::uint8_t id, std::span<const std::uint8_t> data);
  FrameReplyParser& frameParser() { return frameParser_; }

  // --- firmware upload ---
  // Reprograms the instrument `target` (its address or channel, and identity) from a container
  // read with LoadProgram, at up to `speed` baud; true when it accepted the final RST. What can
  // be checked before the bus is touched is (the container's fit, the speed, the wake-up time,
  // a played network), and raises at once. Raises the failure texts; once the network has been
  // put to sleep it always gets its wake-up time before the procedure returns. `cancelled` is
  // asked between frames: once it holds, the upload stops, cleans up and raises
  // EUploadCancelled.
  bool UploadFirmware(const FlashSlave& target, const TOZMFlashFile& file, std::uint32_t speed,
                      bool totalUpdate, bool othersSleepable, int wakeUpTime,
                      const std::function<bool()>& cancelled = {});
  // What the last upload did, whatever its end: refused before the bus, declined, failed,
  // stopped or finished; also after an update of the USB box's own firmware.
  const UploadReport& LastUploadReport() const { return report_; }
  // The upload speeds an instrument can take, in baud.
  static constexpr std::uint32_t kUploadSpeeds[] = {9600, 19200, 38400, 57600, 115200};
  static constexpr int kMinWakeUpTime = 3;
  static constexpr int kMaxWakeUpTime = 255;
  // Raises what an upload on this engine refuses whatever the target: a played network, a speed
  // no instrument takes, a wake-up time out of range. For a caller that checks before opening.
  void CheckUploadSettings(std::uint32_t speed, std::optional<int> wakeUpTime) const;
  // Reprograms the USB interface box itself from its firmware container; the box's answer to
  // the end of the writing. A container made for another instrument raises ErrNotBoxFirmware
  // before the box is touched. Raises ErrOpenFile, ErrEraseOKA or ErrWriteOKA.
  bool UpdateBoxFirmware(const std::string& file);
  // The container of the box's own firmware, for an upload aimed at the box.
  std::string BoxFirmwareFile;
  // False for the master engine, whose uploads leave the box's channel states alone.
  bool PlainEngine = true;
  // Data bytes per ECR frame.
  int BlockSize = 48;
  int SectorCount = 0;
  int CurrentSector = 0;
  std::function<void(TZelbusComm& sender, bool& cancel)> OnUploadConfirm;
  std::function<void(TZelbusComm& sender, int max, int sectorIndex, int sectorCount, int position)>
      OnUploadProgress;
  std::function<void(TZelbusComm& sender)> OnWakeWait;
  // A warning the upload shows and goes on.
  std::function<void(TZelbusComm& sender, const std::string& text)> OnUploadInfo;
  std::string ErrIncompatibleFile = ZT("Fichier incompatible !");
  std::string ErrUPSFrame = ZT("Echec de la trame UPS !");
  std::string SlowUploadWarning =
      ZT("ATTENTION, la mise à jour à 9600 bauds va durée approximativement 50 minutes !");
  std::string OldBoxWarning =
      ZT("Ce téléchargement nécessite une Interface USB V2.9 (ou ultérieure).");
  std::string DamagedBootLoader =
      std::string("\r\n\r\n") + ZT("Le logiciel bootloader du produit est défectueux.");
  std::string ErrUploadSpeed =
      ZT("Vitesse de téléchargement %d bauds non prise en charge (9600, 19200, 38400, 57600 ou "
         "115200)");
  std::string ErrWakeUpTime = ZT("Temps de réveil de %d s hors limites (de 3 à 255 s)");
  std::string ErrUploadOnPlayer = ZT("Mise à jour impossible sur un snapshot rejoué");
  std::string ErrNotBoxFirmware = ZT(
      "Le fichier %s n'est pas un micrologiciel de l'interface USB (identifiant %d au lieu de %d)");
  std::string UploadCancelledMsg = ZT("Mise à jour interrompue ; liaison revenue à 9600 bauds");
  std::string CancelledBeforeBusMsg = ZT("Mise à jour interrompue avant d'avoir touché le bus");
  std::string CancelledRestartedMsg = ZT(", instrument redémarré sur son programme d'avant");
  std::string CancelledInBootLoaderMsg =
      ZT(", instrument resté dans son chargeur de démarrage : relancez la mise à jour");
  std::string CancelledWokenMsg = ZT(", réseau réveillé");

  // --- sub-channels ---
  virtual bool GetSch(TZelbusSocket* endpoint, int index);
  virtual bool SetSch(TZelbusSocket* endpoint, int index, std::uint16_t value);
  virtual bool SendNetworkCommand(std::uint8_t p1, std::uint8_t p2, std::uint8_t p3);
  // The texts of the SubException raised when a read or a write gets no answer.
  static const char* readNoAnswer();
  static const char* writeNoAnswer();

  // Endpoints register and unregister themselves, and say when their channel changed.
  void registerEndpoint(LinkEndpoint* endpoint);
  void unregisterEndpoint(LinkEndpoint* endpoint);
  void endpointChannelChanged(LinkEndpoint* endpoint);
  // Every registered endpoint, keyed by its channel in decimal, in registration order.
  const std::vector<std::pair<std::string, LinkEndpoint*>>& Sockets() const { return sockets_; }
  // The same without the internal companions: what the application looks endpoints up in.
  std::vector<LinkEndpoint*> SocketIndex() const;
  // The talker registered for a channel, if any.
  LinkEndpoint* talkerFor(int channel) const;
  // A master engine (the PC drives the bus) reads sub-channels itself and has no talkers.
  virtual bool isFlashEngine() const { return false; }
  // Asks the identities of the listeners of up to five channels, taking Channels round robin.
  virtual void PollListenerIDs();
  // Asks a channel's identity once for every listener of it that counts identities, and tells
  // each of them; nothing when none counts.
  void pollChannelIdentity(int channel);

  Clock& clock() { return clock_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  TMyComm32& serialPort() { return comm_; }
  TThreadTimer& tickTimer() { return tickTimer_; }

 protected:
  void SetState(TZelbusState state);
  // Tells the recorder the PC's bus address (1 when the PC opens as the bus master).
  void tellRecorderAddress(int address) {
    if (recorder_) recorder_->setOwnAddress(address);
  }
  // Runs PumpOnce until the condition holds or RequestTimeout passes; returns whether it held.
  template <typename Condition>
  bool waitUntil(Condition condition);
  virtual void resetRoundRobins();
  void stampListeners();
  // A sub-channel read or write of `channel` seen on the bus, after its endpoints had it.
  virtual void subChannelSeen(int channel, int index, bool write) {
    (void)channel, (void)index, (void)write;
  }
  void resetSubChannelTraffic() { traffic_ = {}; }
  // Empties both directions of the transport.
  void purgeTransport();
  bool openTransport();
  bool usable() const { return linkUp_ && !paused_; }
  // The transport chosen by the port name or the attached player.
  Transport& transport() const { return *transport_; }
  // The USB box while it is the transport, for what only it does; nullptr otherwise.
  TZelbusUsb* box() const { return transport_->box(); }
  void checkDriverVersion();
  // Bus mode, DTR on, RTS off; a port that refuses any of them is closed and refused.
  void enterBusMode();
  // The code of a sub-channel request that can go on the bus; otherwise nothing, or the
  // SubException `noAnswer` when RaiseSubErrors is set. A bad index raises its own text.
  std::optional<std::uint8_t> subChannelCode(TZelbusSocket* endpoint, int index,
                                             const char* noAnswer);

  bool linkUp_ = false;
  bool listening_ = false;
  bool stopped_ = false;
  bool paused_ = false;
  bool linkWatchArmed_ = true;
  bool isUsb_ = false;
  bool isUsbInBoot_ = false;
  bool destroying_ = false;
  int displayChannel_ = 0;
  TZelbusState state_ = TZelbusState::tsClosed;
  TZelbusMode mode_ = TZelbusMode::ttSlave;
  // The picture of the network.
  ChannelList channels_;
  ChannelList dispChannels_;
  ChannelList channelValues_;
  IdCache idCache_{};
  NetworkGrafcets grafcets_{dispChannels_, channels_, channelValues_, idCache_};
  std::map<std::string, FlashSlave> flashSlaves_;
  std::size_t pollPosition_ = 0;  // round robin of the listeners' identity polls
  FrameReplyParser frameParser_;

 private:
  // Where an upload has got to, for its clean-up.
  struct UploadState {
    std::function<bool()> cancelled;
    bool asleep = false;        // the standby went out: the network needs its wake-up time
    bool inBootLoader = false;  // the target entered its download mode
    bool written = false;       // a write went out: the target's program is no longer whole
    std::uint8_t id = 0;
    std::uint64_t writeSymbols = 0;  // the bus words of the write frames sent
  };

  // The step the upload enters: the report names it if the upload ends there.
  void uploadStep(std::string step) { report_.failedStep = std::move(step); }
  // Raises what the upload refuses before it touches the bus.
  void checkUpload(const FlashSlave& target, const TOZMFlashFile& file, std::uint32_t speed,
                   int wakeUpTime);
  // The steps of an upload between the standby and the RST; false when it cannot start.
  bool runUpload(const FlashSlave& target, const TOZMFlashFile& file, std::uint32_t speed,
                 bool totalUpdate, bool othersSleepable, int wakeUpTime);
  // A safe point: raises EUploadCancelled once the caller asks to stop.
  void uploadSafePoint();
  // After a cancel: a target whose program is still whole leaves its download mode; the text
  // that says how the upload was left.
  std::string leaveCancelledUpload();
  // Returns the link to 9600 baud and, when it was put to sleep, gives the network its wake-up
  // time.
  void endUpload(std::int64_t startMs, int wakeUpTime);
  // An upload message: its reply is complete, of its code, with status 0.
  bool sendUploadMessage(std::uint8_t code, std::uint32_t address, std::uint8_t id,
                         std::span<const std::uint8_t> data = {});
  void uploadProgress(int max, int sectorIndex, int sectorCount, int position);
  void writeBlock(std::uint32_t address, std::span<const std::uint8_t> data, std::uint8_t id);
  void WriteBoxFlash(const std::vector<std::uint8_t>& image);
  void enterDownloadMode(std::uint8_t address);
  // The upload aims at the USB box itself.
  bool targetIsBox(const FlashSlave& target) const;
  void WriteSectorImage(const std::vector<std::uint8_t>& image, std::uint32_t first,
                        std::uint32_t end, std::uint8_t id);
  // Deposits a request and waits until the transport has run it, the link is down or paused,
  // the bus went silent, or RequestTimeout passed.
  void runRequest(const RequestStream& stream);
  // Opening step of the box: its modes, then the address it obtained on the bus.
  void openUsbSlave();
  // Opening as master through the box: its boot loader, or mode 1.
  void openUsbMaster();
  // The box's mode change that must succeed, else the link closes with `error`.
  void requireUsbMode(std::uint8_t mode, const std::string& error);
  // Picks the transport after the port name or the player changed.
  void chooseTransport();
  // What the transport hands received blocks to.
  Transport::Receiver receiver();
  void registerTalkers();
  void indexEndpoints();
  // Hands a bus word to the endpoints of the channels it concerns, as if each endpoint
  // followed the whole bus itself, in registration order.
  void feedEndpoints(BusWord word);

  Clock& clock_;
  Dispatcher& dispatcher_;
  PortOpener& ports_;
  TMyComm32 comm_;
  TZelbusUsb usb_;
  SerialTransport serial_;
  BoxTransport boxLink_;
  PlayerTransport played_;
  Transport* transport_ = &serial_;
  BusRecorder* recorder_ = nullptr;
  TThreadTimer tickTimer_;
  std::vector<std::pair<std::string, LinkEndpoint*>> sockets_;
  // The endpoints of each channel, in registration order.
  std::array<std::vector<LinkEndpoint*>, 256> byChannel_;
  SubChannelTraffic traffic_;
  UploadState upload_;
  UploadReport report_;
  int receivingChannel_ = -1;  // the channel polled last, whose listeners take the data words
};

template <typename Condition>
bool TZelbusComm::waitUntil(Condition condition) {
  const std::int64_t deadline = clock_.monotonicMs() + linkSettings().RequestTimeout;
  while (!condition()) {
    if (clock_.monotonicMs() >= deadline) return false;
    PumpOnce();
  }
  return true;
}

}  // namespace zelbus
