#include "database/db_channel.h"

#include "database/language.h"

namespace zelbus {

TDBChannel::TDBChannel() : Names(NewNameList()) {}

void TDBChannel::Assign(const TDBChannel& other) {
  StreamVersion = other.StreamVersion;
  Address = other.Address;
  Names = other.Names;
  Picture = other.Picture;
  RawToDisp = other.RawToDisp;
  DispToRaw = other.DispToRaw;
  ImageIndex = other.ImageIndex;
}

const std::string& TDBChannel::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

void TDBChannel::ReadData(ValueReader& reader) {
  reader.readInteger();
  Picture = reader.readRaw();
  Address = static_cast<std::uint8_t>(reader.readInteger());
  ReadNameList(reader, Names);
  RawToDisp = reader.readString();
  DispToRaw = reader.readString();
  StreamVersion = kStreamVersion;
}

void TDBChannel::WriteData(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  writer.writeRaw(Picture);
  writer.writeInteger(Address);
  WriteNameList(writer, Names);
  writer.writeString(RawToDisp);
  writer.writeString(DispToRaw);
}

}  // namespace zelbus
