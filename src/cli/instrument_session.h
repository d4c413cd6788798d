#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/interrupt_flag.h"
#include "cli/link_session.h"
#include "database/zelbus_db.h"
#include "diagnosis/named_spy.h"
#include "diagnosis/status_bar.h"
#include "diagnosis/zone_access.h"

namespace zelbus::cli {

// The options of the commands that work on one instrument of the bus.
struct InstrumentOptions {
  std::string port = "sim:";
  std::string node;
  std::string database;
  std::string language = "fr";
};
// --port, --node, --db and --lang.
void addInstrumentOptions(CLI::App& command, InstrumentOptions& options);

// An open link (as a slave), the working database, and the instrument found at a node: the
// copy of its database record with the node number, as the network view holds it. Memory goes
// through endpoints made for each operation on this engine, with sub-channel errors raised.
class InstrumentSession {
 public:
  explicit InstrumentSession(const InstrumentOptions& options);
  ~InstrumentSession();

  LinkSession& link() { return link_; }
  TDBInstrument& instrument() { return instrument_; }
  const TDBInstrument& instrument() const { return instrument_; }
  const ConversionContext& context() const { return context_; }
  ZoneMemoryOpener& opener() { return opener_; }
  NamedSpies& spies() { return spies_; }
  std::int32_t language() const { return context_.language; }
  // "Boîtier WiFi NMEA v1.2 (nœud 027)".
  std::string caption() const;

 private:
  std::int32_t language_;
  LinkSession link_;
  TZelbusDB database_;
  TDBInstrument instrument_;
  ConversionContext context_;
  BusZoneMemoryOpener opener_;
  InstrumentSpies spies_;
};

// The working database of the data folders, or the shipped demo database when they hold none
// (said once on standard error), unless $MAINTIX_DATABASE names another.
std::string defaultDatabase();

}  // namespace zelbus::cli
