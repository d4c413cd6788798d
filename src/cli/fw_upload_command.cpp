#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "cli/link_session.h"
#include "cli/terminal_question.h"
#include "database/text_1252.h"
#include "firmware/ozm_flash_file.h"

namespace zelbus::cli {

namespace {

struct UploadOptions {
  std::string port = "sim:";
  std::string target;
  std::string file;
  std::uint32_t speed = 115200;
  // From the instrument database unless given.
  std::optional<int> wakeUpTime;
  std::string database;
  bool total = false;
  bool yes = false;
  bool fast = false;
  bool master = false;
  bool noKillMaster = false;
};

constexpr const char* kRiskyUpdate =
    "Attention, un échec de la mise à jour risque de nécessiter un retour usine de cet "
    "instrument, voulez-vous continuer ?";

// Displays of the first generation, and instrument 29 in its first versions, may not survive a
// failed update.
bool riskyUpdate(const Identity& identity) {
  return (identity.id == 1 && identity.version >= 10 && identity.version <= 19) ||
         (identity.id == 29 && (identity.version == 10 || identity.version == 11));
}

// One line on the terminal, redrawn when it changes: the sector and the bytes, or the wake-up
// wait.
class ProgressLine {
 public:
  void show(int max, int sector, int sectorCount, int position) {
    const int width = 30;
    const int filled = max > 0 ? std::clamp(position * width / max, 0, width) : 0;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(width - filled), '.');
    draw(sectorCount > 0
             ? fmt::format("[{}] secteur {}/{} : {} octets", bar, sector + 1, sectorCount, position)
             : fmt::format("[{}] {} / {} octets", bar, position, max));
  }
  void showWakeUp(int seconds, int of) {
    draw(fmt::format("réveil du réseau : {} / {} s", seconds, of));
  }
  void end() {
    if (!last_.empty()) fmt::print(stderr, "\n");
    last_.clear();
  }

 private:
  void draw(const std::string& text) {
    if (text == last_) return;
    fmt::print(stderr, "\r{:<60}", text);
    last_ = text;
  }

  std::string last_;
};

void upload(const UploadOptions& options) {
  const int target = parseNumber(options.target, "cible", address::kLastChannel);
  TOZMFlashFile file;
  file.LoadProgram(options.file);
  LinkSession session(options.port, !options.fast,
                      options.master ? LinkSession::Role::kMaster : LinkSession::Role::kSlave);
  if (auto* master = session.master()) master->NoKillMaster = options.noKillMaster;
  session.open();
  TZelbusComm& engine = session.engine();
  if (!session.master()) engine.BuildFlashSlaves();
  const auto slave = engine.FlashSlaves().find(std::to_string(target));
  if (slave == engine.FlashSlaves().end())
    throw std::runtime_error(fmt::format("Aucun instrument programmable à l'adresse {}", target));
  const FlashSlave record = slave->second;
  fmt::print("cible : {:03d} = ID {}, version {}.{} ; fichier : ID {}, version {}\n", target,
             record.identity.id, record.identity.version / 10, record.identity.version % 10,
             file.Identifier, text1252::toUtf8(file.Version));

  int wakeUpTime = options.wakeUpTime.value_or(TDBInstrument{}.WakeUpTime);
  if (!options.wakeUpTime) {
    TZelbusDB database;
    database.LoadFromFile(options.database.empty() ? defaultDatabase() : options.database,
                          [](std::string_view question) { return AskYes(question); });
    if (const TDBInstrument* known =
            database.FindInstrument(record.identity.id, record.identity.version))
      wakeUpTime = known->WakeUpTime;
  }
  fmt::print("temps de réveil : {} s\n", wakeUpTime);

  bool refused = false;
  engine.OnUploadConfirm = [&](TZelbusComm&, bool& cancel) {
    cancel = riskyUpdate(record.identity) && !options.yes && !AskYes(kRiskyUpdate);
    refused = cancel;
  };
  ProgressLine progress;
  bool waking = false;
  engine.OnWakeWait = [&](TZelbusComm&) {
    if (!waking) progress.end();
    waking = true;
  };
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int sector, int count, int position) {
    if (waking)
      progress.showWakeUp(position, max);
    else
      progress.show(max, sector, count, position);
  };
  const bool done =
      engine.UploadFirmware(record, file, options.speed, options.total, true, wakeUpTime);
  progress.end();
  engine.CloseLink();
  if (refused) return;
  if (!done) throw std::runtime_error("Echec au téléchargement !");
  fmt::print("mise à jour terminée\n");
}

struct BoxUpdateOptions {
  std::string port;
  std::string file;
};

// The USB box's own firmware, rewritten through the box's boot loader.
void updateBox(const BoxUpdateOptions& options) {
  LinkSession session(options.port, true);
  TZelbusComm& engine = session.engine();
  if (!engine.IsUSB())
    throw std::runtime_error(fmt::format("{} n'est pas une interface USB Zelbus", options.port));
  session.open();
  ProgressLine progress;
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int sector, int count, int position) {
    progress.show(max, sector, count, position);
  };
  const bool finished = engine.UpdateBoxFirmware(options.file);
  progress.end();
  engine.CloseLink();
  if (!finished) throw std::runtime_error("L'interface USB n'a pas confirmé la fin de l'écriture");
  fmt::print("interface USB mise à jour ; elle redémarre\n");
}

}  // namespace

void addFwBoxUpdateCommand(CLI::App& fw) {
  auto options = std::make_shared<BoxUpdateOptions>();
  auto* command =
      fw.add_subcommand("box-update", "Met à jour le micrologiciel de l'interface USB Zelbus");
  command->add_option("--port", options->port, "Interface USB (voir zelbus ports)")->required();
  command->add_option("FILE", options->file, "Fichier .ozm de l'interface")->required();
  command->callback([options] { updateBox(*options); });
}

void addFwUploadCommand(CLI::App& fw) {
  auto options = std::make_shared<UploadOptions>();
  auto* command = fw.add_subcommand("upload", "Met à jour le micrologiciel d'un instrument");
  command->add_option("--port", options->port, "Port : /dev/ttyS0, sim: ou sim:FICHIER")
      ->capture_default_str();
  command->add_option("--target", options->target, "Adresse ou canal de l'instrument")->required();
  command->add_option("FILE", options->file, "Fichier .ozm")->required();
  command->add_option("--speed", options->speed, "Vitesse de téléchargement en bauds")
      ->capture_default_str();
  command
      ->add_option("--wake", options->wakeUpTime,
                   "Temps de réveil de l'instrument en secondes (par défaut celui de la base)")
      ->check(CLI::Range(0, 255));
  command->add_option("--db", options->database,
                      "Base de données des instruments (par défaut la base de démonstration, ou "
                      "$MAINTIX_DATABASE)");
  command->add_flag("--total", options->total, "Forcer une mise à jour totale");
  command->add_flag("--yes", options->yes, "Répondre oui à la question de mise à jour risquée");
  command->add_flag("--fast", options->fast, "Bateau virtuel aussi vite que possible");
  addMasterOptions(*command, options->master, options->noKillMaster);
  command->callback([options] { upload(*options); });
}

}  // namespace zelbus::cli
