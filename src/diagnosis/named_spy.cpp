/*
 * Reads or writes the raw value of each spy of an instrument that has a given name. eachNamed
 * walks all the instrument's Spies, shows the activity text on the status bar, runs the access and
 * takes the spy's LastConversion RawValue. A SpyException or SubException sets -1 and moves on to
 * the next spy without restoring the panel's text. Only the last matching spy's result is
 * returned.
 */
#include "diagnosis/named_spy.h"

#include <fmt/format.h>

#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/text_1252.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// Runs `access` on every spy of that name, `activity` showing the name; the result of the last
// one.
template <typename Access>
std::int32_t eachNamed(std::string_view name, TDBInstrument* instrument, StatusBar* status,
                       const char* activity, Access access) {
  std::int32_t result = -1;
  if (!instrument) return result;
  for (const auto& spy : instrument->Spies) {
    if (spy->GetName() != name) continue;
    // Saved per spy, so the panel can get back the text it had before this access.
    const std::string previous = status ? status->Text(StatusBar::kActivity) : std::string();
    if (status)
      status->SetText(StatusBar::kActivity,
                      fmt::format(fmt::runtime(activity), text1252::toUtf8(name)));
    try {
      access(*spy);
      // A spy that fails after an earlier one succeeded still turns the result to -1.
      result = static_cast<std::int32_t>(spy->LastConversion().RawValue);
    } catch (const SpyException&) {
      result = -1;
      continue;
    } catch (const SubException&) {
      result = -1;
      continue;
    }
    if (status) status->SetText(StatusBar::kActivity, previous);
  }
  return result;
}

}  // namespace

std::int32_t ReadNamedSpy(std::string_view name, TDBInstrument* instrument,
                          ZoneMemoryOpener& opener, const ConversionContext& context,
                          StatusBar* status) {
  return eachNamed(name, instrument, status, ZT("Lecture en cours...  ({})"),
                   [&](TDBSpy& spy) { ReadZone(opener, *instrument, spy, context); });
}

std::int32_t WriteNamedSpy(std::string_view name, TDBInstrument* instrument,
                           ZoneMemoryOpener& opener, std::int32_t value,
                           const ConversionContext& context, StatusBar* status) {
  return eachNamed(name, instrument, status, ZT("Ecriture en cours...  ({})"), [&](TDBSpy& spy) {
    // The signed value is reinterpreted bit for bit, so -1 is written as 0xFFFFFFFF.
    const auto raw = static_cast<std::uint32_t>(value);
    {
      // The opened memory lives only inside this block, so it is released before the spy converts
      // the written value.
      const std::unique_ptr<ZoneMemory> memory = opener.Open(*instrument);
      WriteZoneRaw(*memory, spy, raw, ZoneWriteOrder::kLowFirst);
    }
    spy.RawToReal(raw, context);
  });
}

}  // namespace zelbus
