#pragma once

#include <functional>
#include <string>

#include "database/zelbus_db.h"
#include "link/bus_recorder.h"
#include "session/link_session.h"

namespace zelbus::session {

// How the memory of one instrument was read for a snapshot.
struct InstrumentCapture {
  int lead = 0;
  Identity identity;
  // Its database record; none when the database does not know it, and nothing was read.
  const TDBInstrument* record = nullptr;
  int words = 0;
  // What stopped the reading before its end, empty when it went through.
  std::string error;
};

// Takes a snapshot of the network into `recorder`: opens the link, asks the identities of
// every station, then reads the memory words of every spy of each instrument the database
// knows, once per instrument, through its lead channel when it answered there (none without a
// database); lets the words still on their way reach the recorder, and closes the link.
// `onListed` hears that the network is listed and the memory reading starts, `onInstrument` of
// each instrument as its reading ends. Raises the engine's texts.
struct CaptureReport {
  std::function<void()> onListed;
  std::function<void(const InstrumentCapture&)> onInstrument;
};
void captureSnapshot(LinkSession& session, BusRecorder& recorder, const TZelbusDB* database,
                     const CaptureReport& report);

}  // namespace zelbus::session
