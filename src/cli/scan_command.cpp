/*
 * Implements the "scan" subcommand. It opens a session in the role chosen by --master and asks it
 * to list the network. It then prints the address, displays, channel values, instruments with
 * their channels, identities and whether a single instrument is on the bus, and finally closes the
 * link.
 */
#include <fmt/format.h>

#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/link_session.h"

namespace zelbus::cli {

namespace {

struct ScanOptions {
  std::string port = "sim:";
  bool master = false;
  bool noKillMaster = false;
};

void scan(const ScanOptions& options) {
  LinkSession session(options.port, false, roleOf(options.master));
  // This is set before openLink, which opens the link.
  session.setNoKillMaster(options.noKillMaster);
  openLink(session);
  // The network model below is read only after this listing has run.
  session.listNetwork();
  const session::NetworkModel& network = session.network();
  TZelbusComm& engine = session.engine();

  fmt::print("adresse : {}\n", engine.DisplayChannel());
  // Addresses are zero-padded to three digits and values printed as four hex digits: for example,
  // channel 7 with value 255 prints "007 = 00FFh".
  for (int display : network.displays()) fmt::print("afficheur : {:03d}\n", display);
  for (const auto& [channel, value] : network.channels())
    fmt::print("canal : {:03d} = {:04X}h\n", channel, value);
  for (const auto& [lead, instrument] : network.instruments()) {
    // An instrument known only by an identity talks on no channel.
    if (instrument.channels.empty()) continue;
    std::string members;
    // Member channels are joined with a leading space each, such as " 012 013".
    for (int channel : instrument.channels) members += fmt::format(" {:03d}", channel);
    fmt::print("instrument : {:03d} :{}\n", lead, members);
  }
  for (const auto& [address, identity] : network.identities())
    fmt::print("identité : {:03d} = ID {}, version {}, tampon {}\n", address, identity.id,
               identity.version, identity.bufferSize);
  fmt::print("instrument unique : {}\n", engine.SingleInstrumentOnBus() ? "oui" : "non");
  engine.CloseLink();
}

}  // namespace

void addScanCommand(CLI::App& app) {
  auto options = std::make_shared<ScanOptions>();
  auto* command = app.add_subcommand(
      "scan", "Liste les afficheurs, les canaux, les instruments et leurs identités");
  command
      ->add_option("--port", options->port,
                   "Port : /dev/ttyS0, sim:, sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  addMasterOptions(*command, options->master, options->noKillMaster);
  command->callback([options] { scan(*options); });
}

}  // namespace zelbus::cli
