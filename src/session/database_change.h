#pragma once

#include <vector>

namespace zelbus::session {

// What an edit of the database, its undo or its redo changed, so that the page refreshes only
// that part. Rows are indexes in the list the part names.
struct DatabaseChange {
  enum class Part {
    // Everything: a database opened, made, imported or closed, or a kind deleted (the
    // instruments' kinds were renumbered).
    kDatabase,
    // The instrument list as a list: instruments added, removed or reordered.
    kInstruments,
    // One instrument's properties: ID, version, check boxes, wake-up time, kind (its picture in
    // the instrument list), upload speed, channels.
    kInstrument,
    // One instrument's names: its caption in the instrument list and its translations.
    kInstrumentNames,
    // One instrument's zones.
    kZones,
    kKinds,
    kChannels,
    kHistory,
  };
  enum class Action {
    // The rows changed in place; no rows: the whole part is to be shown again.
    kChanged,
    // The rows are new, at these indexes once inserted (ascending).
    kInserted,
    // The rows at these indexes before the removal (ascending) are gone.
    kRemoved,
    // rows[new index] = old index, for the whole list.
    kReordered,
  };

  Part part = Part::kDatabase;
  Action action = Action::kChanged;
  // For kInstrument, kInstrumentNames and kZones.
  int instrument = -1;
  std::vector<int> rows;
};

}  // namespace zelbus::session
