#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "database/name_list.h"

namespace zelbus::session {

// An edit of the database that its rules refuse, with the text to show to the user.
class EditRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The edits of a record's names, shared by the database editor and the record editors that work
// on a copy. Rows are indexes in the list, the first name (the caption) at 0; a row out of the
// list is a std::out_of_range. Texts are UTF-8 here and Windows-1252 in the list.

// Appends "Nouveau" in `language` and returns its row; EditRefused when the language is there.
int AddName(NameList& names, std::int32_t language);
// EditRefused when the language is anywhere in the list, the row's own entry included.
void ChangeLanguage(NameList& names, int row, std::int32_t language);
void DeleteName(NameList& names, int row);
void RenameName(NameList& names, int row, std::string_view text);
// `order` lists every row after the first once, in the new order; the first name stays first.
// Anything else is a std::invalid_argument.
void ReorderNames(NameList& names, const std::vector<int>& order);

// "Langue déjà supportée !"
const char* LanguageAlreadyPresentText();

}  // namespace zelbus::session
