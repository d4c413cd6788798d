/*
 * Implements the undoable editing of the open database. Each edit builds an EditStep whose redo
 * and undo closures act on the TZelbusDB passed to them when they run; they find records again by
 * index through the ListOf and FieldOf accessors, and they keep record contents as serialized
 * bytes. perform runs redo, pushes the step onto history_ and reports the returned DatabaseChange
 * through OnChange, while Undo and Redo replay the stored closures and report the same way.
 * Opening, making, importing and closing a database go through startOver and announce a
 * whole-database change. An edit that would change nothing pushes no step.
 */
#include "session/database_editor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <sstream>
#include <system_error>

#include "database/database_json.h"
#include "database/language.h"
#include "database/spy_list.h"
#include "platform/atomic_file.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"
#include "platform/texts.h"
#include "session/list_order.h"

namespace zelbus::session {

namespace {

using Part = DatabaseChange::Part;
using Action = DatabaseChange::Action;
using Bytes = std::vector<std::uint8_t>;

// Successive changes of the history text make one step.
constexpr int kHistoryTyping = 1;

// The only baud rates SetUploadSpeed accepts; any other value is refused before a step is built.
constexpr int kUploadSpeeds[] = {9600, 19200, 38400, 57600, 115200};

// The accessors resolve the list or field again, from the database passed in, each time a step
// runs; a step never holds a reference into the records.
template <typename Record>
using ListOf = std::function<RecordList<Record>&(TZelbusDB&)>;
template <typename Value>
using FieldOf = std::function<Value&(TZelbusDB&)>;

// Steps keep records as their value-stream bytes: compact, and independent of the objects the
// database holds when the step runs.
template <typename Record>
Bytes bytesOf(const Record& record) {
  ValueWriter writer;
  record.WriteData(writer);
  return writer.take();
}

template <typename Record>
std::unique_ptr<Record> recordFrom(const Bytes& bytes) {
  auto record = std::make_unique<Record>();
  ValueReader reader(bytes);
  record->ReadData(reader);
  return record;
}

template <typename Item>
Item& itemAt(std::vector<Item>& items, int index) {
  // Throws out_of_range for a negative index or one past the end, so a stale index in a step fails
  // loudly.
  if (index < 0 || static_cast<std::size_t>(index) >= items.size())
    throw std::out_of_range("no record at this index");
  return items[static_cast<std::size_t>(index)];
}

template <typename Item>
const Item& itemAt(const std::vector<Item>& items, int index) {
  // The const_cast only lets both overloads share the bounds check; the result is handed back as
  // const.
  return itemAt(const_cast<std::vector<Item>&>(items), index);
}

void requireRange(double value, double low, double high, const char* what) {
  // Written as the negation of the in-range test so that NaN also fails.
  if (!(value >= low && value <= high))
    throw std::out_of_range(std::string(what) + " out of its range");
}

// Inserts the records at `rows` (ascending, their indexes once inserted); its undo removes them.
template <typename Record>
EditStep insertStep(ListOf<Record> list, std::vector<int> rows, std::vector<Bytes> records,
                    Part part, int instrument = -1) {
  EditStep step;
  step.redo = [=](TZelbusDB& database) {
    RecordList<Record>& items = list(database);
    // Inserting in ascending order works because each row is already its final index: rows {1,3}
    // into [a,b,c] gives [a,X,b,c] and then [a,X,b,Y,c].
    for (std::size_t k = 0; k < rows.size(); ++k)
      items.insert(items.begin() + rows[k], recordFrom<Record>(records[k]));
    return DatabaseChange{part, Action::kInserted, instrument, rows};
  };
  step.undo = [=](TZelbusDB& database) {
    RecordList<Record>& items = list(database);
    // Erasing from the highest row down keeps the lower rows' indexes valid while earlier records
    // are removed.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) items.erase(items.begin() + *row);
    return DatabaseChange{part, Action::kRemoved, instrument, rows};
  };
  return step;
}

// Removes the records at `rows` (ascending); its undo puts them back.
template <typename Record>
EditStep removeStep(ListOf<Record> list, std::vector<int> rows, Part part, int instrument,
                    TZelbusDB& database) {
  std::vector<Bytes> records;
  // The records are captured now, when the step is built, so the rows must be valid at this
  // moment; the swap then makes redo remove them and undo put them back.
  for (const int row : rows) records.push_back(bytesOf(*itemAt(list(database), row)));
  EditStep step =
      insertStep(std::move(list), std::move(rows), std::move(records), part, instrument);
  std::swap(step.undo, step.redo);
  return step;
}

template <typename Record>
EditStep replaceStep(ListOf<Record> list, int row, Bytes before, Bytes after,
                     DatabaseChange change) {
  // Both directions overwrite the whole record at the row and report the same change.
  const auto put = [list, row, change](const Bytes& bytes) {
    return [list, row, change, bytes](TZelbusDB& database) {
      itemAt(list(database), row) = recordFrom<Record>(bytes);
      return change;
    };
  };
  return {put(before), put(after)};
}

template <typename Value>
EditStep valueStep(FieldOf<Value> field, Value before, Value after, DatabaseChange change) {
  // Each closure keeps its own copy of the value it writes.
  const auto put = [field, change](Value value) {
    return [field, change, value](TZelbusDB& database) {
      field(database) = value;
      return change;
    };
  };
  return {put(std::move(before)), put(std::move(after))};
}

template <typename Record>
EditStep reorderStep(ListOf<Record> list, std::vector<int> order, Part part, int instrument = -1) {
  const auto put = [list, part, instrument](std::vector<int> by) {
    return [list, part, instrument, by](TZelbusDB& database) {
      ApplyOrder(list(database), by);
      return DatabaseChange{part, Action::kReordered, instrument, by};
    };
  };
  // Undo applies InverseOrder of the order; both directions report the order they applied as the
  // reordered rows.
  return {put(InverseOrder(order)), put(order)};
}

ListOf<TDBInstrument> instruments() {
  return [](TZelbusDB& database) -> RecordList<TDBInstrument>& { return database.Instruments; };
}

ListOf<TDBSpy> zonesOf(int instrument) {
  // The instrument is looked up again when the step runs, so an instrument index that is no longer
  // valid throws.
  return [instrument](TZelbusDB& database) -> RecordList<TDBSpy>& {
    return itemAt(database.Instruments, instrument)->Spies;
  };
}

ListOf<TDBInstrumentKind> kinds() {
  return [](TZelbusDB& database) -> RecordList<TDBInstrumentKind>& { return database.Kinds; };
}

ListOf<TDBChannel> channels() {
  return [](TZelbusDB& database) -> RecordList<TDBChannel>& { return database.Channels; };
}

// A step setting one field of an instrument; none when it holds that value already.
template <typename Value>
std::optional<EditStep> instrumentFieldStep(TZelbusDB& database, int instrument,
                                            Value TDBInstrument::*member, Value value) {
  // Goes through a member pointer so that one template serves every field; an unchanged value
  // gives no step and so leaves the history untouched.
  const Value before = itemAt(database.Instruments, instrument).get()->*member;
  if (before == value) return std::nullopt;
  FieldOf<Value> field = [instrument, member](TZelbusDB& in) -> Value& {
    return itemAt(in.Instruments, instrument).get()->*member;
  };
  return valueStep(field, before, std::move(value),
                   DatabaseChange{Part::kInstrument, Action::kChanged, instrument, {}});
}

NameList& namesOf(TZelbusDB& database, const NameOwner& owner) {
  switch (owner.kind) {
    // For a zone, index names the instrument and zone names the row in its zone list.
    case NameOwner::Kind::kInstrument: return itemAt(database.Instruments, owner.index)->Names;
    case NameOwner::Kind::kZone:
      return itemAt(itemAt(database.Instruments, owner.index)->Spies, owner.zone)->Names;
    case NameOwner::Kind::kKind: return itemAt(database.Kinds, owner.index)->Names;
    case NameOwner::Kind::kChannel: return itemAt(database.Channels, owner.index)->Names;
  }
  // Reached only for a kind value outside the enumeration.
  throw std::invalid_argument("unknown owner of names");
}

DatabaseChange namesChange(const NameOwner& owner) {
  switch (owner.kind) {
    case NameOwner::Kind::kInstrument:
      // Instrument names have a part of their own; the names of a zone, kind or channel refresh
      // only that row of its list.
      return {Part::kInstrumentNames, Action::kChanged, owner.index, {}};
    case NameOwner::Kind::kZone: return {Part::kZones, Action::kChanged, owner.index, {owner.zone}};
    case NameOwner::Kind::kKind: return {Part::kKinds, Action::kChanged, -1, {owner.index}};
    case NameOwner::Kind::kChannel: return {Part::kChannels, Action::kChanged, -1, {owner.index}};
  }
  throw std::invalid_argument("unknown owner of names");
}

// The row of the French name; -1 when there is none.
int frenchRow(const NameList& names) {
  // The first French name found is the one taken.
  for (std::size_t row = 0; row < names.size(); ++row)
    if (names[row].Language == language::kFrench) return static_cast<int>(row);
  return -1;
}

// The rows once each, ascending, all in a list of `size`.
std::vector<int> checkedRows(std::vector<int> rows, std::size_t size) {
  // Sorted and freed of duplicates before the bounds check: {3,1,3} gives {1,3}, and an empty
  // input gives an empty result.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (const int row : rows)
    if (row < 0 || static_cast<std::size_t>(row) >= size)
      throw std::out_of_range("no record at this index");
  return rows;
}

// The lowest channel address from 21 that no channel uses; none up to 238.
std::optional<int> freeChannelAddress(const TZelbusDB& database) {
  // 256 entries cover every value an address can take, so no channel address can fall outside the
  // table.
  std::vector<bool> used(256, false);
  for (const auto& channel : database.Channels) used[channel->Address] = true;
  for (int address = DatabaseEditor::kFirstChannel; address <= DatabaseEditor::kLastChannel;
       ++address)
    if (!used[static_cast<std::size_t>(address)]) return address;
  return std::nullopt;
}

// CR LF between lines, whatever the text had.
std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Adds a CR only before a LF that lacks one. "a\nb\r\nc" becomes "a\r\nb\r\nc", and a lone CR
    // stays as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string readWhole(const std::string& path) {
  // Opened in binary so the bytes reach the JSON reader unchanged; errno comes from the failed
  // open.
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw DatabaseError(formatText(ZT("Impossible d'ouvrir le fichier %s. %s"),
                                   {quoted(path), std::string(std::strerror(errno))}));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::vector<ChannelItem> ChannelItemsOf(const TDBInstrument& instrument) {
  const auto& list = instrument.ChannelList;
  const auto holds = [&list](int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  std::vector<ChannelItem> items;
  for (int channel = DatabaseEditor::kFirstChannel; channel <= DatabaseEditor::kLastChannel;
       ++channel) {
    // A channel that is listed both plainly and with the kGrayedChannel offset shows as checked,
    // because the plain test comes first.
    const ChannelState state = holds(channel) ? ChannelState::kChecked
                               : holds(channel + TDBInstrument::kGrayedChannel)
                                   ? ChannelState::kGrayed
                                   : ChannelState::kUnchecked;
    items.push_back({channel, state});
  }
  return items;
}

// --- Files.

void DatabaseEditor::startOver(bool modified) {
  // Clears the undo history with the given modified flag, and forgets the last sort so the next
  // sort is ascending.
  history_.Clear(modified);
  lastSortKey_.reset();
  lastSortDescending_ = false;
}

void DatabaseEditor::New() {
  document_.New();
  startOver(false);
  tell({});
}

std::optional<std::string> DatabaseEditor::Open(const std::string& path,
                                                const ConfirmFunction& confirm) {
  try {
    std::optional<std::string> warning = document_.Open(path, confirm);
    startOver(false);
    tell({});
    return warning;
  } catch (...) {
    // Even when the open fails, the history is reset and listeners are told, so the page follows
    // whatever state the document is left in; the error is then thrown again.
    startOver(false);
    tell({});
    throw;
  }
}

void DatabaseEditor::Save() {
  // Called only for its check: saving with no database open throws logic_error before the document
  // is touched.
  database();
  document_.Save();
  // The history is marked saved only once the save has returned without throwing.
  history_.MarkSaved();
}

void DatabaseEditor::SaveAs(const std::string& path) {
  database();
  document_.SaveAs(path);
  history_.MarkSaved();
}

void DatabaseEditor::Close() {
  document_.Close();
  startOver(false);
  tell({});
}

void DatabaseEditor::ExportJson(const std::string& path) const {
  // The file is written through AtomicFile and committed at the end; a system_error from it
  // becomes a DatabaseError that names the path.
  const std::string json = DatabaseToJson(database());
  try {
    AtomicFile file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()});
    file.Commit();
  } catch (const std::system_error& e) {
    throw DatabaseError(formatText(ZT("Impossible de créer le fichier %s. %s"),
                                   {quoted(path), e.code().message()}));
  }
}

void DatabaseEditor::ImportJson(const std::string& path) {
  TZelbusDB imported;
  try {
    // The file is parsed before the document is touched, so a failed import keeps the current
    // database; the error is reported with the quoted path in front.
    imported = DatabaseFromJson(readWhole(path));
  } catch (const DatabaseError& e) {
    throw DatabaseError(quoted(path) + " : " + e.what());
  }
  document_.New();
  document_.Database() = std::move(imported);
  // The imported database counts as modified even though the history holds no steps.
  startOver(true);
  tell({});
}

// --- Steps.

TZelbusDB& DatabaseEditor::database() {
  if (!document_.HasDatabase()) throw std::logic_error("no database is open");
  return document_.Database();
}

const TZelbusDB& DatabaseEditor::database() const {
  if (!document_.HasDatabase()) throw std::logic_error("no database is open");
  return document_.Database();
}

void DatabaseEditor::tell(const Change& change) {
  if (OnChange) OnChange(change);
}

void DatabaseEditor::perform(EditStep step) {
  // Redo runs before the push, so a step whose redo throws is never recorded; listeners are told
  // only after the step is in the history.
  const Change change = step.redo(database());
  history_.Push(std::move(step));
  tell(change);
}

void DatabaseEditor::Undo() {
  // Does nothing when no database is open or there is nothing to undo.
  if (!HasDatabase() || !CanUndo()) return;
  tell(history_.StepBack().undo(database()));
}

void DatabaseEditor::Redo() {
  if (!HasDatabase() || !CanRedo()) return;
  tell(history_.StepForward().redo(database()));
}

// --- Instruments.

int DatabaseEditor::AddInstrument() {
  // The new default instrument is appended, so its index is the old count.
  const int index = static_cast<int>(database().Instruments.size());
  perform(insertStep(instruments(), {index}, {bytesOf(TDBInstrument())}, Part::kInstruments));
  return index;
}

void DatabaseEditor::DeleteInstrument(int instrument) {
  perform(removeStep(instruments(), {instrument}, Part::kInstruments, -1, database()));
}

std::vector<std::uint8_t> DatabaseEditor::CopyInstrument(int instrument) const {
  // These bytes are the form PasteInstrument reads back.
  return bytesOf(*itemAt(database().Instruments, instrument));
}

int DatabaseEditor::PasteInstrument(const std::vector<std::uint8_t>& bytes) {
  TZelbusDB& data = database();
  // Read aside first: data that does not read changes nothing.
  TDBInstrument pasted;
  ValueReader reader(bytes);
  pasted.ReadData(reader);
  const int index = static_cast<int>(data.Instruments.size());
  // The stored bytes are written again from the record that was read, not taken from the input.
  perform(insertStep(instruments(), {index}, {bytesOf(pasted)}, Part::kInstruments));
  return index;
}

void DatabaseEditor::SetInstrumentCaption(int instrument, std::string_view text) {
  // An instrument's caption is its French name; without one, nothing changes.
  const int row = frenchRow(itemAt(database().Instruments, instrument)->Names);
  if (row < 0) return;
  editNames(NameOwner::Instrument(instrument),
            [row, text](NameList& names) { session::RenameName(names, row, text); });
}

void DatabaseEditor::SetID(int instrument, int id) {
  requireRange(id, 0, 255, "ID");
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::ID,
                                      static_cast<std::uint8_t>(id)))
    perform(std::move(*step));
}

void DatabaseEditor::SetVersion(int instrument, double shown) {
  // The version is shown as a decimal and stored in tenths: 1.25 gives round(12.5) = 13, and the
  // accepted shown range is 0 to 25.5.
  const double tenths = std::round(shown * 10);
  requireRange(tenths, 0, 255, "version");
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::Version,
                                      static_cast<std::uint8_t>(tenths)))
    perform(std::move(*step));
}

void DatabaseEditor::SetFlashable(int instrument, bool on) {
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::Flashable, on))
    perform(std::move(*step));
}

void DatabaseEditor::SetHasNmeaInput(int instrument, bool on) {
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::HasNMEAInput, on))
    perform(std::move(*step));
}

void DatabaseEditor::SetSleepable(int instrument, bool on) {
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::Sleepable, on))
    perform(std::move(*step));
}

void DatabaseEditor::SetWakeUpTime(int instrument, int seconds) {
  // Wake-up times from 3 to 255 seconds are accepted.
  requireRange(seconds, 3, 255, "wake-up time");
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::WakeUpTime,
                                      static_cast<std::int32_t>(seconds)))
    perform(std::move(*step));
}

void DatabaseEditor::SetKindIndex(int instrument, int kind) {
  // -1, meaning no kind, is always accepted; with no kinds at all it is the only value that
  // passes.
  requireRange(kind, -1, static_cast<double>(database().Kinds.size()) - 1, "kind");
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::KindIndex,
                                      static_cast<std::int32_t>(kind)))
    perform(std::move(*step));
}

void DatabaseEditor::SetUploadSpeed(int instrument, int baud) {
  if (std::find(std::begin(kUploadSpeeds), std::end(kUploadSpeeds), baud) ==
      std::end(kUploadSpeeds))
    throw std::out_of_range("not an upload speed of the list");
  if (auto step = instrumentFieldStep(database(), instrument, &TDBInstrument::UploadSpeed,
                                      static_cast<std::int32_t>(baud)))
    perform(std::move(*step));
}

void DatabaseEditor::SetChannelStates(int instrument, const std::vector<ChannelItem>& items) {
  // Checked channels go into the list as they are, grayed ones with kGrayedChannel added, and
  // unchecked ones not at all; the whole list is replaced in one step, in the order of the items.
  std::vector<std::int32_t> list;
  for (const ChannelItem& item : items) {
    requireRange(item.channel, kFirstChannel, kLastChannel, "channel");
    if (item.state == ChannelState::kChecked) list.push_back(item.channel);
    if (item.state == ChannelState::kGrayed)
      list.push_back(item.channel + TDBInstrument::kGrayedChannel);
  }
  if (auto step =
          instrumentFieldStep(database(), instrument, &TDBInstrument::ChannelList, std::move(list)))
    perform(std::move(*step));
}

void DatabaseEditor::SortInstruments(InstrumentSortKey key) {
  const RecordList<TDBInstrument>& list = database().Instruments;
  // Sorting twice by the same key flips between ascending and descending; any other key starts
  // ascending.
  const bool descending = lastSortKey_ == key && !lastSortDescending_;
  lastSortKey_ = key;
  lastSortDescending_ = descending;

  // The keys once per instrument, not once per comparison.
  std::vector<std::string> names;
  if (key == InstrumentSortKey::kName)
    for (const auto& instrument : list)
      names.push_back(
          text1252::toLower(instrument->Names.empty() ? std::string() : instrument->Names[0].Text));
  const auto less = [&](int a, int b) {
    const TDBInstrument& x = *list[static_cast<std::size_t>(a)];
    const TDBInstrument& y = *list[static_cast<std::size_t>(b)];
    switch (key) {
      case InstrumentSortKey::kName:
        return names[static_cast<std::size_t>(a)] < names[static_cast<std::size_t>(b)];
      case InstrumentSortKey::kID: return x.ID < y.ID;
      case InstrumentSortKey::kKind: return x.KindIndex < y.KindIndex;
    }
    // Reached only for a key value outside the enumeration.
    return false;
  };
  std::vector<int> order(list.size());
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps tied instruments in their current order in both directions; descending
  // just swaps the arguments of less.
  if (descending)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
  else
    std::stable_sort(order.begin(), order.end(), less);
  // Going through ReorderInstruments means an order that is already sorted pushes no step.
  ReorderInstruments(order);
}

void DatabaseEditor::ReorderInstruments(const std::vector<int>& order) {
  // The order must be a permutation of every instrument index.
  if (!IsOrderOf(order, database().Instruments.size()))
    throw std::invalid_argument("not an order of the instruments");
  if (IsIdentityOrder(order)) return;
  perform(reorderStep(instruments(), order, Part::kInstruments));
}

// --- Names.

void DatabaseEditor::editNames(const NameOwner& owner, const std::function<void(NameList&)>& edit) {
  // The edit works on a copy; when the copy equals the current names, no step is pushed.
  const NameList& before = namesOf(database(), owner);
  NameList after = before;
  edit(after);
  if (after == before) return;
  FieldOf<NameList> field = [owner](TZelbusDB& in) -> NameList& { return namesOf(in, owner); };
  perform(valueStep(field, before, std::move(after), namesChange(owner)));
}

int DatabaseEditor::AddName(const NameOwner& owner, std::int32_t language) {
  int row = -1;
  // When AddName leaves the names unchanged, no step is pushed, but its row is still returned.
  editNames(owner, [&](NameList& names) { row = session::AddName(names, language); });
  return row;
}

void DatabaseEditor::ChangeLanguage(const NameOwner& owner, int row, std::int32_t language) {
  editNames(owner, [&](NameList& names) { session::ChangeLanguage(names, row, language); });
}

void DatabaseEditor::DeleteName(const NameOwner& owner, int row) {
  editNames(owner, [&](NameList& names) { session::DeleteName(names, row); });
}

void DatabaseEditor::RenameName(const NameOwner& owner, int row, std::string_view text) {
  editNames(owner, [&](NameList& names) { session::RenameName(names, row, text); });
}

void DatabaseEditor::ReorderNames(const NameOwner& owner, const std::vector<int>& order) {
  editNames(owner, [&](NameList& names) { session::ReorderNames(names, order); });
}

// --- Zones.

int DatabaseEditor::AddZone(int instrument) {
  const int index = static_cast<int>(itemAt(database().Instruments, instrument)->Spies.size());
  // The new default zone is appended after the instrument's existing zones.
  perform(insertStep(zonesOf(instrument), {index}, {bytesOf(TDBSpy())}, Part::kZones, instrument));
  return index;
}

void DatabaseEditor::ReplaceZone(int instrument, int zone, const TDBSpy& from) {
  Bytes before = bytesOf(*itemAt(itemAt(database().Instruments, instrument)->Spies, zone));
  Bytes after = bytesOf(from);
  // The zones are compared by their serialized bytes, so an identical replacement pushes no step.
  if (before == after) return;
  perform(replaceStep(zonesOf(instrument), zone, std::move(before), std::move(after),
                      {Part::kZones, Action::kChanged, instrument, {zone}}));
}

void DatabaseEditor::DeleteZones(int instrument, const std::vector<int>& rows) {
  TZelbusDB& data = database();
  // The rows are deduplicated and checked first; an empty selection does nothing.
  std::vector<int> sorted = checkedRows(rows, itemAt(data.Instruments, instrument)->Spies.size());
  if (sorted.empty()) return;
  perform(removeStep(zonesOf(instrument), std::move(sorted), Part::kZones, instrument, data));
}

std::vector<std::uint8_t> DatabaseEditor::CopyZones(int instrument,
                                                    const std::vector<int>& rows) const {
  const RecordList<TDBSpy>& spies = itemAt(database().Instruments, instrument)->Spies;
  TSpyList copies;
  // The zones are copied in ascending row order, whatever order the rows were given in.
  for (const int row : checkedRows(rows, spies.size())) {
    copies.Spies.push_back(std::make_unique<TDBSpy>());
    copies.Spies.back()->Assign(*spies[static_cast<std::size_t>(row)]);
  }
  return bytesOf(copies);
}

int DatabaseEditor::PasteZones(int instrument, const std::vector<std::uint8_t>& bytes) {
  TZelbusDB& data = database();
  const int first = static_cast<int>(itemAt(data.Instruments, instrument)->Spies.size());
  TSpyList pasted;
  ValueReader reader(bytes);
  pasted.ReadData(reader);
  // An empty paste returns -1 and pushes no step; otherwise the pasted zones take consecutive rows
  // after the existing ones, and the first of them is returned.
  if (pasted.Spies.empty()) return -1;
  std::vector<int> rows;
  std::vector<Bytes> records;
  for (const auto& spy : pasted.Spies) {
    rows.push_back(first + static_cast<int>(rows.size()));
    records.push_back(bytesOf(*spy));
  }
  perform(insertStep(zonesOf(instrument), std::move(rows), std::move(records), Part::kZones,
                     instrument));
  return first;
}

void DatabaseEditor::SetZoneCaption(int instrument, int zone, std::string_view text) {
  // A zone's caption is its first name, row 0, not its French name.
  if (itemAt(itemAt(database().Instruments, instrument)->Spies, zone)->Names.empty()) return;
  editNames(NameOwner::Zone(instrument, zone),
            [text](NameList& names) { session::RenameName(names, 0, text); });
}

void DatabaseEditor::ReorderZones(int instrument, const std::vector<int>& order) {
  if (!IsOrderOf(order, itemAt(database().Instruments, instrument)->Spies.size()))
    throw std::invalid_argument("not an order of the zones");
  if (IsIdentityOrder(order)) return;
  perform(reorderStep(zonesOf(instrument), order, Part::kZones, instrument));
}

// --- Kinds.

int DatabaseEditor::AddKind() {
  const int index = static_cast<int>(database().Kinds.size());
  perform(insertStep(kinds(), {index}, {bytesOf(TDBInstrumentKind())}, Part::kKinds));
  return index;
}

void DatabaseEditor::ReplaceKind(int kind, const TDBInstrumentKind& from) {
  Bytes before = bytesOf(*itemAt(database().Kinds, kind));
  Bytes after = bytesOf(from);
  if (before == after) return;
  perform(replaceStep(kinds(), kind, std::move(before), std::move(after),
                      {Part::kKinds, Action::kChanged, -1, {kind}}));
}

void DatabaseEditor::DeleteKind(int kind) {
  TZelbusDB& data = database();
  Bytes removed = bytesOf(*itemAt(data.Kinds, kind));
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;
  for (const auto& instrument : data.Instruments) {
    const std::int32_t index = instrument->KindIndex;
    before.push_back(index);
    // Instruments of the deleted kind lose it, and later kinds shift down: deleting kind 1 turns
    // indexes {0,1,2,-1} into {0,-1,1,-1}.
    after.push_back(index == kind ? -1 : index > kind ? index - 1 : index);
  }
  // Indexes instruments by position, so it assumes the same instruments in the same order as when
  // the step was built.
  const auto setKinds = [](TZelbusDB& database, const std::vector<std::int32_t>& indexes) {
    for (std::size_t i = 0; i < indexes.size(); ++i)
      database.Instruments[i]->KindIndex = indexes[i];
  };
  EditStep step;
  // Redo renumbers the instruments before it erases the kind; undo puts the kind back before
  // restoring the indexes. Both report a whole-database change.
  step.redo = [=](TZelbusDB& database) {
    setKinds(database, after);
    database.Kinds.erase(database.Kinds.begin() + kind);
    return DatabaseChange{};
  };
  step.undo = [=](TZelbusDB& database) {
    database.Kinds.insert(database.Kinds.begin() + kind, recordFrom<TDBInstrumentKind>(removed));
    setKinds(database, before);
    return DatabaseChange{};
  };
  perform(std::move(step));
}

void DatabaseEditor::SetKindCaption(int kind, std::string_view text) {
  const int row = frenchRow(itemAt(database().Kinds, kind)->Names);
  if (row < 0) return;
  editNames(NameOwner::InstrumentKind(kind),
            [row, text](NameList& names) { session::RenameName(names, row, text); });
}

// --- Channels.

bool DatabaseEditor::CanAddChannel() const {
  // A channel can be added only while the list is below kChannelCount and some address is still
  // free.
  return HasDatabase() && database().Channels.size() < static_cast<std::size_t>(kChannelCount) &&
         freeChannelAddress(database()).has_value();
}

int DatabaseEditor::NewChannel() {
  if (!CanAddChannel())
    throw EditRefused(ZT("Toutes les adresses de canal de 15h à EEh sont déjà prises !"));
  const TZelbusDB& data = database();
  std::vector<int> order(data.Channels.size());
  std::iota(order.begin(), order.end(), 0);
  // Redo first sorts the channels by address (ties keep their order) and then appends the new one
  // at the end, so the returned index is the old count; undo pops it and puts back the original
  // order.
  std::stable_sort(order.begin(), order.end(), [&data](int a, int b) {
    return data.Channels[static_cast<std::size_t>(a)]->Address <
           data.Channels[static_cast<std::size_t>(b)]->Address;
  });
  TDBChannel added;
  // CanAddChannel has already checked that a free address exists, so the optional holds a value.
  added.Address = static_cast<std::uint8_t>(*freeChannelAddress(data));
  const Bytes record = bytesOf(added);
  const int index = static_cast<int>(order.size());
  const std::vector<int> back = InverseOrder(order);

  EditStep step;
  const DatabaseChange wholeList{Part::kChannels, Action::kChanged, -1, {}};
  step.redo = [=](TZelbusDB& database) {
    ApplyOrder(database.Channels, order);
    database.Channels.push_back(recordFrom<TDBChannel>(record));
    return wholeList;
  };
  step.undo = [=](TZelbusDB& database) {
    database.Channels.pop_back();
    ApplyOrder(database.Channels, back);
    return wholeList;
  };
  perform(std::move(step));
  return index;
}

void DatabaseEditor::ReplaceChannel(int channel, const TDBChannel& from) {
  Bytes before = bytesOf(*itemAt(database().Channels, channel));
  Bytes after = bytesOf(from);
  if (before == after) return;
  perform(replaceStep(channels(), channel, std::move(before), std::move(after),
                      {Part::kChannels, Action::kChanged, -1, {channel}}));
}

void DatabaseEditor::DeleteChannel(int channel) {
  perform(removeStep(channels(), {channel}, Part::kChannels, -1, database()));
}

void DatabaseEditor::SetChannelCaption(int channel, std::string_view text) {
  const int row = frenchRow(itemAt(database().Channels, channel)->Names);
  if (row < 0) return;
  editNames(NameOwner::Channel(channel),
            [row, text](NameList& names) { session::RenameName(names, row, text); });
}

// --- History.

void DatabaseEditor::SetHistory(std::string_view text) {
  // The text is converted to 1252 and CR LF before the comparison, so the same text in another
  // form pushes no step.
  std::string after = withCrLf(text1252::fromUtf8(text));
  const std::string& before = database().History;
  if (after == before) return;
  FieldOf<std::string> field = [](TZelbusDB& in) -> std::string& { return in.History; };
  EditStep step = valueStep(field, before, std::move(after),
                            DatabaseChange{Part::kHistory, Action::kChanged, -1, {}});
  // Tags the step with kHistoryTyping so history_ can merge it with the history step before it.
  step.mergeKey = kHistoryTyping;
  perform(std::move(step));
}

}  // namespace zelbus::session
