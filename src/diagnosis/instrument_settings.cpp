/*
 * Saves an instrument's settings zones to a file, compares a saved file with the instrument, and
 * writes back the values that differ. SaveSettings reads each settings zone through the opener and
 * keeps its raw value and its displayed text. CompareSettings reads the zones a file names and
 * lists only those that differ or cannot be compared. RestoreSettings runs that comparison, asks
 * for confirmation, then writes and reads back each writable difference. Each operation shows the
 * zone in progress in the status bar and checks the cancel function before and after each zone
 * read; the result structures turn their flags and lists into texts for the user.
 */
#include "diagnosis/instrument_settings.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "database/language.h"
#include "diagnosis/zone_list.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {

// The words of the WiFi key, by their French names: "WiFi_WPA_1"… two characters each.
constexpr std::string_view kSecretPrefix = "WiFi_WPA_";
// The unit's own records: manufacturing and build dates, hours of use, counters.
constexpr std::string_view kRecordPrefix = "__";
// The box's init key: the value written starts an action (formatting the card...).
constexpr std::string_view kCommandZone = "SIMUL_TOUCHE_INIT";

bool cancelled(const SettingsEvents& events) {
  // Without a cancel function, the operation can never be cancelled.
  return events.cancelled && events.cancelled();
}

void setActivity(StatusBar* status, const std::string& text) {
  if (status) status->SetText(StatusBar::kActivity, text);
}

// An operation's status bar: the statistics emptied, the activity put back at the end.
class StatusScope {
 public:
  explicit StatusScope(StatusBar* status) : restore_(status, StatusBar::kActivity) {
    // The statistics text is cleared at once, and a null status bar is accepted.
    if (status) status->SetText(StatusBar::kStatistics, "");
  }

 private:
  StatusRestorer restore_;
};

std::string utcDate(Clock& clock) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock.wallNow());
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  // The date is ISO 8601 in UTC with a trailing Z; gmtime_r is the reentrant form of gmtime.
  return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", utc);
}

std::string displayText(const TDBSpy& zone) {
  return text1252::toUtf8(zone.LastConversion().DisplayText);
}

// The instrument's settings zone at an address, if it has one.
TDBSpy* settingsZoneAt(TDBInstrument& instrument, std::uint16_t address) {
  for (const auto& zone : instrument.Spies)
    if (IsSettingsZone(*zone) && (zone->Address & 0xFFFF) == address) return zone.get();
  return nullptr;
}

// A raw value shown as a zone of that length shows it.
std::string rawText(std::int32_t length, std::uint32_t raw) {
  // Length 2 gives eight hex digits and any other length gives four, so raw 0x1A in a length-1
  // zone shows as "001Ah".
  return fmt::format("{:0{}X}h", raw, length == 2 ? 8 : 4);
}

// The file's value shown as the instrument's zone shows its own, in the same units: converted
// by a copy of the zone, which keeps the instrument's value.
std::string convertedText(const TDBSpy& zone, std::uint32_t raw, const ConversionContext& context) {
  TDBSpy copy;
  copy.Assign(zone);
  copy.RawToReal(raw, context);
  return displayText(copy);
}

std::string versionText(std::int32_t version) {
  // Version 12 gives "1.2".
  return fmt::format("{}.{}", version / 10, version % 10);
}

}  // namespace

bool IsSecretZone(const TDBSpy& zone) {
  // Names are always compared in French, whatever the user's language, so the prefixes match
  // against the same names every time.
  return NameIn(zone.Names, language::kFrench).starts_with(kSecretPrefix);
}

bool IsUnitZone(const TDBSpy& zone) {
  const std::string name = NameIn(zone.Names, language::kFrench);
  return name.starts_with(kRecordPrefix) || name == kCommandZone;
}

bool IsSettingsZone(const TDBSpy& zone) {
  // A settings zone needs a DispToRaw conversion and must be neither secret nor a unit record.
  // SaveSettings applies these tests one by one so that it can count the secret zones.
  return !zone.DispToRaw.empty() && !IsSecretZone(zone) && !IsUnitZone(zone);
}

std::string WritingZoneText(const TDBSpy& zone) {
  return formatText(
      ZT("Ecriture de la zone %s d'adresse %4.4x..."),
      {text1252::toUtf8(zone.GetName()), std::int64_t{static_cast<std::uint16_t>(zone.Address)}});
}

SettingsSaving SaveSettings(const std::string& path, ZoneMemoryOpener& opener,
                            TDBInstrument& instrument, const ConversionContext& context,
                            const SettingsEvents& events, StatusBar* status) {
  SettingsSaving saving;
  InstrumentSettings& settings = saving.settings;
  settings.id = instrument.ID;
  // The version the instrument reports on the bus is preferred to the database's, so the file
  // records the version that was actually read.
  settings.version = instrument.BusNode ? instrument.BusNode->identity.version : instrument.Version;
  settings.name = text1252::toUtf8(instrument.GetName());
  settings.date = utcDate(context.clock);
  {
    const StatusScope scope(status);
    const ConversionContext scripts = CancellableContext(context, events.cancelled);
    for (const auto& zone : instrument.Spies) {
      // Zones that are not settings are skipped silently, except secret zones, which are only
      // counted.
      if (zone->DispToRaw.empty() || IsUnitZone(*zone)) continue;
      if (IsSecretZone(*zone)) {
        ++saving.secretZones;
        continue;
      }
      if (cancelled(events)) {
        saving.cancelled = true;
        break;
      }
      setActivity(status, ReadingZoneText(*zone));
      try {
        ReadZone(opener, instrument, *zone, scripts);
      } catch (const SpyException& e) {
        // A SpyException fails only this zone and the loop goes on. A SubException also records
        // the failure, but it stops the loop.
        saving.failures.push_back({zone.get(), zone_marker::kSpyFailed, e.what()});
        continue;
      } catch (const SubException& e) {
        saving.failures.push_back({zone.get(), zone_marker::kSubFailed, e.what()});
        break;
      }
      // The cancel may have cut the zone's script short.
      if (cancelled(events)) {
        saving.cancelled = true;
        break;
      }
      // The address is kept to 16 bits, the same width that settingsZoneAt compares.
      settings.zones.push_back({static_cast<std::uint16_t>(zone->Address), zone->Length,
                                text1252::toUtf8(zone->GetName()), zone->LastConversion().RawValue,
                                displayText(*zone)});
    }
  }
  // A file that lacks a zone would leave that setting silently behind.
  if (saving.cancelled || !saving.failures.empty()) return saving;
  // The status scope has closed by this point, so the activity text is back before the file is
  // written.
  SaveSettingsFile(path, settings);
  saving.saved = true;
  return saving;
}

void CheckSettingsInstrument(const InstrumentSettings& settings, const TDBInstrument& instrument) {
  // Only the ID has to match, so a file saved from another version of the same instrument is
  // accepted. The mismatch text shows both instruments.
  if (settings.id == instrument.ID) return;
  throw SettingsMismatchError(fmt::format(
      fmt::runtime(ZT("ces réglages sont ceux d'un instrument ID {} ({} v{}), pas de cet "
                      "instrument ID {} ({}) : rien n'est lu ni écrit")),
      settings.id, settings.name, versionText(settings.version), instrument.ID,
      text1252::toUtf8(instrument.GetName())));
}

std::string SettingsDifference::Name() const {
  // Without a matching zone, the name stored in the file is shown instead.
  return zone ? text1252::toUtf8(zone->GetName()) : saved.name;
}

std::string SettingsDifference::AddressText() const {
  return fmt::format("{:04X}h", saved.address);
}

std::string SettingsDifference::InstrumentRawText() const {
  // Only a zone that was read has an instrument raw value to show.
  return kind == Kind::kValue ? rawText(saved.length, instrumentRaw) : std::string();
}

std::string SettingsDifference::SavedRawText() const {
  return rawText(saved.length, saved.raw);
}

namespace {

std::string valueWithRaw(const std::string& value, const std::string& raw) {
  return fmt::format("{} ({})", value, raw);
}

}  // namespace

std::string SettingsDifference::InstrumentText() const {
  switch (kind) {
    case Kind::kValue: return valueWithRaw(instrumentValue, InstrumentRawText());
    case Kind::kUnread: return marker;
    case Kind::kNoZone:
    case Kind::kOtherLength: break;
  }
  // A missing zone or one of another length has nothing to show from the instrument.
  return "-";
}

std::string SettingsDifference::SavedText() const {
  return valueWithRaw(savedValue, SavedRawText());
}

std::string SettingsDifference::Note() const {
  switch (kind) {
    case Kind::kValue: break;
    case Kind::kNoZone: return ZT("zone absente de la base de l'instrument, non écrite");
    case Kind::kOtherLength:
      return fmt::format(
          fmt::runtime(
              ZT("longueur {} dans la base de l'instrument, {} dans le fichier, non écrite")),
          zone ? zone->Length : 0, saved.length);
    case Kind::kUnread: return ZT("illisible");
  }
  return {};
}

std::string SettingsComparison::Problem() const {
  // Problems are reported in order of priority: an instrument that stopped answering, then a
  // cancel, then zones that could not be read. An empty text means there was no problem.
  if (silent) return ZT("comparaison interrompue : l'instrument ne répond plus (****)");
  if (cancelled) return ZT("comparaison annulée");
  const auto unread = std::count_if(differences.begin(), differences.end(), [](const auto& d) {
    return d.kind == SettingsDifference::Kind::kUnread;
  });
  if (unread > 0)
    return fmt::format(
        fmt::runtime(ZT("{} zone(s) illisible(s) (!!!!), l'instrument n'a pas confirmé l'adresse")),
        unread);
  return {};
}

int SettingsComparison::Writable() const {
  return static_cast<int>(std::count_if(differences.begin(), differences.end(),
                                        [](const auto& d) { return d.Writable(); }));
}

std::string SettingsRestoring::WriteText(const SettingsWrite& write) const {
  const SettingsDifference& d = comparison.differences[write.difference];
  const std::string target = fmt::format("{} {} := {}", d.AddressText(), d.Name(), d.SavedText());
  switch (write.outcome) {
    case SettingsWrite::Outcome::kWritten:
      return fmt::format(fmt::runtime(ZT("{} : écrite et relue")), target);
    case SettingsWrite::Outcome::kReadBackDiffers:
      return fmt::format(fmt::runtime(ZT("{} : ÉCHEC, l'instrument relit {}")), target,
                         valueWithRaw(displayText(*d.zone), d.zone->LastConversion().RawText));
    case SettingsWrite::Outcome::kFailed:
      return fmt::format(fmt::runtime(ZT("{} : ÉCHEC {} ({})")), target, write.marker,
                         write.message);
  }
  return target;
}

std::string SettingsRestoring::Outcome() const {
  if (!confirmed) {
    // Nothing was written, and the reason is reported in this order: a problem, no difference, no
    // writable difference, or a refusal at the confirmation.
    if (const std::string problem = comparison.Problem(); !problem.empty())
      return problem + ZT(" : rien n'est écrit");
    if (comparison.differences.empty()) return ZT("aucune différence : rien à écrire");
    if (comparison.Writable() == 0) return ZT("aucune valeur à écrire");
    return ZT("restauration abandonnée");
  }
  if (silent) return ZT("restauration interrompue : l'instrument ne répond plus (****)");
  if (cancelled) return ZT("restauration annulée");
  // Unread zones found by the comparison are still reported after the writes, and they take
  // precedence over write failures.
  if (const std::string problem = comparison.Problem(); !problem.empty()) return problem;
  if (Failures() > 0)
    return fmt::format(fmt::runtime(ZT("restauration : {} zone(s) en échec")), Failures());
  return fmt::format(fmt::runtime(ZT("{} zone(s) écrite(s) et relue(s)")), writes.size());
}

bool SettingsRestoring::Succeeded() const {
  if (!confirmed)
    return comparison.Problem().empty() &&
           (comparison.differences.empty() || comparison.Writable() == 0);
  return !silent && !cancelled && comparison.Problem().empty() && Failures() == 0;
}

SettingsComparison CompareSettings(const InstrumentSettings& settings, ZoneMemoryOpener& opener,
                                   TDBInstrument& instrument, const ConversionContext& context,
                                   const SettingsEvents& events, StatusBar* status) {
  CheckSettingsInstrument(settings, instrument);
  SettingsComparison comparison;
  const StatusScope scope(status);
  const ConversionContext scripts = CancellableContext(context, events.cancelled);
  for (const SettingsZone& saved : settings.zones) {
    SettingsDifference difference;
    difference.saved = saved;
    difference.savedValue = saved.value;
    // Zones are found by address, not by name.
    difference.zone = settingsZoneAt(instrument, saved.address);
    if (!difference.zone) {
      difference.kind = SettingsDifference::Kind::kNoZone;
      comparison.differences.push_back(std::move(difference));
      continue;
    }
    TDBSpy& zone = *difference.zone;
    // A zone that is missing or has another length is listed without being read, and Note reports
    // it as not written.
    if (zone.Length != saved.length) {
      difference.kind = SettingsDifference::Kind::kOtherLength;
      comparison.differences.push_back(std::move(difference));
      continue;
    }
    if (cancelled(events)) {
      comparison.cancelled = true;
      break;
    }
    setActivity(status, ReadingZoneText(zone));
    try {
      ReadZone(opener, instrument, zone, scripts);
    } catch (const SpyException&) {
      difference.kind = SettingsDifference::Kind::kUnread;
      difference.marker = zone_marker::kSpyFailed;
      difference.instrumentValue = zone_marker::kSpyFailed;
      comparison.differences.push_back(std::move(difference));
      continue;
    } catch (const SubException&) {
      difference.kind = SettingsDifference::Kind::kUnread;
      difference.marker = zone_marker::kSubFailed;
      difference.instrumentValue = zone_marker::kSubFailed;
      comparison.differences.push_back(std::move(difference));
      // The instrument no longer answers, so the zone is listed as unread and the comparison
      // stops.
      comparison.silent = true;
      break;
    }
    if (cancelled(events)) {
      comparison.cancelled = true;
      break;
    }
    // `compared` counts the zones actually read, whether their values were equal or not.
    ++comparison.compared;
    difference.instrumentRaw = zone.LastConversion().RawValue;
    // An equal raw value is not listed, so `differences` holds only zones that differ or could not
    // be compared.
    if (difference.instrumentRaw == saved.raw) continue;
    difference.instrumentValue = displayText(zone);
    // The saved value is converted only for zones whose raw values differ.
    difference.savedValue = convertedText(zone, saved.raw, scripts);
    comparison.differences.push_back(std::move(difference));
  }
  return comparison;
}

int SettingsRestoring::Failures() const {
  return static_cast<int>(std::count_if(writes.begin(), writes.end(), [](const SettingsWrite& w) {
    return w.outcome != SettingsWrite::Outcome::kWritten;
  }));
}

bool SettingsRestoring::Complete() const {
  // An unread zone makes the restore incomplete even when every write succeeded.
  const bool unread = std::any_of(
      comparison.differences.begin(), comparison.differences.end(),
      [](const SettingsDifference& d) { return d.kind == SettingsDifference::Kind::kUnread; });
  return !comparison.silent && !comparison.cancelled && !unread && !silent && !cancelled &&
         Failures() == 0;
}

SettingsRestoring RestoreSettings(const InstrumentSettings& settings, ZoneMemoryOpener& opener,
                                  TDBInstrument& instrument, const ConversionContext& context,
                                  const std::function<bool(const SettingsComparison&)>& confirm,
                                  const SettingsEvents& events, StatusBar* status) {
  SettingsRestoring restoring;
  restoring.comparison = CompareSettings(settings, opener, instrument, context, events, status);
  const SettingsComparison& comparison = restoring.comparison;
  // A silent or cancelled comparison, or one with nothing writable, returns without asking the
  // user, and `confirmed` stays false.
  if (comparison.silent || comparison.cancelled) return restoring;
  const auto& differences = comparison.differences;
  if (std::none_of(differences.begin(), differences.end(),
                   [](const SettingsDifference& d) { return d.Writable(); }))
    return restoring;
  // A missing confirm function counts as No.
  restoring.confirmed = confirm && confirm(comparison);
  if (!restoring.confirmed) return restoring;

  const StatusScope scope(status);
  const ConversionContext scripts = CancellableContext(context, events.cancelled);
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const SettingsDifference& difference = differences[i];
    if (!difference.Writable()) continue;
    if (cancelled(events)) {
      restoring.cancelled = true;
      break;
    }
    TDBSpy& zone = *difference.zone;
    setActivity(status, WritingZoneText(zone));
    SettingsWrite write;
    write.difference = i;
    try {
      // The memory is opened for each write and released at the end of the try block.
      const std::unique_ptr<ZoneMemory> memory = opener.Open(instrument);
      // The saved raw value is written high part first, then read back from the same memory to
      // check it.
      WriteZoneRaw(*memory, zone, difference.saved.raw, ZoneWriteOrder::kHighFirst);
      write.readBack = ReadZoneRaw(*memory, zone);
    } catch (const SpyException& e) {
      write.outcome = SettingsWrite::Outcome::kFailed;
      write.marker = zone_marker::kSpyFailed;
      write.message = e.what();
    } catch (const SubException& e) {
      write.outcome = SettingsWrite::Outcome::kFailed;
      write.marker = zone_marker::kSubFailed;
      write.message = e.what();
      restoring.silent = true;
    }
    if (write.outcome != SettingsWrite::Outcome::kFailed) {
      // The zone shows what the instrument now holds.
      zone.RawToReal(write.readBack, scripts);
      if (write.readBack != difference.saved.raw)
        write.outcome = SettingsWrite::Outcome::kReadBackDiffers;
    }
    restoring.writes.push_back(std::move(write));
    // A silent instrument ends the restore, and its failed write is still kept in `writes`.
    if (restoring.silent) break;
  }
  return restoring;
}

}  // namespace zelbus
