/*
 * Opens the engine with OpenMaster and pumps the session's dispatcher until a master is heard, the
 * USB box reports its boot loader, or kActivitySearchMs pass on the session clock.
 */
#include "session/bus_activity.h"

namespace zelbus::session {

Activity searchActivity(LinkSession& session) {
  TZelbusComm& engine = session.engine();
  Clock& clock = session.clock();
  engine.OpenMaster();
  const std::int64_t deadline = clock.monotonicMs() + kActivitySearchMs;
  while (clock.monotonicMs() < deadline && !engine.LinkAlive() && !engine.IsUSBInBoot())
    session.dispatcher().PumpOnce();
  // Returned before setOpen(false), so a box in its boot loader stays open.
  if (engine.IsUSBInBoot()) return Activity::kUsbInBoot;
  const bool active = engine.LinkAlive();
  engine.setOpen(false);
  return active ? Activity::kActive : Activity::kSilent;
}

}  // namespace zelbus::session
