#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/name_list.h"
#include "database/value_stream.h"

namespace zelbus {

// A predefined data channel of the catalogue: its names, picture and conversion formulas.
class TDBChannel {
 public:
  static constexpr std::int32_t kStreamVersion = 2;

  TDBChannel();

  // The stored fields and ImageIndex; not the conversion results.
  void Assign(const TDBChannel& other);
  const std::string& GetName() const;

  void ReadData(ValueReader& reader);
  void WriteData(ValueWriter& writer) const;

  std::int32_t StreamVersion = kStreamVersion;
  std::uint8_t Address = 21;
  NameList Names;
  // A Windows bitmap file image, kept as it is; empty for none.
  std::vector<std::uint8_t> Picture;
  std::string RawToDisp;
  std::string DispToRaw;

  // Run time.
  std::int32_t ImageIndex = -1;
  std::uint16_t RawValue = 0;
  long double RealValue = 0;
  std::string DisplayText = "????";
};

}  // namespace zelbus
