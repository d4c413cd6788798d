#pragma once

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

// The time the network needs to wake up after an instrument of this identity was updated: the
// database's, or the instrument's default when the database does not know it.
int wakeUpTime(const TZelbusDB& database, const Identity& identity);

}  // namespace zelbus::session
