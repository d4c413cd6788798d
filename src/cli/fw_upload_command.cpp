/*
 * Adds "fw upload" and "fw box-update". upload loads the .ozm container, opens a link session,
 * lists the network and finds the target among the programmable slaves. It then takes the wake-up
 * time from --wake or the instrument database and runs the engine's firmware upload, with
 * callbacks for confirmation, progress and Ctrl-C cancellation. Whatever the outcome, it then
 * reads the report and new version, closes the link, prints the summary and appends the history
 * line, and only then rethrows a failure. box-update checks that the port is a USB interface and
 * rewrites that interface's own firmware, showing progress.
 */
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "cli/interrupt_flag.h"
#include "cli/link_session.h"
#include "cli/progress_line.h"
#include "cli/terminal_question.h"
#include "firmware/ozm_flash_file.h"
#include "platform/clock.h"
#include "platform/text_1252.h"
#include "session/data_folders.h"
#include "session/update_account.h"
#include "session/upload_rules.h"

namespace zelbus::cli {

namespace {

// Defaults: the simulated port "sim:" and 115200 baud.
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

// The sector and its bytes, or the share of the work done (a count of bytes passed that runs
// on over erased ones).
std::string uploadText(int max, int sector, int sectorCount, int position) {
  // With sectors, the display is 1-based: sector 0 of 4 shows "secteur 1/4". Without sectors, it
  // is a percentage computed in long long so 100 × position cannot overflow int. For example, 500
  // of 2000 shows 25 %, and a max of 0 shows 100 %.
  const std::string bar = ProgressLine::bar(position, max);
  return sectorCount > 0
             ? fmt::format("{} secteur {}/{} : {} octets", bar, sector + 1, sectorCount, position)
             : fmt::format("{} {} %", bar, max > 0 ? 100LL * position / max : 100);
}

// The summary on the standard output, and the account's line in the update history of the data
// folders. A history that cannot be written is reported; the update's result stands.
void tellAccount(const session::UpdateAccount& account) {
  for (const std::string& line : session::UpdateSummaryLines(account)) fmt::print("{}\n", line);
  // Flushed so the buffered summary reaches the terminal before any history error written to
  // unbuffered stderr.
  std::fflush(stdout);
  try {
    session::AppendUpdateHistory(session::UpdateHistoryFile(session::locateDataFolders()),
                                 session::UpdateHistoryLine(account));
  } catch (const std::exception& e) {
    fmt::print(stderr, "zelbus : {}\n", e.what());
  }
}

void upload(const UploadOptions& options) {
  const int target = parseNumber(options.target, "cible", address::kLastChannel);
  TOZMFlashFile file;
  file.LoadProgram(options.file);
  LinkSession session(options.port, !options.fast, roleOf(options.master));
  // Called before openLink, on the engine of the session just built.
  session.engine().CheckUploadSettings(options.speed, options.wakeUpTime);
  session.setNoKillMaster(options.noKillMaster);
  openLink(session);
  TZelbusComm& engine = session.engine();
  // The network is listed before FlashSlaves is searched. The search key is the target's plain
  // decimal text, so 27 is looked up as "27", not "027".
  session.listNetwork();
  const auto slave = engine.FlashSlaves().find(std::to_string(target));
  if (slave == engine.FlashSlaves().end())
    throw std::runtime_error(fmt::format("Aucun instrument programmable à l'adresse {}", target));
  const FlashSlave record = slave->second;
  // The instrument counts versions in tenths, so 12 prints as 1.2.
  fmt::print("cible : {:03d} = ID {}, version {}.{} ; fichier : ID {}, version {}\n", target,
             record.identity.id, record.identity.version / 10, record.identity.version % 10,
             file.Identifier, text1252::toUtf8(file.Version));

  // The database gives the wake-up time and the instrument's name; with the time given, a
  // database that cannot be read only leaves the name unknown.
  TZelbusDB database;
  try {
    database.LoadFromFile(options.database.empty() ? defaultDatabase() : options.database,
                          [](std::string_view question) { return AskYes(question); });
  } catch (const std::exception&) {
    if (!options.wakeUpTime) throw;
  }
  const int wakeUpTime =
      options.wakeUpTime.value_or(session::wakeUpTime(database, record.identity));
  fmt::print("temps de réveil : {} s\n", wakeUpTime);

  session::UpdateAccount account;
  account.date = session::UpdateDate(RealClock().wallNow());
  account.port = options.port;
  const TDBInstrument* known = database.FindInstrument(record.identity.id, record.identity.version);
  account.instrument = known ? text1252::toUtf8(known->GetName()) : "?";
  account.id = record.identity.id;
  account.address = record.address;
  account.oldVersion = record.identity.version;
  account.containerVersion = text1252::toUtf8(file.Version);
  account.containerFile = std::filesystem::path(options.file).filename().string();

  bool refused = false;
  // Cancels only when the update is risky, --yes was not given and the user answers no. refused
  // keeps that answer, so the returned false is not treated as a failure below.
  engine.OnUploadConfirm = [&](TZelbusComm&, bool& cancel) {
    cancel = session::riskyUpdate(record.identity) && !options.yes &&
             !AskYes(session::kRiskyUpdateQuestion);
    refused = cancel;
  };
  ProgressLine progress;
  // The first Ctrl-C stops the upload between two frames and lets its clean-up run; the
  // wake-up wait, which is the clean-up, runs to its end.
  const InterruptFlag interrupt;
  bool told = false;
  // Prints the interruption notice at most once, and only after a signal. It ends the progress
  // line first so the notice starts on a line of its own.
  const auto tell = [&](const char* what) {
    if (!interrupt.raised() || told) return;
    progress.end();
    fmt::print(stderr, "interruption : {} (Ctrl-C de nouveau pour quitter tout de suite)\n", what);
    told = true;
  };
  bool waking = false;
  // From the first wake-up wait on, the progress callback shows seconds of wake-up instead of
  // upload bytes; the upload's progress line is ended once at the switch.
  engine.OnWakeWait = [&](TZelbusComm&) {
    tell("le réseau a besoin de son temps de réveil");
    if (!waking) progress.end();
    waking = true;
  };
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int sector, int count, int position) {
    progress.show(waking ? fmt::format("réveil du réseau : {} / {} s", position, max)
                         : uploadText(max, sector, count, position));
  };
  // Polled by the engine, and true from the first caught signal on.
  const auto cancelled = [&] {
    tell("la mise à jour s'arrête ; retour à 9600 bauds et réveil du réseau");
    return interrupt.raised();
  };
  bool done = false;
  // Failures are held instead of propagated, so the link is closed and the account is printed and
  // recorded before the error leaves upload.
  std::exception_ptr failure;
  try {
    done = engine.UploadFirmware(record, file, options.speed, options.total, true, wakeUpTime,
                                 cancelled);
    // A false result after the user refused is not an error; the command then ends quietly after
    // the account.
    if (!done && !refused) throw std::runtime_error("Echec au téléchargement !");
  } catch (const std::exception& e) {
    failure = std::current_exception();
    account.error = e.what();
  }
  progress.end();
  account.report = engine.LastUploadReport();
  // Read before CloseLink, while the link is still open.
  account.newVersion = session::VersionAfterRestart(engine, record);
  engine.CloseLink();
  tellAccount(account);
  if (failure) std::rethrow_exception(failure);
}

struct BoxUpdateOptions {
  std::string port;
  std::string file;
};

// The USB box's own firmware, rewritten through the box's boot loader.
void updateBox(const BoxUpdateOptions& options) {
  LinkSession session(options.port, true);
  TZelbusComm& engine = session.engine();
  // Checked before openLink, so another kind of port is refused without opening the link.
  if (!engine.IsUSB())
    throw std::runtime_error(fmt::format("{} n'est pas une interface USB Zelbus", options.port));
  openLink(session);
  ProgressLine progress;
  engine.OnUploadProgress = [&](TZelbusComm&, int max, int sector, int count, int position) {
    progress.show(uploadText(max, sector, count, position));
  };
  const bool finished = engine.UpdateBoxFirmware(options.file);
  progress.end();
  engine.CloseLink();
  // The link is already closed when an unconfirmed end is reported.
  if (!finished) throw std::runtime_error("L'interface USB n'a pas confirmé la fin de l'écriture");
  fmt::print("interface USB mise à jour ; elle redémarre\n");
}

}  // namespace

void addFwBoxUpdateCommand(CLI::App& fw) {
  auto options = std::make_shared<BoxUpdateOptions>();
  auto* command =
      fw.add_subcommand("box-update", "Met à jour le micrologiciel de l'interface USB Zelbus");
  // Required, with no simulated default, unlike upload's port.
  command->add_option("--port", options->port, "Interface USB (voir zelbus ports)")->required();
  command->add_option("FILE", options->file, "Fichier .ozm de l'interface")->required();
  command->callback([options] { updateBox(*options); });
}

void addFwUploadCommand(CLI::App& fw) {
  auto options = std::make_shared<UploadOptions>();
  auto* command = fw.add_subcommand(
      "upload",
      "Met à jour le micrologiciel d'un instrument, en donne le bilan et l'ajoute à "
      "l'historique des mises à jour (Maintix2/Application/mises-a-jour.txt des données)");
  command->add_option("--port", options->port, "Port : /dev/ttyS0, sim: ou sim:FICHIER")
      ->capture_default_str();
  command->add_option("--target", options->target, "Adresse ou canal de l'instrument")->required();
  command->add_option("FILE", options->file, "Fichier .ozm")->required();
  command
      ->add_option("--speed", options->speed,
                   "Vitesse de téléchargement en bauds : 9600, 19200, 38400, 57600 ou 115200")
      ->capture_default_str();
  // Left unset unless given, so the wake-up time comes from the database.
  command->add_option(
      "--wake", options->wakeUpTime,
      "Temps de réveil de l'instrument en secondes, de 3 à 255 (par défaut celui de "
      "la base)");
  command->add_option(
      "--db", options->database,
      "Base de données des instruments (par défaut Zelbus.tdb du dossier Database des "
      "données, ou $MAINTIX_DATABASE)");
  command->add_flag("--total", options->total, "Forcer une mise à jour totale");
  command->add_flag("--yes", options->yes, "Répondre oui à la question de mise à jour risquée");
  command->add_flag("--fast", options->fast, "Bateau virtuel aussi vite que possible");
  // Fills master and noKillMaster; upload passes them through roleOf and setNoKillMaster.
  addMasterOptions(*command, options->master, options->noKillMaster);
  command->callback([options] { upload(*options); });
}

}  // namespace zelbus::cli
