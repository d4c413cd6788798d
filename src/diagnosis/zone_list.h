#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/db_instrument.h"
#include "diagnosis/status_bar.h"
#include "diagnosis/zone_access.h"

namespace zelbus {

// One row of the zone list of the "Diagnostic" page: a zone of the selected
// instrument and the two value columns. Every text is UTF-8.
struct ZoneRow {
  TDBSpy* zone = nullptr;
  std::string value = zone_marker::kUnread;     // "Valeur": DisplayText or a marker
  std::string rawValue = zone_marker::kUnread;  // "Valeur brute": RawText or a marker

  // "Zone": the name in the current language, else the French one.
  std::string Name() const;
  // "Adresse" and "Longueur": "0100h", "0002h".
  std::string AddressText() const;
  std::string LengthText() const;
  // The tool tip: the description in the current language, else the French one.
  std::string Hint() const;

  void ShowConversion();
  void ShowMarker(const char* marker);
};

// What a loop over the rows tells the page, and asks it.
struct ZoneLoopEvents {
  // The wait dialog's cancel flag ("Annuler").
  std::function<bool()> cancelled;
  // A row's texts changed: make it visible and let the window repaint.
  std::function<void(std::size_t row)> rowChanged;
};

// How a loop ended.
struct ZoneLoopResult {
  int done = 0;         // zones read, or reset, with a value
  int spyFailures = 0;  // rows marked "!!!!"
  int subFailures = 0;  // rows marked "****"
  bool cancelled = false;
};

// The zone list of the selected instrument, in the order of the instrument's Spies. The
// instrument is the network view's copy (it carries NodeNumber and ChannelList), and owns the
// zones; the list only refers to them.
class ZoneList {
 public:
  ZoneList() = default;
  explicit ZoneList(TDBInstrument* instrument) { Fill(instrument); }

  // One row per zone, each "????"; none without an instrument.
  void Fill(TDBInstrument* instrument);
  TDBInstrument* Instrument() const { return instrument_; }
  std::vector<ZoneRow>& Rows() { return rows_; }
  const std::vector<ZoneRow>& Rows() const { return rows_; }

  // The read loop of ReadZones. From row `first` (the selected one; the first row
  // when none) to the last: with `onlyFirst` (RefreshSelected) only the rows of that row's
  // zone are read, otherwise (RefreshAll) the loop stops before a row once the cancel flag is
  // set. Panel 3 is emptied and panel 0, which shows "Lecture de la zone %s d'adresse %4.4x…"
  // before each zone, is put back at the end whatever happens. A SpyException marks its row
  // "!!!!" and the loop goes on; a SubException marks it "****" and ends the loop; other
  // errors pass on. The conversion scripts of both loops ask the cancel flag too (unless the
  // context brings its own): a row whose script it cut ends the loop as cancelled.
  ZoneLoopResult ReadZones(ZoneMemoryOpener& opener, const ConversionContext& context,
                           std::optional<std::size_t> first, bool onlyFirst,
                           const ZoneLoopEvents& events, StatusBar* status = nullptr);

  // The reset loop of "Tout réinitialiser" (ResetAll): for each row in order whose
  // zone has a reset mode, stopping before a row once the cancel flag is set: "????",
  // "Initialisation de la zone %s d'adresse %4.4x…" in panel 0, the zone's reset raw value
  // (from the conversion clock's local date and time) written high word first, and the value
  // converted back. SpyException ("!!!!") and SubException ("****") mark the row and the reset
  // goes on; any other error ends it. Panels as ReadZones.
  ZoneLoopResult ResetAll(ZoneMemoryOpener& opener, const ConversionContext& context,
                          const ZoneLoopEvents& events, StatusBar* status = nullptr);

  // The in-place edit of the "Valeur" column: whether it may start (and the text it starts
  // with), then the write of the text typed. A SubException or SpyException marks the row and
  // is not raised again (false); a text that is no number, or whose conversion to raw
  // fails, raises ConversionError and writes nothing, as other errors pass on.
  std::optional<std::string> BeginEdit(std::size_t row, const ConversionContext& context);
  bool EndEdit(std::size_t row, ZoneMemoryOpener& opener, std::string_view text,
               const ConversionContext& context);

 private:
  TDBInstrument* instrument_ = nullptr;
  std::vector<ZoneRow> rows_;
};

// The texts of the status panel: "Lecture de la zone %s d'adresse %4.4x...".
std::string ReadingZoneText(const TDBSpy& zone);
std::string ResettingZoneText(const TDBSpy& zone);

}  // namespace zelbus
