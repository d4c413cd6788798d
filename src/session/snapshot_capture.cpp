/*
 * Records a bus snapshot. It attaches the recorder to the session's engine, opens the link, lists
 * the network, then reads every spy word of each instrument the database knows through a listener
 * on that station's address. It then pumps the engine for a short settling time and closes the
 * link. The recorder is detached both on success and when an exception escapes.
 */
#include "session/snapshot_capture.h"

#include "link/zelbus_socket.h"
#include "platform/text_1252.h"

namespace zelbus::session {

namespace {

// The words still on their way reach the recorder before the link closes.
constexpr std::int64_t kSettleMs = 200;

InstrumentCapture readSpies(TZelbusComm& engine, const TZelbusDB& database,
                            const NetworkInstrument& instrument) {
  const FlashSlave& station = *instrument.station;
  InstrumentCapture capture;
  capture.lead = instrument.lead;
  capture.identity = station.identity;
  capture.record = database.FindInstrument(station.identity.id, station.identity.version);
  // An instrument missing from the database returns with no words read and no error.
  if (!capture.record) return capture;
  TZelbusListener listener;
  listener.SetChannel(station.address);
  listener.ReadOnce = false;
  listener.setZelbusComm(&engine);
  try {
    // words grows only after a read returns, so after an exception it holds the number of words
    // read before the failure.
    for (const auto& spy : capture.record->Spies)
      for (int word = 0; word < spy->Length; ++word, ++capture.words)
        listener.ReadMemory(static_cast<std::uint16_t>(spy->Address + word),
                            text1252::toUtf8(spy->GetName()));
  } catch (const std::exception& e) {
    // A failed read ends only this instrument: the capture carries the text, and the remaining
    // instruments are still read.
    capture.error = e.what();
  }
  listener.setZelbusComm(nullptr);
  return capture;
}

}  // namespace

void captureSnapshot(LinkSession& session, BusRecorder& recorder, const TZelbusDB* database,
                     const CaptureReport& report) {
  TZelbusComm& engine = session.engine();
  engine.AttachRecorder(&recorder);
  try {
    session.open();
    session.listNetwork();
    if (report.onListed) report.onListed();
    if (database) {
      engine.RaiseSubErrors = true;
      for (const auto& [lead, instrument] : session.network().instruments())
        if (instrument.station) {
          const InstrumentCapture capture = readSpies(engine, *database, instrument);
          if (report.onInstrument) report.onInstrument(capture);
        }
    }
    Clock& clock = session.clock();
    // The deadline is fixed once, and the loop pumps the engine until the session clock passes it.
    for (const std::int64_t end = clock.monotonicMs() + kSettleMs; clock.monotonicMs() < end;)
      engine.PumpOnce();
  } catch (...) {
    // On any exception the recorder is detached and the exception is rethrown; CloseLink runs only
    // on the normal path.
    engine.AttachRecorder(nullptr);
    throw;
  }
  engine.CloseLink();
  engine.AttachRecorder(nullptr);
}

}  // namespace zelbus::session
