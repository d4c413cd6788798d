/*
 * Holds one catalogue channel's stored fields and converts raw bus words to display values and
 * back through its two scripts. The FormulaEngine is made on the first conversion with that call's
 * clock and then reused. Each conversion leaves its results in RawValue, RealValue and
 * DisplayText, and the script error fields stay readable on the engine. ReadData and WriteData
 * handle the same fields in the same order.
 */
#include "database/db_channel.h"

#include "database/language.h"
#include "platform/text_format.h"

#include <charconv>

namespace zelbus {

TDBChannel::TDBChannel() : Names(NewNameList()) {}

void TDBChannel::Assign(const TDBChannel& other) {
  // Neither the engine nor the last conversion's results are copied; the copy makes its own engine
  // when first used.
  StreamVersion = other.StreamVersion;
  Address = other.Address;
  Names = other.Names;
  Picture = other.Picture;
  RawToDisp = other.RawToDisp;
  DispToRaw = other.DispToRaw;
  ImageIndex = other.ImageIndex;
}

FormulaEngine& TDBChannel::engine(Clock& clock) {
  if (!engine_) engine_ = std::make_unique<FormulaEngine>(clock);
  return *engine_;
}

bool TDBChannel::RawToReal(std::uint16_t raw, const ConversionContext& context) {
  FormulaEngine& formulas = engine(context.clock);
  RawValue = raw;
  // The raw word is passed as signed 16-bit, so 0xFFFE reaches the script as -2.
  if (!formulas.Run(RawToDisp, conversion::RawToDispVariables(static_cast<std::int16_t>(raw),
                                                              context, 0xFFFF))) {
    DisplayText = "----";
    RealValue = 0xFFFF;
    return false;
  }
  if (const auto display = formulas.LineValue("s=\""))
    DisplayText = display->empty() ? std::string() : display->substr(0, display->size() - 1);
  if (const auto real = formulas.LineValue("r="))
    RealValue = conversion::ReadReal(*real).value_or(0xFFFF);
  return true;
}

std::int32_t TDBChannel::RealToRaw(long double real, const ConversionContext& context) {
  FormulaEngine& formulas = engine(context.clock);
  if (!formulas.Run(DispToRaw, conversion::DispToRawVariables(real, context, 0xFFFF))) return -1;
  const std::string text = formulas.LineValue("x=").value_or(std::string());
  std::int32_t value = 0;
  // from_chars accepts no leading '+', so one is skipped here; a '-' is left for from_chars to
  // read.
  const std::string_view digits = text.starts_with('+') ? std::string_view(text).substr(1) : text;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Fails on a missing x line (empty text), a lone "+", or trailing characters: "12.0" stops at
  // the dot and is refused.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw ConversionError(formatText(ConversionError::kNotInteger, {text}));
  return value;
}

const std::string& TDBChannel::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

void TDBChannel::ReadData(ValueReader& reader) {
  // The stored version is read and discarded; setting StreamVersion at the end makes the next
  // write use the current version.
  reader.readInteger();
  Picture = reader.readRaw();
  // Only the low byte of the stored integer is kept.
  Address = static_cast<std::uint8_t>(reader.readInteger());
  ReadNameList(reader, Names);
  RawToDisp = reader.readString();
  DispToRaw = reader.readString();
  StreamVersion = kStreamVersion;
}

void TDBChannel::WriteData(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  writer.writeRaw(Picture);
  writer.writeInteger(Address);
  WriteNameList(writer, Names);
  writer.writeString(RawToDisp);
  writer.writeString(DispToRaw);
}

}  // namespace zelbus
