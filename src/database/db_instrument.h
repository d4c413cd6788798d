#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/identity.h"
#include "database/clip_object.h"
#include "database/db_spy.h"
#include "database/name_list.h"
#include "database/record_list.h"

namespace zelbus {

// What the application knows about one kind of instrument at one software version.
class TDBInstrument : public TClipObject {
 public:
  static constexpr std::int32_t kStreamVersion = 2;
  // A channel in the second (grayed) state of the editor's check list.
  static constexpr std::int32_t kGrayedChannel = 256;
  static constexpr std::int32_t kNotRead = 65535;

  TDBInstrument();
  TDBInstrument(const TDBInstrument&) = delete;
  TDBInstrument& operator=(const TDBInstrument&) = delete;

  // The stored fields (spies as new copies) and the network view's run-time fields.
  void Assign(const TDBInstrument& other);
  const std::string& GetName() const;
  // The first channel of ChannelList in the checked state; -1 when none.
  std::int32_t FirstChannel() const;

  void ReadData(ValueReader& reader) override;
  void WriteData(ValueWriter& writer) const override;

  std::int32_t StreamVersion = kStreamVersion;
  // 0: recognised by its channels rather than by an ID.
  std::uint8_t ID = 0;
  // In tenths: 12 is version 1.2.
  std::uint8_t Version = 0;
  bool Flashable = false;
  bool Sleepable = false;
  NameList Names;
  // Index in the database's Kinds; -1 for none.
  std::int32_t KindIndex = -1;
  RecordList<TDBSpy> Spies;
  std::vector<std::int32_t> ChannelList;
  // Baud.
  std::int32_t UploadSpeed = 115200;
  // Seconds.
  std::int32_t WakeUpTime = 3;
  bool HasNMEAInput = false;

  // Run time, filled by the network view.
  std::optional<FlashSlave> BusNode;
  std::int32_t NodeNumber = 0;
  std::int32_t SubValue25 = kNotRead;
  std::int32_t SubValue26 = kNotRead;
};

}  // namespace zelbus
