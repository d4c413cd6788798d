#pragma once

#include <memory>
#include <vector>

#include "database/value_stream.h"

namespace zelbus {

// An owned list of database records: in a value stream, tag 1, the records' fields one after
// the other, tag 0.
template <typename Record>
using RecordList = std::vector<std::unique_ptr<Record>>;

// Replaces the list's content: one new record, with its creation defaults, per item.
template <typename Record>
void ReadRecordList(ValueReader& reader, RecordList<Record>& records) {
  records.clear();
  reader.readListBegin();
  while (!reader.endOfList()) {
    auto record = std::make_unique<Record>();
    record->ReadData(reader);
    records.push_back(std::move(record));
  }
  reader.readListEnd();
}

template <typename Record>
void WriteRecordList(ValueWriter& writer, const RecordList<Record>& records) {
  writer.writeListBegin();
  for (const auto& record : records) record->WriteData(writer);
  writer.writeListEnd();
}

template <typename Record>
void AssignRecordList(RecordList<Record>& records, const RecordList<Record>& from) {
  records.clear();
  records.reserve(from.size());
  for (const auto& record : from) {
    records.push_back(std::make_unique<Record>());
    records.back()->Assign(*record);
  }
}

}  // namespace zelbus
