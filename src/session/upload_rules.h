#pragma once

#include <cstdint>
#include <string_view>

#include "bus/identity.h"
#include "database/zelbus_db.h"

namespace zelbus::session {

// The question asked before updating an instrument that a failed update may leave for a
// return to the factory.
inline constexpr std::string_view kRiskyUpdateQuestion =
    "Attention, un échec de la mise à jour risque de nécessiter un retour usine de cet "
    "instrument, voulez-vous continuer ?";

// Displays of the first generation, and instrument 29 in its first versions, may not survive a
// failed update: the user is asked first.
bool riskyUpdate(const Identity& identity);

// The speed choice of the upload window: position 0 to 4 is 9600, 19200, 38400, 57600 or
// 115200 baud; any other position 9600.
std::uint32_t speedOfPosition(int position);
// The highest position offered for an instrument's upload speed (1 to 4 for 19200 to 115200,
// else 0): a speed above 9600 needs a line that passes the loop test and a network that can
// sleep through the update around the instrument (or the instrument alone on the bus).
int highestSpeedPosition(std::int32_t uploadSpeed, bool lineLoopTest, bool othersSleepable);

// The time the network needs to wake up after an instrument of this identity was updated: the
// database's, or the instrument's default when the database does not know it.
int wakeUpTime(const TZelbusDB& database, const Identity& identity);

}  // namespace zelbus::session
