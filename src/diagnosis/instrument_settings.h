#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/db_instrument.h"
#include "diagnosis/settings_file.h"
#include "diagnosis/status_bar.h"
#include "diagnosis/zone_access.h"

namespace zelbus {

// An instrument's settings carried to the instrument that replaces it: the values of the zones
// the user may edit, saved to a file, compared with an instrument, and written back. The
// instrument is the network view's copy (with NodeNumber and ChannelList); the memory is
// reached through the opener, zone by zone, as the zone list does: a SpyException marks its
// zone "!!!!" and the operation goes on, a SubException marks it "****" and ends the reading
// (the instrument no longer answers). Other errors pass on.

// The zones the settings hold: those with a DispToRaw formula, which the zone list lets the user
// edit, except the words of the WiFi key (a secret that a file carried around must not hold)
// and the zones of the unit rather than of its setting: its own records ("__FAB_ANNMOIS",
// "__TP_ON"...), which a new instrument must keep, and the box's init key, whose value starts
// an action.
bool IsSettingsZone(const TDBSpy& zone);
bool IsSecretZone(const TDBSpy& zone);
bool IsUnitZone(const TDBSpy& zone);

// What an operation tells its caller, and asks it.
struct SettingsEvents {
  // The wait dialog's cancel flag: asked before each zone (and by the conversion scripts).
  std::function<bool()> cancelled;
};

// A zone the instrument did not give or take.
struct SettingsZoneFailure {
  const TDBSpy* zone = nullptr;
  const char* marker = zone_marker::kSpyFailed;  // "!!!!" or "****"
  // The exchange's message.
  std::string message;
};

// --- Saving ---

struct SettingsSaving {
  // The zones read, in the order of the instrument's Spies.
  InstrumentSettings settings;
  std::vector<SettingsZoneFailure> failures;
  // The zones of the WiFi key, left out.
  int secretZones = 0;
  bool cancelled = false;
  // The file was written: every zone was read. Otherwise the file is left as it was.
  bool saved = false;
};

// Reads every settings zone of the instrument and, when all were read, writes the file
// (SaveSettingsFile: replaced whole, or not at all). Panel 0 shows "Lecture de la zone %s
// d'adresse %4.4x..." before each zone and gets its text back at the end. The instrument's name
// and ID are the database's, its version the one the bus reported (the database's without it);
// the date is the conversion clock's. Raises SettingsFileError when the file cannot be written.
SettingsSaving SaveSettings(const std::string& path, ZoneMemoryOpener& opener,
                            TDBInstrument& instrument, const ConversionContext& context,
                            const SettingsEvents& events = {}, StatusBar* status = nullptr);

// --- Comparing ---

// Settings of another instrument: nothing is read nor written.
class SettingsMismatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// Raises SettingsMismatchError unless the settings were saved from an instrument of this ID.
void CheckSettingsInstrument(const InstrumentSettings& settings, const TDBInstrument& instrument);

// A zone of the file that the instrument does not hold as saved.
struct SettingsDifference {
  enum class Kind {
    kValue,        // the instrument holds another value
    kNoZone,       // the instrument's database entry has no settings zone at this address
    kOtherLength,  // it has one there, of another length
    kUnread,       // the instrument did not give its value: `marker`
  };
  Kind kind = Kind::kValue;
  // The zone as the file holds it.
  SettingsZone saved;
  // The instrument's zone at that address, when it has one.
  TDBSpy* zone = nullptr;
  const char* marker = "";
  std::uint32_t instrumentRaw = 0;
  // The displayed values: the instrument's, and the file's raw value converted as the
  // instrument's zone converts (the file's own text when the zone is gone).
  std::string instrumentValue;
  std::string savedValue;

  // The zone's name in the current language, else the file's. UTF-8.
  std::string Name() const;
  // "0100h".
  std::string AddressText() const;
  // In the width of the zone: "03FCh", "00010002h"; the instrument's is empty unless kValue.
  std::string InstrumentRawText() const;
  std::string SavedRawText() const;
  // The columns of a list of differences: "1.05 (041Ah)", "-" for a zone the instrument lacks,
  // the marker for an unread one; the file's "1.02 (03FCh)"; what becomes of the zone when it is
  // not a value that differs ("illisible", "zone absente de la base de l'instrument, non écrite").
  std::string InstrumentText() const;
  std::string SavedText() const;
  std::string Note() const;
  // The ones a restore writes.
  bool Writable() const { return kind == Kind::kValue; }
};

struct SettingsComparison {
  // In the order of the file's zones.
  std::vector<SettingsDifference> differences;
  // Zones read on the instrument.
  int compared = 0;
  // "****": the instrument stopped answering; the zones after it were not read.
  bool silent = false;
  bool cancelled = false;

  // The instrument holds every zone of the file as saved.
  bool Same() const { return differences.empty() && !silent && !cancelled; }
  // Why the comparison did not read every zone; empty when it did.
  std::string Problem() const;
  // How many differences a restore would write.
  int Writable() const;
};

// Reads the instrument's zones that the file holds and lists those that differ. Raises
// SettingsMismatchError first for another instrument's settings. Panels as SaveSettings.
SettingsComparison CompareSettings(const InstrumentSettings& settings, ZoneMemoryOpener& opener,
                                   TDBInstrument& instrument, const ConversionContext& context,
                                   const SettingsEvents& events = {}, StatusBar* status = nullptr);

// --- Restoring ---

// What became of a zone that a restore wrote.
struct SettingsWrite {
  enum class Outcome {
    kWritten,          // written, and read back as saved
    kReadBackDiffers,  // written, but the instrument reads back another value: `readBack`
    kFailed,           // not taken: `marker` and `message`
  };
  // Its place in the comparison's differences.
  std::size_t difference = 0;
  Outcome outcome = Outcome::kWritten;
  std::uint32_t readBack = 0;
  const char* marker = "";
  std::string message;
};

struct SettingsRestoring {
  SettingsComparison comparison;
  // The user saw the list and said yes; false also when there was nothing to write.
  bool confirmed = false;
  // One per zone written or tried, in the comparison's order.
  std::vector<SettingsWrite> writes;
  // "****" while writing: the zones after it were not written.
  bool silent = false;
  bool cancelled = false;

  int Failures() const;
  // Every differing value written and read back as saved.
  bool Complete() const;
  // One line per zone written or tried: "0100h Coefficient := 1.02 (03FCh) : écrite et relue".
  std::string WriteText(const SettingsWrite& write) const;
  // How the restore ended, as its last line: "2 zone(s) écrite(s) et relue(s)", or what went
  // wrong ("restauration abandonnée", "restauration : 1 zone(s) en échec"...).
  std::string Outcome() const;
  // The restore wrote every differing value.
  bool Succeeded() const;
};

// Puts the file's values back: refuses another instrument's settings (SettingsMismatchError)
// before touching the bus, compares, and, when the comparison read every zone and some values
// differ, asks `confirm` with the comparison. Then writes only the differing values, high word
// first as an edit does, each read back and converted (the zone shows what the instrument
// holds). Panel 0 shows "Ecriture de la zone %s d'adresse %4.4x..." before each write. A
// comparison that did not end (silent or cancelled) writes nothing.
SettingsRestoring RestoreSettings(const InstrumentSettings& settings, ZoneMemoryOpener& opener,
                                  TDBInstrument& instrument, const ConversionContext& context,
                                  const std::function<bool(const SettingsComparison&)>& confirm,
                                  const SettingsEvents& events = {}, StatusBar* status = nullptr);

// "Ecriture de la zone %s d'adresse %4.4x...".
std::string WritingZoneText(const TDBSpy& zone);

}  // namespace zelbus
