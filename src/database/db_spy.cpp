#include "database/db_spy.h"

#include <ctime>

#include "database/language.h"
#include "platform/clock.h"

namespace zelbus {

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

const std::string& TDBSpy::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

std::optional<std::uint32_t> TDBSpy::ResetRawValue(Clock& clock) const {
  const std::time_t now = Clock::WallTime::clock::to_time_t(clock.wallNow());
  std::tm local{};
  localtime_r(&now, &local);
  const auto word = [](int high, int low) { return static_cast<std::uint32_t>(high * 256 + low); };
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
