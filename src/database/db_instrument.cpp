/*
 * Holds one instrument record of the database and the network view's run-time data about it. The
 * record copies itself with Assign, which also deep-copies its spies, and stores itself through
 * ReadData and WriteData. FirstChannel scans ChannelList for the first entry without the grayed
 * bit. The stream order, with Names after UploadSpeed and the channels as a marked list, is shared
 * by both methods and must change in both at once.
 */
#include "database/db_instrument.h"

#include "database/language.h"
#include "database/record_list.h"

namespace zelbus {

TDBInstrument::TDBInstrument() : TClipObject(clipboard_format::kInstrument), Names(NewNameList()) {}

void TDBInstrument::Assign(const TDBInstrument& other) {
  StreamVersion = other.StreamVersion;
  ID = other.ID;
  Version = other.Version;
  Flashable = other.Flashable;
  Sleepable = other.Sleepable;
  Names = other.Names;
  KindIndex = other.KindIndex;
  AssignRecordList(Spies, other.Spies);
  ChannelList = other.ChannelList;
  UploadSpeed = other.UploadSpeed;
  WakeUpTime = other.WakeUpTime;
  HasNMEAInput = other.HasNMEAInput;
  // Unlike ReadData, Assign also copies the run-time fields set by the network view.
  BusNode = other.BusNode;
  NodeNumber = other.NodeNumber;
  SubValue25 = other.SubValue25;
  SubValue26 = other.SubValue26;
}

const std::string& TDBInstrument::GetName() const {
  return NameIn(Names, CurrentLanguage());
}

std::int32_t TDBInstrument::FirstChannel() const {
  for (const std::int32_t channel : ChannelList)
    if ((channel & kGrayedChannel) == 0) return channel;
  return -1;
}

void TDBInstrument::ReadData(ValueReader& reader) {
  reader.readInteger();  // the stored version changes nothing in an instrument record
  ID = static_cast<std::uint8_t>(reader.readInteger());
  Version = static_cast<std::uint8_t>(reader.readInteger());
  Flashable = reader.readBoolean();
  Sleepable = reader.readBoolean();
  KindIndex = reader.readInteger();
  UploadSpeed = reader.readInteger();
  ReadNameList(reader, Names);
  ReadRecordList(reader, Spies);
  // Cleared because the loop below appends; without it a second read would add to the old list.
  ChannelList.clear();
  reader.readListBegin();
  while (!reader.endOfList()) ChannelList.push_back(reader.readInteger());
  reader.readListEnd();
  WakeUpTime = reader.readInteger();
  HasNMEAInput = reader.readBoolean();
  // The stored version is overwritten with the current one, so a record read from an older stream
  // is written back as version kStreamVersion.
  StreamVersion = kStreamVersion;
}

void TDBInstrument::WriteData(ValueWriter& writer) const {
  writer.writeInteger(StreamVersion);
  writer.writeInteger(ID);
  writer.writeInteger(Version);
  writer.writeBoolean(Flashable);
  writer.writeBoolean(Sleepable);
  writer.writeInteger(KindIndex);
  writer.writeInteger(UploadSpeed);
  WriteNameList(writer, Names);
  WriteRecordList(writer, Spies);
  writer.writeListBegin();
  for (const std::int32_t channel : ChannelList) writer.writeInteger(channel);
  writer.writeListEnd();
  writer.writeInteger(WakeUpTime);
  writer.writeBoolean(HasNMEAInput);
}

}  // namespace zelbus
