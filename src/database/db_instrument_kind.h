#pragma once

#include <cstdint>
#include <vector>

#include "database/name_list.h"
#include "database/value_stream.h"

namespace zelbus {

// A family of instruments with its picture.
class TDBInstrumentKind {
 public:
  static constexpr std::int32_t kStreamVersion = 2;

  TDBInstrumentKind();

  // The stored fields and ImageIndex.
  void Assign(const TDBInstrumentKind& other);
  const std::string& GetName() const;

  void ReadData(ValueReader& reader);
  void WriteData(ValueWriter& writer) const;

  std::int32_t StreamVersion = kStreamVersion;
  NameList Names;
  // A Windows bitmap file image, kept as it is; empty for none.
  std::vector<std::uint8_t> Picture;

  // Run time: the picture's index in the image list of the window showing it.
  std::int32_t ImageIndex = -1;
};

}  // namespace zelbus
