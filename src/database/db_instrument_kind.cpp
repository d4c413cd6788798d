/*
 * Keeps an instrument family's names and picture, copies them from another kind and streams them
 * in a fixed order: version, picture as a raw block, then name list. ReadData must meet the fields
 * in that same order.
 */
#include "database/db_instrument_kind.h"

#include "database/language.h"

namespace zelbus {

TDBInstrumentKind::TDBInstrumentKind() : Names(NewNameList()) {}

void TDBInstrumentKind::Assign(const TDBInstrumentKind& other) {
  StreamVersion = other.StreamVersion;
  Names = other.Names;
  Picture = other.Picture;
  ImageIndex = other.ImageIndex;
}

const std::string& TDBInstrumentKind::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

void TDBInstrumentKind::ReadData(ValueReader& reader) {
  // The stored version is read and dropped, because this layout has no fields that depend on it.
  reader.readInteger();
  Picture = reader.readRaw();
  ReadNameList(reader, Names);
  // Set after reading, so a later write always produces the current layout.
  StreamVersion = kStreamVersion;
}

void TDBInstrumentKind::WriteData(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  writer.writeRaw(Picture);
  WriteNameList(writer, Names);
}

}  // namespace zelbus
