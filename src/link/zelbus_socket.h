#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "bus/identity.h"
#include "bus/sub_channels.h"
#include "link/link_endpoint.h"
#include "link/units.h"
#include "platform/texts.h"

namespace zelbus {

class TZelbusComm;

// Memory access through sub-channels 22 and 23 failed.
class SpyException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TAlarmStyle { asNone, asLowHigh, asFork, asHigh, asLow };

// The alarm shape of a channel.
TAlarmStyle alarmStyleOf(int channel);

// An endpoint: a component bound to one channel (or display address) and one link engine. It
// keeps the channel's data word and its 40 sub-channel values, which the bus traffic of every
// station keeps up to date.
class TZelbusSocket : public LinkEndpoint {
 public:
  static constexpr std::uint16_t kNoData = 0xFFFE;
  static constexpr std::uint16_t kInvalid = 0xFFFF;

  TZelbusSocket();
  ~TZelbusSocket() override;

  TZelbusSocket(const TZelbusSocket&) = delete;
  TZelbusSocket& operator=(const TZelbusSocket&) = delete;

  TZelbusComm* ZelbusComm() const { return engine_; }
  // Attaches to an engine; nullptr detaches. Raises ErrAlreadyUsedTalker for a second talker
  // of a channel.
  void setZelbusComm(TZelbusComm* engine);
  int Channel() const { return channel_; }
  // Stores the channel and takes its units.
  virtual void SetChannel(int channel);

  const TAllowedUnits& AllowedUnits() const { return allowedUnits_; }
  TZelbusUnit CurrentUnit() const { return currentUnit_; }
  // Raises std::invalid_argument with ErrForbiddenUnit for a unit the channel has not.
  virtual void SetCurrentUnit(TZelbusUnit unit);
  TAlarmStyle AlarmStyle() const { return alarmStyleOf(channel_); }

  std::string ErrInvalidSubchannelNo = ZT("Numéro de sous-canal invalide");
  std::string ErrInvalidSubchannelCode = ZT("Code de sous-canal invalide");
  std::string ErrPointer = ZT("Valeur incorrecte du pointeur de %s");
  std::string ErrValue = ZT("Valeur incorrecte de %s (%d au lieu de %d)");
  std::string ErrSourcePointer = ZT("Valeur incorrecte du pointeur de source %4.4xh");
  std::string ErrDestPointer = ZT("Valeur incorrecte du pointeur de destination %4.4xh");
  std::string ErrCopy = ZT("Copie incorrecte de %s");
  std::string ErrAlreadyUsedTalker = ZT("Canal répondeur déja utilisé");
  std::string ErrForbiddenUnit = ZT("Unité interdite pour ce canal !");

  // (Sender, channel, sub-channel index, value) of a read or write seen on the bus.
  std::function<void(TZelbusSocket& sender, int channel, int index, std::uint16_t value)>
      OnWriteSubChannel;
  std::function<void(TZelbusSocket& sender, int channel, int index, std::uint16_t value)>
      OnReadSubChannel;

  // The base endpoint returns and stores the table's value.
  virtual std::uint16_t ReadSub(int index);
  virtual void WriteSub(int index, std::uint16_t value);
  // The data word without bit 15, in the current unit.
  virtual long double GetRealData();
  // A readable sub-channel in the current unit; -1, without bus traffic, when not readable.
  virtual long double SubRealValue(int index);

  std::uint16_t ReadMemory(std::uint16_t address, const std::string& name);
  void WriteMemory(std::uint16_t address, std::uint16_t value, const std::string& name);

  std::uint16_t Data() const { return data_; }
  // The stored value of a sub-channel (0xFFFF unknown); raises ErrInvalidSubchannelNo.
  std::uint16_t subChannel(int index) const;
  std::uint16_t& subChannelSlot(int index);
  void checkIndex(int index) const;

  // LinkEndpoint
  int channel() const override { return channel_; }
  bool isListener() const override { return false; }
  bool isTalker() const override { return false; }
  bool hidden() const override { return hidden_; }
  void resetNoData() override {}
  void stampReception(std::int64_t) override {}
  std::int64_t lastReceptionMs() const override { return 0; }
  void invalidate() override {}
  void parseData(BusWord) override {}
  bool countsIdentity() const override { return false; }
  void identityPolled(const Identity&, bool) override {}
  void subChannelSeen(bool write, int index, std::uint16_t value) override;
  std::uint16_t talkerData() const override { return data_; }
  std::array<std::uint16_t, RequestStream::kTalkerSubChannels> talkerSubChannels() const override {
    return subChannels_;
  }
  void forgetEngine() override { engine_ = nullptr; }

 protected:
  // Whether the engine takes requests now (attached, open, not paused).
  bool linkUsable() const;
  void setHidden(bool hidden) { hidden_ = hidden; }
  // The last step of attaching: talkers come into service, companions follow.
  virtual void afterAttach() {}

  int channel_ = 0;
  std::uint16_t data_ = kNoData;
  std::array<std::uint16_t, sub_channel::kCount> subChannels_;
  TAllowedUnits allowedUnits_;
  TZelbusUnit currentUnit_ = TZelbusUnit::tuNone;

 private:
  std::uint16_t checkPointer(std::uint16_t address, const std::string& name);

  TZelbusComm* engine_ = nullptr;
  bool hidden_ = false;
};

// Diagnostic counters of a listener, saturating at the largest positive value.
struct ListenerCounters {
  std::int32_t polls = 0;             // tcr: the channel's command word seen
  std::int32_t valueErrors = 0;       // ecr: a value other than the reference
  std::int32_t brokenReceptions = 0;  // ncr: a command word cut a reception
  std::int32_t identityRequests = 0;  // tir
  std::int32_t identityErrors = 0;    // eir
};

// An endpoint that follows its channel's data on the bus and reads sub-channels on demand.
// A channel 128..143 is described by two companion channels: its name (2c − 112) and its
// format (2c − 111).
class TZelbusListener : public TZelbusSocket {
 public:
  TZelbusListener();
  ~TZelbusListener() override;

  bool ReadOnce = true;

  std::uint16_t ReadSub(int index) override;
  void WriteSub(int index, std::uint16_t value) override;
  long double GetRealData() override;

  bool stale() const { return stale_; }
  // Stores a new data word: OnDataChange when it or the stale mark changed, then OnReceiveData.
  virtual void SetDataNotify(std::uint16_t value, bool stale);

  // Counting switches: turning one on resets its counters.
  bool TrafficCounting() const { return trafficCounting_; }
  void setTrafficCounting(bool on);
  bool IdentityCounting() const { return identityCounting_; }
  void setIdentityCounting(bool on);
  const ListenerCounters& counters() const { return counters_; }
  std::uint16_t ReferenceValue = 0;
  // The identity of the channel, as the engine's identity polling last asked it.
  Identity identity;
  bool countsIdentity() const override { return identityCounting_; }
  void identityPolled(const Identity& polled, bool failed) override;

  std::function<void(TZelbusListener& sender, int channel, std::uint16_t data)> OnReceiveData;
  std::function<void(TZelbusListener& sender, int channel, std::uint16_t data)> OnDataChange;
  std::function<void(TZelbusListener& sender, const std::string& name)> OnReceiveName;
  std::function<void(TZelbusListener& sender, const std::string& name)> OnNameChange;

  // The companions of a described channel, once RealData was read.
  TZelbusListener* nameListener() const { return nameListener_.get(); }
  TZelbusListener* formatListener() const { return formatListener_.get(); }

  // LinkEndpoint
  bool isListener() const override { return true; }
  void resetNoData() override;
  void stampReception(std::int64_t nowMs) override { lastReceptionMs_ = nowMs; }
  std::int64_t lastReceptionMs() const override { return lastReceptionMs_; }
  void invalidate() override { SetDataNotify(kInvalid, true); }
  void parseData(BusWord word) override;

 protected:
  void afterAttach() override;

 private:
  static bool described(int channel) { return channel >= 128 && channel <= 143; }
  void createCompanions();
  static void increment(std::int32_t& counter);

  std::array<bool, sub_channel::kCount> needsRead_{};
  bool stale_ = false;
  std::int64_t lastReceptionMs_ = 0;
  int dataStep_ = 0;
  std::uint8_t dataHigh_ = 0;
  bool trafficCounting_ = false;
  bool identityCounting_ = false;
  ListenerCounters counters_;
  std::unique_ptr<TZelbusListener> nameListener_;
  std::unique_ptr<TZelbusListener> formatListener_;
  TZelbusListener* parent_ = nullptr;  // for a companion
  std::string name_;
};

// An endpoint that makes the PC answer for a channel: the transport replies to the master's
// polls with the talker's data and sub-channels.
class TZelbusTalker : public TZelbusSocket {
 public:
  TZelbusTalker();
  ~TZelbusTalker() override;

  // Changes the channel (above 20): the old channel's slot is disarmed, the new one armed.
  void SetChannel(int channel) override;
  void SetData(std::uint16_t value);
  void SetRealData(long double value);
  long double GetRealData() override;
  void WriteSub(int index, std::uint16_t value) override;

  std::function<void(TZelbusTalker& sender, int channel, std::uint16_t data)> OnDataChange;

  // LinkEndpoint
  bool isTalker() const override { return true; }

 protected:
  void afterAttach() override;

 private:
  // Refreshes what the transport answers, or arms the slot too.
  void sendRegistration(bool arm);
  bool inService() const;
};

// Sub-channel access to a display address.
class TZelbusDisplay : public TZelbusSocket {
 public:
  std::uint16_t ReadSub(int index) override;
  void WriteSub(int index, std::uint16_t value) override;
};

}  // namespace zelbus
