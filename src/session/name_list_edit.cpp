/*
 * Edits a NameList in place, running every check before the list is touched. A row outside the
 * list throws std::out_of_range, a language already present throws EditRefused, and a bad reorder
 * throws std::invalid_argument. When any check fails, the list is left as it was.
 */
#include "session/name_list_edit.h"

#include <algorithm>

#include "platform/text_1252.h"
#include "platform/texts.h"
#include "session/list_order.h"

namespace zelbus::session {

namespace {

NameEntry& entryAt(NameList& names, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= names.size())
    throw std::out_of_range("no name at this row");
  return names[static_cast<std::size_t>(row)];
}

void refusePresent(const NameList& names, std::int32_t language) {
  if (std::any_of(names.begin(), names.end(),
                  [language](const NameEntry& entry) { return entry.Language == language; }))
    throw EditRefused(LanguageAlreadyPresentText());
}

}  // namespace

const char* LanguageAlreadyPresentText() {
  return ZT("Langue déjà supportée !");
}

int AddName(NameList& names, std::int32_t language) {
  refusePresent(names, language);
  names.push_back({"Nouveau", language});
  return static_cast<int>(names.size()) - 1;
}

void ChangeLanguage(NameList& names, int row, std::int32_t language) {
  NameEntry& entry = entryAt(names, row);
  refusePresent(names, language);
  entry.Language = language;
}

void DeleteName(NameList& names, int row) {
  // Called only for its range check and its result is dropped, so the erase below never gets a row
  // outside the list.
  entryAt(names, row);
  names.erase(names.begin() + row);
}

void RenameName(NameList& names, int row, std::string_view text) {
  entryAt(names, row).Text = text1252::fromUtf8(text);
}

void ReorderNames(NameList& names, const std::vector<int>& order) {
  // An empty list would fail anyway, since {0} is no order of size 0, but it gets its own message
  // here.
  if (names.empty()) throw std::invalid_argument("no names to reorder");
  // Row 0 is prepended to the given rows: for three names and order {2,1}, whole = {0,2,1}, which
  // IsOrderOf accepts for size 3. An order that names row 0 repeats it and is refused.
  std::vector<int> whole{0};
  whole.insert(whole.end(), order.begin(), order.end());
  if (!IsOrderOf(whole, names.size()))
    throw std::invalid_argument("not an order of the names after the first");
  ApplyOrder(names, whole);
}

}  // namespace zelbus::session
