#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "bus/sub_channels.h"
#include "link/link_endpoint.h"

namespace zelbus {

class TZelbusComm;

// Memory access through sub-channels 22 and 23 failed.
class SpyException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An endpoint: a component bound to one channel (or display address) and one link engine. It
// keeps the channel's data word and its 40 sub-channel values, and follows the sub-channel
// traffic of every station on the bus for its channel.
class TZelbusSocket : public LinkEndpoint {
 public:
  static constexpr std::uint16_t kNoData = 0xFFFE;

  TZelbusSocket();
  ~TZelbusSocket() override;

  TZelbusSocket(const TZelbusSocket&) = delete;
  TZelbusSocket& operator=(const TZelbusSocket&) = delete;

  TZelbusComm* ZelbusComm() const { return engine_; }
  // Attaches to an engine (nullptr detaches).
  void setZelbusComm(TZelbusComm* engine);
  int Channel() const { return channel_; }
  virtual void SetChannel(int channel);

  std::string ErrInvalidSubchannelNo = "Numéro de sous-canal invalide";
  std::string ErrInvalidSubchannelCode = "Code de sous-canal invalide";
  std::string ErrPointer = "Valeur incorrecte du pointeur de %s";
  std::string ErrValue = "Valeur incorrecte de %s (%d au lieu de %d)";
  std::string ErrSourcePointer = "Valeur incorrecte du pointeur de source %4.4xh";
  std::string ErrDestPointer = "Valeur incorrecte du pointeur de destination %4.4xh";
  std::string ErrCopy = "Copie incorrecte de %s";

  // (Sender, channel, sub-channel index, value) of a read or write seen on the bus.
  std::function<void(TZelbusSocket& sender, int channel, int index, std::uint16_t value)>
      OnWriteSubChannel;
  std::function<void(TZelbusSocket& sender, int channel, int index, std::uint16_t value)>
      OnReadSubChannel;

  // The base endpoint returns and stores the table's value.
  virtual std::uint16_t ReadSub(int index);
  virtual void WriteSub(int index, std::uint16_t value);

  // Instrument memory through the pointer (22) and value (23) sub-channels; `name` names the
  // zone in the errors (SpyException).
  std::uint16_t ReadMemory(std::uint16_t address, const std::string& name);
  void WriteMemory(std::uint16_t address, std::uint16_t value, const std::string& name);

  std::uint16_t Data() const { return data_; }
  // The stored value of a sub-channel (0xFFFF unknown).
  std::uint16_t subChannel(int index) const;
  // Checks the index: throws std::invalid_argument with ErrInvalidSubchannelNo.
  void checkIndex(int index) const;
  // The table entry of an index, for the engine's reads and writes.
  std::uint16_t& subChannelSlot(int index);

  // LinkEndpoint
  int channel() const override { return channel_; }
  void parseSubChannel(BusWord word) override;
  std::uint16_t talkerData() const override { return data_; }
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerSubChannels() const override {
    return subChannels_;
  }

 protected:
  // Called when the endpoint attaches to or detaches from an engine.
  virtual void onAttachChange() {}

  int channel_ = 0;
  std::uint16_t data_ = kNoData;
  std::array<std::uint16_t, sub_channel::kCount> subChannels_;

 private:
  std::uint16_t readPointer(std::uint16_t address, const std::string& name);

  TZelbusComm* engine_ = nullptr;
  // Sub-channel traffic parser.
  int parserStep_ = 0;
  std::uint8_t parserCommand_ = 0;
  std::uint8_t parserCode_ = 0;
  std::uint8_t parserHigh_ = 0;
};

// An endpoint that follows its channel's data on the bus and reads sub-channels on demand.
class TZelbusListener : public TZelbusSocket {
 public:
  TZelbusListener();

  // With the read-once switch on, a sub-channel read successfully is not asked again: its
  // value is kept up to date by the traffic parser.
  bool ReadOnce = true;

  std::uint16_t ReadSub(int index) override;
  void WriteSub(int index, std::uint16_t value) override;

  bool stale() const { return stale_; }
  // Stores a new data word: OnDataChange when it or the stale mark changed, then OnReceiveData.
  void SetDataNotify(std::uint16_t value, bool stale);

  std::function<void(TZelbusListener& sender, int channel, std::uint16_t data)> OnReceiveData;
  std::function<void(TZelbusListener& sender, int channel, std::uint16_t data)> OnDataChange;

  // LinkEndpoint
  bool isListener() const override { return true; }
  bool isTalker() const override { return false; }
  void resetNoData() override;
  void stampReception(std::int64_t nowMs) override { lastReceptionMs_ = nowMs; }
  std::int64_t lastReceptionMs() const override { return lastReceptionMs_; }
  void invalidate() override { SetDataNotify(0xFFFF, true); }
  void parseData(BusWord word) override;

 protected:
  void onAttachChange() override { resetNoData(); }

 private:
  std::array<bool, sub_channel::kCount> needsRead_{};
  bool stale_ = false;
  std::int64_t lastReceptionMs_ = 0;
  int dataStep_ = 0;
  std::uint8_t dataHigh_ = 0;
};

}  // namespace zelbus
