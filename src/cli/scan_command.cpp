#include <fmt/format.h>

#include <map>
#include <memory>
#include <set>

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
  LinkSession session(options.port, false,
                      options.master ? LinkSession::Role::kMaster : LinkSession::Role::kSlave);
  if (auto* master = session.master()) master->NoKillMaster = options.noKillMaster;
  session.open();
  TZelbusComm& engine = session.engine();
  // The master engine's opening asked every identity already.
  if (!session.master()) engine.BuildFlashSlaves();

  fmt::print("adresse : {}\n", engine.DisplayChannel());
  for (const auto& [key, address] : engine.DispChannels()) fmt::print("afficheur : {}\n", key);
  std::vector<std::string> channelKeys;
  for (const auto& [key, value] : engine.ChannelValues()) {
    fmt::print("canal : {} = {:04X}h\n", key, value);
    channelKeys.push_back(key);
  }
  // Lists sorted as texts, shown in the order of their numbers.
  std::set<int> leads;
  for (const auto& lead : TZelbusComm::InstrumentList(channelKeys)) leads.insert(std::stoi(lead));
  for (int lead : leads) {
    std::string members;
    for (const auto& [key, channel] : engine.Channels())
      if (TZelbusComm::InstrumentChannel(channel) == lead) members += " " + key;
    fmt::print("instrument : {:03d} :{}\n", lead, members);
  }
  std::map<int, Identity> slaves;
  for (const auto& [key, slave] : engine.FlashSlaves()) slaves[slave.address] = slave.identity;
  for (const auto& [address, identity] : slaves)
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
