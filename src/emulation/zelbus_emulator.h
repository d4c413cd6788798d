#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bus/bus_word.h"
#include "driver/control_block.h"
#include "emulation/channel_emulator.h"
#include "link/transport_player.h"
#include "platform/thread_timer.h"

namespace zelbus {

// A software bus behind the transport interface of the serial port: it takes the engine's
// request streams, answers its transport queries and control-block reads, and delivers the
// words of an emulated network made of channel emulators. Under a slave engine it plays the
// bus master itself; under the master engine it only answers what that engine sends.
class TZelbusEmulator : public TransportPlayer {
 public:
  static constexpr int kStepIntervalMs = 10;
  static constexpr int kDefaultOwnAddress = 2;
  // Steps of the emulated bus master.
  enum BusState {
    kPollChannel = 0,
    kSendData = 10,
    kDisplaySlot = 100,
    kListCreationSlot = 200,
    kAddressAssigned = 210,
    kEnumeration = 220,
  };
  // Steps of the answers to the master engine.
  enum AnswerState {
    kIdle = 0,
    kIdentityChannel = 10,
    kReadChannel = 20,
    kReadCode = 30,
    kWriteChannel = 40,
    kWriteCode = 50,
    kWriteHigh = 60,
    kWriteLow = 70,
  };

  TZelbusEmulator(Clock& clock, Dispatcher& dispatcher);
  ~TZelbusEmulator() override;

  TZelbusEmulator(const TZelbusEmulator&) = delete;
  TZelbusEmulator& operator=(const TZelbusEmulator&) = delete;

  // --- transport ---
  void setEngine(TZelbusComm* engine) override { engine_ = engine; }
  void setReceiveCallback(ReceiveCallback callback) override { receive_ = std::move(callback); }
  bool open() override;
  void close() override;
  void sendRequest(std::span<const std::uint8_t> stream) override;
  // One bus step, then what waits in the message queue (words, timer ticks), then a
  // millisecond of time.
  void step() override;
  int transportQuery(int code) override;
  bool readControlBlock(ControlBlock& block) override;
  bool writeControlBlock(const ControlBlock& block) override;

  // One step of the emulated bus master.
  void Step();

  bool Active() const { return active_; }
  // The address the emulated master assigns to the PC.
  int OwnAddress = kDefaultOwnAddress;

  // Registered channels, keyed by their number in decimal, in registration order.
  const std::vector<std::pair<std::string, TChannelEmulator*>>& Channels() const {
    return channels_;
  }
  TChannelEmulator* findChannel(int channel) const;
  BusState busState() const { return busState_; }
  AnswerState answerState() const { return answerState_; }
  const TThreadTimer& stepTimer() const { return timer_; }

 protected:
  // The channels an opening registers: 0, 55 (data 75) and 56 for a plain emulator.
  virtual void registerOpeningChannels();
  // A channel emulator of this emulator's own, registered.
  TChannelEmulator& createChannel(int channel);
  // The engine this emulator serves is the master engine.
  bool ownerIsMaster() const;

 private:
  friend class TChannelEmulator;
  void addChannel(TChannelEmulator* channel);
  void removeChannel(TChannelEmulator* channel);
  void channelRenumbered(TChannelEmulator* channel);
  void freeChannel(TChannelEmulator* channel);

  void deliver(std::span<const BusWord> words);
  void deliver(std::initializer_list<BusWord> words) { deliver(std::span(words)); }
  void sendValue(std::uint16_t value);
  void appendToSlot(std::uint8_t byte);
  void armSlot(std::uint8_t value);
  void storeSlotByte(TChannelEmulator& channel, int position, std::uint8_t byte) const;
  void executeRequest(const std::vector<BusWord>& request);
  void nextChannel();
  void clearStatus();
  void answerMaster(BusWord word);
  void answerIdentity(TChannelEmulator& channel);
  void backToIdle();

  Clock& clock_;
  Dispatcher& dispatcher_;
  TThreadTimer timer_;
  // Words delivered through the message queue stop at this emulator's end.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  TZelbusComm* engine_ = nullptr;
  ReceiveCallback receive_;
  std::vector<std::pair<std::string, TChannelEmulator*>> channels_;
  std::vector<std::unique_ptr<TChannelEmulator>> owned_;
  // The serial port's control block as the engine reads it; only the status fields serve.
  ControlBlock image_{.xonChar = 0, .xoffChar = 0};
  bool active_ = false;
  bool stepping_ = false;
  bool requestOutstanding_ = false;

  BusState busState_ = kPollChannel;
  std::size_t current_ = 0;
  int counter_ = 0;

  int selectedSlot_ = 0;
  int byteCount_ = 0;
  // The bytes given to the selected slot since its selection: a slot armed for the first
  // time takes them.
  std::vector<std::uint8_t> slotBytes_;

  AnswerState answerState_ = kIdle;
  int answerChannel_ = 0;
  int answerIndex_ = 0;
  std::uint16_t answerValue_ = 0;
};

}  // namespace zelbus
