#include "session/upload_rules.h"

namespace zelbus::session {

bool riskyUpdate(const Identity& identity) {
  return (identity.id == 1 && identity.version >= 10 && identity.version <= 19) ||
         (identity.id == 29 && (identity.version == 10 || identity.version == 11));
}

int wakeUpTime(const TZelbusDB& database, const Identity& identity) {
  if (const TDBInstrument* known = database.FindInstrument(identity.id, identity.version))
    return known->WakeUpTime;
  return TDBInstrument{}.WakeUpTime;
}

}  // namespace zelbus::session
