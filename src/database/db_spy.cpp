/*
 * Holds a spy record: its address and length in words, names and hints, two formula scripts and a
 * reset rule, all copied by Assign and streamed by ReadData and WriteData. RawToReal and RealToRaw
 * run the scripts through one FormulaEngine, kept in a Conversion that the first conversion
 * creates. The Conversion also holds the last results for the display. ResetRawValue builds the
 * value a reset writes from the wall clock's local time.
 */
#include "database/db_spy.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

#include "database/language.h"
#include "platform/clock.h"
#include "platform/text_format.h"

namespace zelbus {

// Also replaces the hints of a version-0 record, which stores none.
NameList NewHintList() {
  return {{"", language::kFrench}, {"", language::kEnglish}, {"", language::kGerman},
          {"", language::kDutch},  {"", language::kSpanish}, {"", language::kItalian}};
}

TDBSpy::TDBSpy()
    : TClipObject(clipboard_format::kSpy), Names(NewNameList()), Hints(NewHintList()) {}

void TDBSpy::Assign(const TDBSpy& other) {
  StreamVersion = other.StreamVersion;
  Address = other.Address;
  Length = other.Length;
  Names = other.Names;
  Hints = other.Hints;
  RawToDisp = other.RawToDisp;
  DispToRaw = other.DispToRaw;
  ResetMode = other.ResetMode;
  ResetValue = other.ResetValue;
}

const TDBSpy::Conversion& TDBSpy::LastConversion() const {
  static const Conversion kNone;
  return conversion_ ? *conversion_ : kNone;
}

TDBSpy::Conversion& TDBSpy::MutableConversion() {
  if (!conversion_) conversion_ = std::make_unique<Conversion>();
  return *conversion_;
}

FormulaEngine& TDBSpy::engine(Clock& clock) {
  Conversion& conversion = MutableConversion();
  // The engine is built once, with the first clock passed; clocks given to later calls are not
  // used to build it.
  if (!conversion.Engine) conversion.Engine = std::make_unique<FormulaEngine>(clock);
  return *conversion.Engine;
}

bool TDBSpy::RawToReal(std::uint32_t raw, const ConversionContext& context) {
  FormulaEngine& formulas = engine(context.clock);
  Conversion& conversion = MutableConversion();
  conversion.RawValue = raw;
  // Hex digits follow the zone width: raw 0x1A gives "001Ah" for Length 1 and "0000001Ah" for
  // Length 2.
  conversion.RawText = fmt::format("{:0{}X}h", raw, Length == 2 ? 8 : 4);
  const bool ran = formulas.Run(
      RawToDisp, conversion::RawToDispVariables(static_cast<std::int32_t>(raw), context, noValue()),
      context.cancelled);
  // Copied after every run, successful or not, so the editor always shows the latest run's state.
  conversion.ErrorText = formulas.ErrorText;
  conversion.ErrorPos = formulas.ErrorPos;
  if (!ran) {
    conversion.DisplayText = "----";
    conversion.RealValue = noValue();
    return false;
  }
  // The value's last character is dropped as the quote closing the s=" line. A missing line leaves
  // the previous DisplayText.
  if (const auto display = formulas.LineValue("s=\"")) {
    conversion.DisplayText =
        display->empty() ? std::string() : display->substr(0, display->size() - 1);
  }
  // A missing r= line leaves the previous RealValue in place.
  if (const auto real = formulas.LineValue("r=")) {
    const std::optional<long double> value = conversion::ReadReal(*real);
    if (!value) throw ConversionError(formatText(ConversionError::kNotReal, {*real}));
    conversion.RealValue = *value;
  }
  return true;
}

std::uint32_t TDBSpy::RealToRaw(long double real, const ConversionContext& context) {
  FormulaEngine& formulas = engine(context.clock);
  Conversion& conversion = MutableConversion();
  const bool ran = formulas.Run(DispToRaw, conversion::DispToRawVariables(real, context, noValue()),
                                context.cancelled);
  conversion.ErrorText = formulas.ErrorText;
  conversion.ErrorPos = formulas.ErrorPos;
  // noValue: 0xFFFF for one word, 0xFFFFFFFF for two.
  if (!ran) return noValue();
  const std::string text = formulas.LineValue("x=").value_or(std::string());
  const std::optional<long double> value = conversion::ReadReal(text);
  // The bound keeps the int64 conversion defined, since int64 tops out near 9.22e18. A NaN fails
  // the negated comparison too.
  if (!value || !(std::fabs(*value) < 9.2e18L))
    throw ConversionError(formatText(ConversionError::kNotReal, {text}));
  // Ties go to the even neighbour, as the default rounding mode does.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::nearbyint(*value)));
}

const std::string& TDBSpy::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

std::optional<std::uint32_t> TDBSpy::ResetRawValue(Clock& clock) const {
  const std::time_t now = Clock::WallTime::clock::to_time_t(clock.wallNow());
  std::tm local{};
  localtime_r(&now, &local);
  // Packs two bytes into one word: March 2024 gives 24*256+3 = 6147. With kDayHour the hour is the
  // high byte, so 14h on the 5th gives 3589.
  const auto word = [](int high, int low) { return static_cast<std::uint32_t>(high * 256 + low); };
  // A stored mode above 4 matches no case and, like kNone, gives no value.
  switch (static_cast<SpyResetMode>(ResetMode)) {
    case SpyResetMode::kFixedValue: return static_cast<std::uint32_t>(ResetValue);
    case SpyResetMode::kYearMonth: return word(local.tm_year + 1900 - 2000, local.tm_mon + 1);
    case SpyResetMode::kDayHour: return word(local.tm_hour, local.tm_mday);
    case SpyResetMode::kMinSec: return word(local.tm_min, local.tm_sec);
    case SpyResetMode::kNone: break;
  }
  return std::nullopt;
}

void TDBSpy::ReadData(ValueReader& reader) {
  // A record of version 0 has no hint list; the version counts only while reading.
  const std::int32_t storedVersion = reader.readInteger();
  Address = reader.readInteger();
  Length = reader.readInteger();
  // A zone is one 16-bit word or two; a longer one would have the bus read for minutes.
  if (Length != 1 && Length != 2) throw StreamError(StreamError::badValue());
  ReadNameList(reader, Names);
  if (storedVersion > 0)
    ReadNameList(reader, Hints);
  else
    Hints = NewHintList();
  RawToDisp = reader.readString();
  DispToRaw = reader.readString();
  ResetMode = static_cast<std::uint8_t>(reader.readInteger());
  ResetValue = reader.readInteger();
  StreamVersion = kStreamVersion;
}

// Always writes the hint list, matching a version above 0.
void TDBSpy::WriteData(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  writer.writeInteger(Address);
  writer.writeInteger(Length);
  WriteNameList(writer, Names);
  WriteNameList(writer, Hints);
  writer.writeString(RawToDisp);
  writer.writeString(DispToRaw);
  writer.writeInteger(ResetMode);
  writer.writeInteger(ResetValue);
}

}  // namespace zelbus
