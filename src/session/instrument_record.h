#pragma once

#include "database/db_instrument.h"
#include "database/zelbus_db.h"
#include "link/zelbus_comm.h"

namespace zelbus::session {

// The instrument at a node of the bus (its display address or a channel), as the network view
// holds it: a copy of its database record, found by the identity the node reports, with the
// node number and, when it answered, its bus identity, put into `instrument`. A channel that gives
// no identity is looked up by channel. Raises, naming the node, when nothing answers or the
// database lacks the instrument.
void findInstrument(TZelbusComm& engine, const TZelbusDB& database, int node,
                    TDBInstrument& instrument);

}  // namespace zelbus::session
