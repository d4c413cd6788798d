#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/name_list.h"
#include "database/value_stream.h"
#include "formula/conversion.h"

namespace zelbus {

// A predefined data channel of the catalogue: its names, picture and conversion formulas.
class TDBChannel {
 public:
  static constexpr std::int32_t kStreamVersion = 2;

  TDBChannel();

  // The stored fields and ImageIndex; not the conversion results.
  void Assign(const TDBChannel& other);
  const std::string& GetName() const;

  // Raw to display through RawToDisp: DisplayText and RealValue; "----" and 65535 when the
  // script fails (false), 65535 when its r is no number.
  bool RawToReal(std::uint16_t raw, const ConversionContext& context);
  // Display to raw through DispToRaw: -1 when the script fails; ConversionError when its x is
  // no whole number.
  std::int32_t RealToRaw(long double real, const ConversionContext& context);
  // The script's failure after a conversion, for the editor: message and 1-based position.
  std::string ConversionErrorText() const { return engine_ ? engine_->ErrorText : std::string(); }
  int ConversionErrorPos() const { return engine_ ? engine_->ErrorPos : 0; }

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

 private:
  FormulaEngine& engine(Clock& clock);

  // Made by the first conversion.
  std::unique_ptr<FormulaEngine> engine_;
};

}  // namespace zelbus
