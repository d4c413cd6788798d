#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "bus/request_stream.h"
#include "sim/virtual_boat.h"
#include "usb/box_frame.h"

namespace zelbus::sim {

// The USB interface box of the virtual boat, as its firmware behaves towards the PC. Its bus
// side is a station like the PC's serial port layer, plugged into the boat's wire; its PC side
// takes the frames the host writes and answers with frames through `toHost`. Requests that
// need a bus transaction (identity, sub-channel read, network command) are answered when the
// transaction ends; the others at once. Single-threaded, on the boat's clock.
class UsbBoxModel {
 public:
  using HostSink = std::function<void(std::vector<std::uint8_t> frame)>;

  enum Mode : std::uint8_t {
    kIdle = 0,             // off the bus
    kConnected = 1,        // a PC is there; still off the bus
    kDisplayFlashing = 2,  // carries the PC's words: the PC is the master
    kBusSlave = 3,         // a station of the bus, forwarding its traffic
    kPointToPoint = 4,     // talks to one instrument (the mode's parameter) with raw values
    kBootLoader = 5,       // reprograms its own flash
    kBusMaster = 6,        // runs the boat's poll cycle
  };

  // Until its firmware is rewritten: then the version the new program declares.
  static constexpr std::uint8_t kFirstVersion = 29;
  // Interface flags.
  static constexpr std::uint8_t kListCreationRunning = 0x01;
  static constexpr std::uint8_t kWritePending = 0x04;
  // Upload status: a flash write that the boot loader refused.
  static constexpr std::uint16_t kUploadWriteRefused = 1;

  UsbBoxModel(VirtualClock& clock, VirtualBoat& boat, HostSink toHost);
  ~UsbBoxModel();

  UsbBoxModel(const UsbBoxModel&) = delete;
  UsbBoxModel& operator=(const UsbBoxModel&) = delete;

  // Bytes as the host wrote them, in chunks of any size.
  void onHostBytes(std::span<const std::uint8_t> bytes);

  // The supply voltage is low: every reply says so.
  void setLowVoltage(bool low) { lowVoltage_ = low; }

  Mode mode() const { return mode_; }
  std::uint8_t pointToPointAddress() const { return pointToPointAddress_; }
  std::uint8_t version() const { return version_; }
  void setVersion(std::uint8_t version) { version_ = version; }
  // The flash written since the last erase, by address, unscrambled; erased bytes are absent.
  const std::map<std::uint32_t, std::uint8_t>& flash() const { return flash_; }
  BusStation& station() { return port_->station(); }
  SimUart16550& uart() { return port_->uart(); }
  MasterDisplay& master() { return *master_; }

 private:
  // A request deposited in the station's slot of the box's own address.
  struct Transaction {
    std::uint8_t code;  // of the request; a sub-channel write is not answered at its end
    std::uint8_t channel;
    RequestStream stream;
    std::int64_t limitMs;
  };

  void decode(std::uint8_t byte);
  void onRequest(std::uint8_t command, std::span<const std::uint8_t> data);
  bool allowed(std::uint8_t code) const;
  bool answer(std::uint8_t code, std::span<const std::uint8_t> data);
  void reply(std::uint8_t code, bool accepted, std::span<const std::uint8_t> results = {});
  bool setMode(std::span<const std::uint8_t> data);
  void restart();
  void leaveBus();
  bool onBus() const;
  bool listens() const;
  std::uint8_t interfaceFlags();
  std::uint8_t ownAddress() { return station().state().eofChar; }
  bool deposit(const RequestStream& stream) { return station().write(stream.bytes()); }

  bool talk(std::uint8_t code, std::span<const std::uint8_t> data);
  bool queue(std::uint8_t code, std::uint8_t channel, RequestStream stream);
  void startTransaction();
  void checkTransaction();
  void endTransaction(bool ran);

  void onStationReceived();
  void hear(BusWord word);
  void flushTraffic();

  bool writeFlash(std::span<const std::uint8_t> data);
  void watchDownloadReply(BusWord word);

  VirtualClock& clock_;
  HostSink toHost_;
  std::unique_ptr<SimBusPort> port_;
  std::unique_ptr<MasterDisplay> master_;
  Mode mode_ = kIdle;
  std::uint8_t pointToPointAddress_ = 0;
  bool lowVoltage_ = false;

  // The frame being received from the host, flag first, escapes removed.
  std::vector<std::uint8_t> request_;
  box_frame::Unescaper unescaper_;

  bool listCreationPending_ = false;
  bool writePending_ = false;

  struct Talker {
    std::uint16_t data = 0;
    std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
  };
  std::map<std::uint8_t, Talker> talkers_;

  std::deque<Transaction> transactions_;  // the front one runs on the bus
  std::int64_t transactionDeadlineNs_ = 0;
  VirtualClock::EventId transactionCheck_ = 0;

  // Bus traffic not yet forwarded: the frame's code (0x20 or 0x21), then its words' values.
  std::vector<std::uint8_t> traffic_;
  VirtualClock::EventId trafficFlush_ = 0;

  std::uint8_t version_ = kFirstVersion;
  std::map<std::uint32_t, std::uint8_t> flash_;
  bool uploadUnderWay_ = false;  // erased and not yet finished
  bool flashRewritten_ = false;  // finished: the next restart runs the new program
  // Also the status of the instrument's answer to the download-mode request of mode 4.
  std::uint16_t uploadStatus_ = 0;
  // The data words heard since that request, while its answer is awaited.
  std::optional<std::vector<std::uint8_t>> downloadReply_;
};

}  // namespace zelbus::sim
