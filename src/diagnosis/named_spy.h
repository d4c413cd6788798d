#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/db_instrument.h"
#include "diagnosis/status_bar.h"
#include "diagnosis/zone_access.h"

namespace zelbus {

// Named parameters: the values of an instrument addressed by the name of one of its spies,
// as the information page and the box pages use them. -1 stands for a
// value that is missing or could not be read or written.
class NamedSpies {
 public:
  virtual ~NamedSpies() = default;
  // The raw value of the spy, or -1.
  virtual std::int32_t Read(std::string_view name) = 0;
  // Writes a 32-bit value into the spy; its new raw value, or -1.
  virtual std::int32_t Write(std::string_view name, std::int32_t value) = 0;
};

// ReadNamedSpy: for each spy of the instrument whose name in the current language
// is `name` (exact, case-sensitive): panel 0 := "Lecture en cours...  (name)", ReadZone, the
// result is its RawValue, and panel 0 gets its text back. A SpyException or SubException gives
// -1 for that spy and leaves the reading text; other errors pass on. -1 without an instrument
// or a spy of that name.
std::int32_t ReadNamedSpy(std::string_view name, TDBInstrument* instrument,
                          ZoneMemoryOpener& opener, const ConversionContext& context,
                          StatusBar* status = nullptr);

// WriteNamedSpy: the same search; panel 0 := "Ecriture en cours...  (name)"; the
// value's words written from the last one down to Address (so Address takes the high word),
// then the spy converts the written value as its raw value; the result is its RawValue.
std::int32_t WriteNamedSpy(std::string_view name, TDBInstrument* instrument,
                           ZoneMemoryOpener& opener, std::int32_t value,
                           const ConversionContext& context, StatusBar* status = nullptr);

// The named spies of one instrument (the network view's copy) on a memory opener.
class InstrumentSpies final : public NamedSpies {
 public:
  InstrumentSpies(TDBInstrument* instrument, ZoneMemoryOpener& opener,
                  const ConversionContext& context, StatusBar* status = nullptr)
      : instrument_(instrument), opener_(opener), context_(context), status_(status) {}

  std::int32_t Read(std::string_view name) override {
    return ReadNamedSpy(name, instrument_, opener_, context_, status_);
  }
  std::int32_t Write(std::string_view name, std::int32_t value) override {
    return WriteNamedSpy(name, instrument_, opener_, value, context_, status_);
  }

  TDBInstrument* Instrument() const { return instrument_; }

 private:
  TDBInstrument* instrument_;
  ZoneMemoryOpener& opener_;
  ConversionContext context_;
  StatusBar* status_;
};

}  // namespace zelbus
