/*
 * Builds, looks up and streams name lists: each entry is one text with its language code. Lookup
 * prefers the exact language and falls back to French. Writing and reading both use list tags
 * around text-then-code pairs.
 */
#include "database/name_list.h"

#include "database/language.h"

namespace zelbus {

NameList NewNameList() {
  return {{"Nouveau", language::kFrench}};
}

const std::string& NameIn(const NameList& names, std::int32_t language) {
  // Static, so the reference returned for a missing name stays valid after the call.
  static const std::string kNone;
  // Two passes, so an exact match wins even when the French entry comes first.
  for (const NameEntry& entry : names)
    if (entry.Language == language) return entry.Text;
  for (const NameEntry& entry : names)
    if (entry.Language == language::kFrench) return entry.Text;
  return kNone;
}

void WriteNameList(ValueWriter& writer, const NameList& names) {
  writer.writeListBegin();
  for (const NameEntry& entry : names) {
    writer.writeString(entry.Text);
    writer.writeInteger(entry.Language);
  }
  writer.writeListEnd();
}

void ReadNameList(ValueReader& reader, NameList& names) {
  names.clear();
  reader.readListBegin();
  // endOfList only peeks at the end tag; readListEnd then consumes it.
  while (!reader.endOfList()) {
    NameEntry entry;
    entry.Text = reader.readString();
    entry.Language = reader.readInteger();
    names.push_back(std::move(entry));
  }
  reader.readListEnd();
}

}  // namespace zelbus
