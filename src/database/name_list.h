#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/value_stream.h"

namespace zelbus {

// A text in one language: a name of a record or the hint of a spy. The text is Windows-1252.
struct NameEntry {
  std::string Text;
  std::int32_t Language = 0;

  bool operator==(const NameEntry&) const = default;
};

using NameList = std::vector<NameEntry>;

// A new record's names: "Nouveau" in French.
NameList NewNameList();
// The text in `language`, else the French one; empty when neither is there.
const std::string& NameIn(const NameList& names, std::int32_t language);

// The list as the file holds it: tag 1, (text, code) pairs, tag 0. Reading replaces the content.
void WriteNameList(ValueWriter& writer, const NameList& names);
void ReadNameList(ValueReader& reader, NameList& names);

}  // namespace zelbus
