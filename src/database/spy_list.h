#pragma once

#include "database/clip_object.h"
#include "database/db_spy.h"
#include "database/record_list.h"

namespace zelbus {

// Several spies on their way through the clipboard.
class TSpyList : public TClipObject {
 public:
  TSpyList() : TClipObject(clipboard_format::kSpyList) {}

  void ReadData(ValueReader& reader) override { ReadRecordList(reader, Spies); }
  void WriteData(ValueWriter& writer) const override { WriteRecordList(writer, Spies); }

  RecordList<TDBSpy> Spies;
};

}  // namespace zelbus
