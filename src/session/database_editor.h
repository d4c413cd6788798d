#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/database_document.h"
#include "database/db_channel.h"
#include "database/db_instrument_kind.h"
#include "database/db_spy.h"
#include "database/zelbus_db.h"
#include "session/database_change.h"
#include "session/edit_history.h"
#include "session/name_list_edit.h"

namespace zelbus::session {

// Whose names an edit of names works on.
struct NameOwner {
  enum class Kind { kInstrument, kZone, kKind, kChannel };

  static NameOwner Instrument(int instrument) { return {Kind::kInstrument, instrument, -1}; }
  static NameOwner Zone(int instrument, int zone) { return {Kind::kZone, instrument, zone}; }
  static NameOwner InstrumentKind(int kind) { return {Kind::kKind, kind, -1}; }
  static NameOwner Channel(int channel) { return {Kind::kChannel, channel, -1}; }

  Kind kind = Kind::kInstrument;
  // The instrument, kind or channel.
  int index = 0;
  // The zone of the instrument.
  int zone = -1;
};

// One item of an instrument's channel check list.
enum class ChannelState { kUnchecked, kChecked, kGrayed };
struct ChannelItem {
  // 21..238.
  int channel = 21;
  ChannelState state = ChannelState::kUnchecked;

  bool operator==(const ChannelItem&) const = default;
};

enum class InstrumentSortKey { kName, kID, kKind };

// The instrument database being edited, its file, and the rules of every edit. Each edit is one
// undoable step; what it changed is told through OnChange, and so are its undo and redo.
//
// Indexes are positions in the database's lists; an index out of its list, an edit without a
// database, or a value outside the range the page's controls allow is a std::logic_error (a
// fault of the caller). Edits the rules refuse are EditRefused, with the text to show. Texts
// given and returned are UTF-8; the model holds Windows-1252. An edit that changes nothing makes
// no step.
class DatabaseEditor {
 public:
  using Change = DatabaseChange;

  static constexpr int kFirstChannel = 21;
  static constexpr int kLastChannel = 238;
  static constexpr int kChannelCount = kLastChannel - kFirstChannel + 1;

  DatabaseEditor() = default;
  DatabaseEditor(const DatabaseEditor&) = delete;
  DatabaseEditor& operator=(const DatabaseEditor&) = delete;

  // Told after every edit, undo, redo, and after the database is made, opened, imported or
  // closed.
  std::function<void(const Change&)> OnChange;

  // --- Files, with the lock of the database file. New, Open, ImportJson and Close forget the
  // undo steps.
  void New();
  // Returns the warning to show when the file opens in read-only mode. A failure leaves no
  // database open and passes the error (DatabaseError, StreamError) on.
  std::optional<std::string> Open(const std::string& path, const ConfirmFunction& confirm = {});
  // To the current file; a database with no file name is a std::logic_error (ask for a name and
  // call SaveAs). In read-only mode the file refuses to be written (DatabaseError).
  void Save();
  void SaveAs(const std::string& path);
  void Close();
  // The database's JSON form, written whole or not at all; DatabaseError when it cannot be.
  void ExportJson(const std::string& path) const;
  // A new database with no file name from the JSON form. Modified until saved. On failure
  // (DatabaseError naming the file) the open database stays as it was.
  void ImportJson(const std::string& path);

  bool HasDatabase() const { return document_.HasDatabase(); }
  // Empty for a new or imported database.
  const std::string& FileName() const { return document_.FileName(); }
  bool ReadOnly() const { return document_.ReadOnly(); }
  // Changes since the database was made, opened or saved; undoing back to that state ends it.
  bool Modified() const { return history_.Modified(); }

  const TZelbusDB& Database() const { return document_.Database(); }

  // --- Undo and redo.
  void Undo();
  void Redo();
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }

  // --- Instruments.
  // Appends an instrument with the model's defaults; returns its index.
  int AddInstrument();
  void DeleteInstrument(int instrument);
  // The CF_TDBInstrument clipboard data of the instrument.
  std::vector<std::uint8_t> CopyInstrument(int instrument) const;
  // Appends the instrument the clipboard data holds; returns its index. Data that cannot be read
  // is a StreamError and changes nothing.
  int PasteInstrument(const std::vector<std::uint8_t>& bytes);
  // Sets the French (1036) name; nothing changes when the instrument has none.
  void SetInstrumentCaption(int instrument, std::string_view text);
  void SetID(int instrument, int id);
  // The version as shown (2.3); stores the tenths rounded (23), 0..255.
  void SetVersion(int instrument, double shown);
  void SetFlashable(int instrument, bool on);
  void SetHasNmeaInput(int instrument, bool on);
  void SetSleepable(int instrument, bool on);
  // 3..255 seconds.
  void SetWakeUpTime(int instrument, int seconds);
  // An index of the kinds, or -1 for none.
  void SetKindIndex(int instrument, int kind);
  // 9600, 19200, 38400, 57600 or 115200.
  void SetUploadSpeed(int instrument, int baud);
  // Rebuilds ChannelList from the check list's items in their order: a checked item as its
  // channel, a grayed one as its channel + 256, an unchecked one not at all.
  void SetChannelStates(int instrument, const std::vector<ChannelItem>& items);
  // Sorts the instruments by caption (case-blind), ID or kind; ascending, then descending when
  // the same key is used again, and so on.
  void SortInstruments(InstrumentSortKey key);
  // order[new index] = old index, every instrument once.
  void ReorderInstruments(const std::vector<int>& order);

  // --- Names of an instrument, a zone, a kind or a channel (rows as in name_list_edit.h).
  // Returns the new name's row; EditRefused when the language is there already.
  int AddName(const NameOwner& owner, std::int32_t language);
  void ChangeLanguage(const NameOwner& owner, int row, std::int32_t language);
  void DeleteName(const NameOwner& owner, int row);
  void RenameName(const NameOwner& owner, int row, std::string_view text);
  void ReorderNames(const NameOwner& owner, const std::vector<int>& order);

  // --- Zones of an instrument.
  // Appends a zone with the model's defaults; returns its index.
  int AddZone(int instrument);
  // The zone takes the stored fields of `zone` (the zone editor's copy).
  void ReplaceZone(int instrument, int zone, const TDBSpy& from);
  // Removes the zones of these rows, in any order.
  void DeleteZones(int instrument, const std::vector<int>& rows);
  // The CF_TSpyList clipboard data of copies of these zones, in list order.
  std::vector<std::uint8_t> CopyZones(int instrument, const std::vector<int>& rows) const;
  // Appends independent copies of the zones the clipboard data holds; returns the first new
  // index, or -1 when the data holds no zone. Data that cannot be read is a StreamError and
  // changes nothing.
  int PasteZones(int instrument, const std::vector<std::uint8_t>& bytes);
  // Sets the zone's first name, whatever its language.
  void SetZoneCaption(int instrument, int zone, std::string_view text);
  // order[new index] = old index, every zone once.
  void ReorderZones(int instrument, const std::vector<int>& order);

  // --- Kinds.
  int AddKind();
  void ReplaceKind(int kind, const TDBInstrumentKind& from);
  // The instruments of that kind get none (-1); those of a higher kind drop by one.
  void DeleteKind(int kind);
  // Sets the French (1036) name; nothing changes when the kind has none.
  void SetKindCaption(int kind, std::string_view text);

  // --- Predefined channels.
  // Whether a channel can be added: fewer than 218 and a free address from 21 to 238.
  bool CanAddChannel() const;
  // Sorts the channels by address and appends one at the lowest free address from 21; returns
  // its index. EditRefused when CanAddChannel() is false.
  int NewChannel();
  void ReplaceChannel(int channel, const TDBChannel& from);
  void DeleteChannel(int channel);
  // Sets the French (1036) name; nothing changes when the channel has none.
  void SetChannelCaption(int channel, std::string_view text);

  // --- History: lines separated by LF or CR LF; stored with CR LF. Successive changes of the
  // text make one undo step.
  void SetHistory(std::string_view text);

 private:
  TZelbusDB& database();
  const TZelbusDB& database() const;
  // One step for an edit of the owner's names; none when the edit changes nothing.
  void editNames(const NameOwner& owner, const std::function<void(NameList&)>& edit);
  // Runs the step's redo, keeps it for undo and tells what changed.
  void perform(EditStep step);
  void tell(const Change& change);
  // After a new database: no steps, nothing modified, no sort to reverse.
  void startOver(bool modified);

  DatabaseDocument document_;
  EditHistory history_;
  std::optional<InstrumentSortKey> lastSortKey_;
  bool lastSortDescending_ = false;
};

// The check list of an instrument's channels, 21 to 238 in order, from its ChannelList.
std::vector<ChannelItem> ChannelItemsOf(const TDBInstrument& instrument);

}  // namespace zelbus::session
