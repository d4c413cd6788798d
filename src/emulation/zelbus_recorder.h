#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/value_stream.h"
#include "emulation/channel_emulator.h"
#include "link/bus_recorder.h"

namespace zelbus {

// Follows every bus word and keeps a snapshot of the network: for each channel its last data
// word, its identity, its sub-channels and the memory words seen through sub-channels 22 and
// 23. The snapshot is saved as a ".tss" file, a value stream.
class TZelbusRecorder final : public BusRecorder {
 public:
  // Channels keyed by their number in decimal, in the order they were first seen.
  using Snapshot = std::vector<std::pair<std::string, std::unique_ptr<TChannelEmulator>>>;

  // An unknown sub-channel code or a channel above 238 raises TChannelEmulator::valueNotAllowed().
  void ObserveWord(BusWord word) override;
  void setOwnAddress(int address) override { OwnAddress = address; }

  // A damaged file raises the value-stream errors and leaves the snapshot as it was.
  void LoadFromFile(const std::string& path);
  // Replaces the file whole, or leaves it as it was.
  void SaveToFile(const std::string& path) const;
  void ReadSnapshot(ValueReader& reader);
  void WriteSnapshot(ValueWriter& writer) const;

  const Snapshot& snapshot() const { return snapshot_; }
  TChannelEmulator* findChannel(int channel) const;
  void clear() { snapshot_.clear(); }

  // The PC's bus address when the snapshot was taken; 1 when the PC was the bus master.
  int OwnAddress = 0;

 private:
  enum DataStep { kDataIdle, kDataHigh, kDataLow };
  enum SubStep { kSubIdle, kSubChannel, kSubCode, kSubHigh, kSubLow };
  enum IdentityStep { kIdIdle, kIdChannel, kIdId, kIdVersion, kIdBufferSize };

  void parseData(BusWord word);
  void parseSubChannel(BusWord word);
  void parseIdentity(BusWord word);
  TChannelEmulator& channel(int channel);

  Snapshot snapshot_;
  DataStep dataStep_ = kDataIdle;
  int dataChannel_ = 0;
  std::uint8_t dataHigh_ = 0;
  SubStep subStep_ = kSubIdle;
  int subChannel_ = 0;
  int subIndex_ = 0;
  std::uint8_t subHigh_ = 0;
  IdentityStep idStep_ = kIdIdle;
  int idChannel_ = 0;
  std::uint8_t idId_ = 0;
  std::uint8_t idVersion_ = 0;
};

}  // namespace zelbus
