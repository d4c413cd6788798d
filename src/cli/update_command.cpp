/*
 * Registers the "update" command, which runs the update check against the configured server and
 * then offers a newer application. The configuration comes from the file named by
 * MAINTIX_CONFIGURATION when that is set, else from the default location; its problems are printed
 * but do not stop the run. TerminalUpdateView maps each view callback onto stderr messages, one
 * progress line and AskYes. Before printing anything other than progress, it ends the progress
 * line. Cancellation, no Internet access and missing folders become errors, and a dry run stops
 * after the check.
 */
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/interrupt_flag.h"
#include "cli/progress_line.h"
#include "cli/terminal_question.h"
#include "platform/file_version.h"
#include "session/configuration.h"
#include "session/update_setup.h"
#include "update/application_update.h"
#include "update/update_check.h"
#include "update/update_texts.h"

namespace zelbus::cli {

namespace {

struct UpdateOptions {
  bool yes = false;
  bool dryRun = false;
};

// A text of the window on one line of the terminal.
std::string oneLine(std::string text) {
  // Each newline, together with the spaces and newlines after it, becomes one space, e.g. "a",
  // newline, two spaces, "b" gives "a b"; spaces before the newline are kept.
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) {
    const std::size_t end = text.find_first_not_of(" \n", at);
    text.replace(at, (end == std::string::npos ? text.size() : end) - at, " ");
  }
  return text;
}

class TerminalUpdateView : public update::UpdateView {
 public:
  // Holds references, so the options and the flag must outlive the view; update() keeps both for
  // the whole check.
  TerminalUpdateView(const UpdateOptions& options, const InterruptFlag& interrupt)
      : options_(options), interrupt_(interrupt) {}

  bool ask(const std::string& question) override {
    // The progress line is ended first, so the question is not written over it.
    progress_.end();
    // With --yes every question is answered here and echoed with "oui", so the run needs no
    // terminal input.
    if (options_.yes) {
      fmt::print(stderr, "{} oui\n", oneLine(question));
      return true;
    }
    return AskYes(oneLine(question));
  }
  void warn(const std::string& text) override {
    progress_.end();
    fmt::print(stderr, "attention : {}\n", oneLine(text));
  }
  void fail(const std::string& text) override {
    progress_.end();
    fmt::print(stderr, "zelbus : {}\n", oneLine(text));
  }
  void showStep(const std::string& text) override { progress_.show(oneLine(text)); }
  // The bar event is ignored; transfers draw their own bar in showTransfer.
  void showBar(bool, std::uint64_t) override {}
  void showTransfer(const update::TransferView& transfer) override {
    progress_.show(fmt::format("{} {} {}",
                               ProgressLine::bar(static_cast<long long>(transfer.position),
                                                 static_cast<long long>(transfer.maximum)),
                               transfer.caption, transfer.speed));
  }
  void endTransfers() override { progress_.end(); }
  void noteDownload(const std::string& line) override {
    progress_.end();
    if (!line.empty()) fmt::print("{}\n", line);
  }
  void found(const update::FolderStep& step,
             const std::vector<update::SelectedFile>& files) override {
    // Files are listed only on a dry run, each with its size scaled to a unit and its local
    // destination.
    if (!options_.dryRun) return;
    progress_.end();
    for (const update::SelectedFile& file : files) {
      const update::ScaledSize size = update::scaledSize(file.size);
      fmt::print("{} : {} ({:.2f} {}) -> {}\n", step.kind, file.name, size.value, size.unit,
                 file.localPath);
    }
  }
  // Polled by the check, so raising the interrupt stops it.
  bool keepGoing() override { return !interrupt_.raised(); }

  void end() { progress_.end(); }

 private:
  const UpdateOptions& options_;
  const InterruptFlag& interrupt_;
  ProgressLine progress_;
};

void update(const UpdateOptions& options) {
  const std::string configurationPath = session::systemEnvironment("MAINTIX_CONFIGURATION");
  const session::LoadedConfiguration configuration =
      configurationPath.empty() ? session::loadConfiguration()
                                : session::loadConfiguration(configurationPath);
  for (const std::string& problem : configuration.problems)
    fmt::print(stderr, "zelbus : {}\n", problem);
  // settings supplies both the update parameters and the server named in the connection message.
  const session::ApplicationSettings settings = session::toolSettings(configuration.values);
  update::UpdateParameters parameters = session::updateParameters(
      settings, configuration.values, session::locateDataFolders(),
      session::storedUpdatePassword(configuration.values), session::downloadHistoryFile());
  parameters.dryRun = options.dryRun;

  const InterruptFlag interrupt;
  TerminalUpdateView view(options, interrupt);
  fmt::print(stderr, "{}\n", update::connectingStatus(settings.hostFtp));
  const update::UpdateOutcome outcome = update::runUpdateCheck(parameters, view);
  // Ends the progress line before the outcome goes to standard output.
  view.end();
  fmt::print("{}\n", oneLine(outcome.text));
  // Any other result has its text printed and goes on to the application offer.
  if (outcome.result == update::UpdateResult::kCancelled ||
      outcome.result == update::UpdateResult::kNoInternet ||
      outcome.result == update::UpdateResult::kFoldersMissing)
    throw std::runtime_error(oneLine(outcome.text));
  if (options.dryRun) return;
  // Stays empty unless offerNewerApplication reports a refusal through its callback, and a
  // non-empty refusal becomes the error.
  std::string refusal;
  const bool handedOver = update::offerNewerApplication(
      parameters.folders.application, fileVersionText(runningExecutable()),
      configuration.values.updatePublicKey,
      [&](const std::string& question) { return view.ask(question); },
      [&](const std::string& text) { refusal = text; });
  if (!refusal.empty()) throw std::runtime_error(refusal);
  if (handedOver) fmt::print("nouvelle version transmise à l'installateur\n");
}

}  // namespace

void addUpdateCommand(CLI::App& app) {
  auto options = std::make_shared<UpdateOptions>();
  auto* command = app.add_subcommand(
      "update",
      "Recherche et télécharge les mises à jour du serveur FTP (base, firmwares, notices, "
      "application) dans les dossiers de données ; historique dans DownloadFTP.log des données. "
      "Le serveur et le compte viennent de la configuration et des préférences de Maintix "
      "($MAINTIX_CONFIGURATION désigne un autre fichier de configuration)");
  command->add_flag("--yes", options->yes, "Répondre oui à toutes les questions");
  command->add_flag("--dry-run", options->dryRun,
                    "Dire ce qui serait téléchargé, sans rien télécharger ni modifier");
  command->callback([options] { update(*options); });
}

}  // namespace zelbus::cli
