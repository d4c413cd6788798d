#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "database/clip_object.h"
#include "database/name_list.h"
#include "formula/conversion.h"

namespace zelbus {

class Clock;

// What a reset of a spy writes into the instrument.
enum class SpyResetMode : std::uint8_t {
  kNone = 0,        // "Aucune"
  kFixedValue = 1,  // "Valeur fixe"
  kYearMonth = 2,   // "Année/mois"
  kDayHour = 3,     // "Jour/Heure"
  kMinSec = 4,      // "Min/Sec"
};

// A memory zone of an instrument: where it is, how long, and the formulas between the raw
// value and what the user reads.
class TDBSpy : public TClipObject {
 public:
  static constexpr std::int32_t kStreamVersion = 2;

  TDBSpy();

  // The stored fields; the run-time ones stay this spy's own.
  void Assign(const TDBSpy& other);
  // The name in the current language, else the French one.
  const std::string& GetName() const;
  // The raw value a reset writes, from the local date and time; none for mode 0.
  std::optional<std::uint32_t> ResetRawValue(Clock& clock) const;

  void ReadData(ValueReader& reader) override;
  void WriteData(ValueWriter& writer) const override;

  std::int32_t StreamVersion = kStreamVersion;
  std::int32_t Address = 0;
  // In 16-bit words: 1 or 2.
  std::int32_t Length = 1;
  NameList Names;
  // The description of the function, one entry per language, lines separated by CR LF.
  NameList Hints;
  std::string RawToDisp;
  std::string DispToRaw;
  std::uint8_t ResetMode = 0;
  std::int32_t ResetValue = 0;

  // Raw to display through RawToDisp: RawValue, RawText, DisplayText and RealValue. False when
  // the script failed (the display then reads "----"); ConversionError when its r is no number.
  bool RawToReal(std::uint32_t raw, const ConversionContext& context);
  // Display to raw through DispToRaw: 65535 (4294967295 for two words) when the script fails;
  // ConversionError when its x is no number.
  std::uint32_t RealToRaw(long double real, const ConversionContext& context);

  // Run time: what the last conversion gave.
  struct Conversion {
    std::uint32_t RawValue = 0;
    std::string RawText = "????";
    long double RealValue = 0;
    std::string DisplayText = "????";
    // The script's failure, for the editor: message and 1-based position.
    std::string ErrorText;
    int ErrorPos = 0;
    std::unique_ptr<FormulaEngine> Engine;
  };
  // The placeholders until a conversion has run.
  const Conversion& LastConversion() const;
  // Made by the first conversion: a large database holds many spies never converted.
  Conversion& MutableConversion();

 private:
  FormulaEngine& engine(Clock& clock);
  std::uint32_t noValue() const { return Length == 2 ? 0xFFFFFFFFu : 0xFFFFu; }

  std::unique_ptr<Conversion> conversion_;
};

// A new spy's hints: empty texts in these languages, in this order.
NameList NewHintList();

}  // namespace zelbus
