#include "diagnosis/zone_list.h"

#include <fmt/format.h>

#include "database/language.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

std::string zoneText(const char* pattern, const TDBSpy& zone) {
  // Address is cut to 16 bits before formatting, so %4.4x prints at most four digits: Address 100h
  // gives "0100".
  return formatText(pattern, {text1252::toUtf8(zone.GetName()),
                              std::int64_t{static_cast<std::uint16_t>(zone.Address)}});
}

void notify(const ZoneLoopEvents& events, std::size_t row) {
  if (events.rowChanged) events.rowChanged(row);
}

bool cancelled(const ZoneLoopEvents& events) {
  return events.cancelled && events.cancelled();
}

// Runs a row's read or reset: the row shows the value, or the marker of the failure, which is
// counted. False when the instrument did not answer.
template <typename Operation>
bool runOnRow(ZoneRow& row, ZoneLoopResult& result, Operation operation) {
  try {
    operation();
    row.ShowConversion();
    ++result.done;
  } catch (const SpyException&) {
    row.ShowMarker(zone_marker::kSpyFailed);
    // A SpyException still returns true: the instrument answered but did not confirm, so the loops
    // go on.
    ++result.spyFailures;
  } catch (const SubException&) {
    row.ShowMarker(zone_marker::kSubFailed);
    ++result.subFailures;
    return false;
  }
  return true;
}

void setStatus(StatusBar* status, int panel, const std::string& text) {
  if (status) status->SetText(panel, text);
}

}  // namespace

std::string ReadingZoneText(const TDBSpy& zone) {
  return zoneText(ZT("Lecture de la zone %s d'adresse %4.4x..."), zone);
}

std::string ResettingZoneText(const TDBSpy& zone) {
  return zoneText(ZT("Initialisation de la zone %s d'adresse %4.4x..."), zone);
}

std::string ZoneRow::Name() const {
  return text1252::toUtf8(zone->GetName());
}

std::string ZoneRow::AddressText() const {
  // Address 256 gives "0100h".
  return fmt::format("{:04X}h", static_cast<std::uint32_t>(zone->Address));
}

std::string ZoneRow::LengthText() const {
  return fmt::format("{:04X}h", static_cast<std::uint32_t>(zone->Length));
}

std::string ZoneRow::Hint() const {
  return text1252::toUtf8(NameIn(zone->Hints, CurrentLanguage()));
}

void ZoneRow::ShowConversion() {
  const TDBSpy::Conversion& conversion = zone->LastConversion();
  value = text1252::toUtf8(conversion.DisplayText);
  rawValue = conversion.RawText;
}

void ZoneRow::ShowMarker(const char* marker) {
  value = rawValue = marker;
}

void ZoneList::Fill(TDBInstrument* instrument) {
  instrument_ = instrument;
  rows_.clear();
  if (!instrument) return;
  for (const auto& zone : instrument->Spies) rows_.push_back(ZoneRow{zone.get()});
}

ZoneLoopResult ZoneList::ReadZones(ZoneMemoryOpener& opener, const ConversionContext& context,
                                   std::optional<std::size_t> first, bool onlyFirst,
                                   const ZoneLoopEvents& events, StatusBar* status) {
  ZoneLoopResult result;
  // Panel 3 is emptied even when nothing is read. The restorer is built before the early returns,
  // so panel 0 is put back on every exit, including an exception.
  setStatus(status, StatusBar::kStatistics, "");
  const StatusRestorer restore(status, StatusBar::kActivity);
  if (!instrument_) return result;
  const std::size_t start = first.value_or(0);
  if (start >= rows_.size()) return result;
  // With onlyFirst the loop still walks to the last row, but it skips every row that does not
  // refer to the starting row's zone.
  const TDBSpy* only = onlyFirst ? rows_[start].zone : nullptr;
  const ConversionContext scripts = CancellableContext(context, events.cancelled);
  for (std::size_t r = start; r < rows_.size(); ++r) {
    // Before a row, the cancel is checked only for RefreshAll. The check after each row applies to
    // both kinds.
    if (!onlyFirst && cancelled(events)) {
      result.cancelled = true;
      break;
    }
    ZoneRow& row = rows_[r];
    if (only && row.zone != only) continue;
    row.ShowMarker(zone_marker::kUnread);
    setStatus(status, StatusBar::kActivity, ReadingZoneText(*row.zone));
    notify(events, r);
    const bool answered =
        runOnRow(row, result, [&] { ReadZone(opener, *instrument_, *row.zone, scripts); });
    notify(events, r);
    // A silent instrument ends the reading.
    if (!answered) break;
    // The cancel may have cut the row's script short.
    if (cancelled(events)) {
      result.cancelled = true;
      break;
    }
  }
  return result;
}

ZoneLoopResult ZoneList::ResetAll(ZoneMemoryOpener& opener, const ConversionContext& context,
                                  const ZoneLoopEvents& events, StatusBar* status) {
  ZoneLoopResult result;
  setStatus(status, StatusBar::kStatistics, "");
  const StatusRestorer restore(status, StatusBar::kActivity);
  if (!instrument_) return result;
  const ConversionContext scripts = CancellableContext(context, events.cancelled);
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    if (cancelled(events)) {
      result.cancelled = true;
      break;
    }
    ZoneRow& row = rows_[r];
    TDBSpy& zone = *row.zone;
    // A ResetMode of 0 leaves the row as it was, with no marker and no write.
    if (zone.ResetMode == 0) continue;
    // The reset value is computed from the clock of the caller's context.
    const std::optional<std::uint32_t> raw = zone.ResetRawValue(context.clock);
    // A mode the database does not know has no reset value.
    if (!raw) continue;
    row.ShowMarker(zone_marker::kUnread);
    setStatus(status, StatusBar::kActivity, ResettingZoneText(zone));
    notify(events, r);
    // The reset goes on past a silent instrument.
    runOnRow(row, result, [&] {
      {
        // The memory is freed before the conversion, as in ReadZone.
        const std::unique_ptr<ZoneMemory> memory = opener.Open(*instrument_);
        WriteZoneRaw(*memory, zone, *raw, ZoneWriteOrder::kHighFirst);
      }
      zone.RawToReal(*raw, scripts);
    });
    notify(events, r);
  }
  return result;
}

std::optional<std::string> ZoneList::BeginEdit(std::size_t row, const ConversionContext& context) {
  // A row outside the list refuses the edit.
  if (row >= rows_.size()) return std::nullopt;
  return ZoneEditText(*rows_[row].zone, context);
}

bool ZoneList::EndEdit(std::size_t row, ZoneMemoryOpener& opener, std::string_view text,
                       const ConversionContext& context) {
  // Without an instrument, or for a row outside the list, nothing is written and the call returns
  // false.
  if (!instrument_ || row >= rows_.size()) return false;
  ZoneRow& target = rows_[row];
  try {
    // A ConversionError, or any other exception, passes on from here and leaves the row's texts
    // unchanged.
    WriteZoneValue(opener, *instrument_, *target.zone, text, context);
    target.ShowConversion();
    return true;
  } catch (const SubException&) {
    target.ShowMarker(zone_marker::kSubFailed);
  } catch (const SpyException&) {
    target.ShowMarker(zone_marker::kSpyFailed);
  }
  return false;
}

}  // namespace zelbus
