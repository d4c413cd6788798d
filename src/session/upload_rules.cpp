/*
 * Holds the upload window's fixed rules: which identities get the risk warning, how speed
 * positions map to baud rates, how high the speed choice may go, and how long the network needs to
 * wake up.
 */
#include "session/upload_rules.h"

#include <iterator>

namespace zelbus::session {

bool riskyUpdate(const Identity& identity) {
  // For example, id 1 version 15 is risky, while id 29 version 12 is not.
  return (identity.id == 1 && identity.version >= 10 && identity.version <= 19) ||
         (identity.id == 29 && (identity.version == 10 || identity.version == 11));
}

namespace {

// The array index is the window's speed position.
constexpr std::uint32_t kPositionSpeeds[] = {9600, 19200, 38400, 57600, 115200};

}  // namespace

std::uint32_t speedOfPosition(int position) {
  return position >= 0 && position < static_cast<int>(std::size(kPositionSpeeds))
             ? kPositionSpeeds[position]
             : kPositionSpeeds[0];
}

int highestSpeedPosition(std::int32_t uploadSpeed, bool lineLoopTest, bool othersSleepable) {
  if (!lineLoopTest || !othersSleepable) return 0;
  // Only exact matches count. 57600 gives position 3, while 76800 or 9600 give 0.
  for (int position = 1; position < static_cast<int>(std::size(kPositionSpeeds)); ++position)
    if (static_cast<std::int64_t>(kPositionSpeeds[position]) == uploadSpeed) return position;
  return 0;
}

int wakeUpTime(const TZelbusDB& database, const Identity& identity) {
  if (const TDBInstrument* known = database.FindInstrument(identity.id, identity.version))
    return known->WakeUpTime;
  // A default-constructed TDBInstrument supplies the fallback.
  return TDBInstrument{}.WakeUpTime;
}

}  // namespace zelbus::session
