/*
 * Builds the network view's copy of a node's instrument from the database, looked up by the
 * identity the node reports, or by channel when a channel node gives none.
 */
#include "session/instrument_record.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/texts.h"

namespace zelbus::session {

void findInstrument(TZelbusComm& engine, const TZelbusDB& database, int node,
                    TDBInstrument& instrument) {
  Identity identity;
  // A zero result counts as identified. A node below the first channel that gives no identity gets
  // no lookup and fails as not answering.
  const bool identified = engine.GetZelbusID(node, identity) == 0;
  const TDBInstrument* record = nullptr;
  if (identified)
    record = database.FindInstrument(identity.id, identity.version);
  else if (node >= address::kFirstChannel)
    record = database.FindInstrumentByChannel(node);
  if (!record) {
    if (identified)
      throw std::runtime_error(fmt::format(
          fmt::runtime(ZT("nœud {:03d} : l'instrument ID {}, version {}.{} n'est pas dans la base "
                          "de données")),
          node, identity.id, identity.version / 10, identity.version % 10));
    throw std::runtime_error(
        fmt::format(fmt::runtime(ZT("nœud {:03d} : aucun instrument ne répond")), node));
  }
  instrument.Assign(*record);
  instrument.NodeNumber = node;
  if (identified) instrument.BusNode = FlashSlave{node, identity};
}

}  // namespace zelbus::session
