/*
 * Entry point of the zelbus tool. It sets up logging, builds a CLI11 application with French
 * texts, a --version flag and a global --ftd2xx option, and registers the subcommands. Parsing the
 * arguments then runs the chosen subcommand's callback. Parser errors go through CLI11's exit; any
 * other exception prints its message and returns 1.
 */
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <exception>

#include "cli/commands.h"
#include "cli/parser_texts.h"
#include "platform/file_version.h"
#include "platform/logger.h"
#include "session/data_folders.h"
#include "usb/ftdi_object.h"

int main(int argc, char** argv) {
  // A logging setup problem is only reported; the tool still runs.
  if (const std::string problem =
          zelbus::setupLogging("zelbus", zelbus::session::systemEnvironment);
      !problem.empty())
    fmt::print(stderr, "zelbus : {}\n", problem);
  CLI::App app{"zelbus : outil de maintenance du bus Zelbus"};
  // This must come before the subcommands are added so that they take over the French formatter,
  // help flag and failure message.
  zelbus::cli::useFrenchParserTexts(app);
  // Exactly one subcommand must be given.
  app.require_subcommand(1);
  // The version the tool's own file carries, as the about box reads it.
  app.set_version_flag(
      "--version",
      [] {
        const std::string version = zelbus::fileVersionText(zelbus::runningExecutable());
        // An empty version text means the file carries none.
        return version.empty() ? std::string("zelbus : version inconnue") : "zelbus " + version;
      },
      "Affiche la version de l'outil et quitte");
  std::string d2xxLibrary;
  app.add_option(
         "--ftd2xx", d2xxLibrary,
         "Bibliothèque D2XX de l'interface USB (par défaut libzelftd2xx.so, ou $MAINTIX_FTD2XX)")
      ->each([](const std::string& file) { zelbus::setD2xxLibrary(file); });
  zelbus::cli::addBoxCommand(app);
  zelbus::cli::addCalcCommand(app);
  zelbus::cli::addDbCommand(app);
  zelbus::cli::addDoctorCommand(app);
  zelbus::cli::addFwCommand(app);
  zelbus::cli::addInfoCommand(app);
  zelbus::cli::addListenCommand(app);
  zelbus::cli::addPortsCommand(app);
  zelbus::cli::addScanCommand(app);
  zelbus::cli::addScriptCommand(app);
  zelbus::cli::addSpyCommand(app);
  zelbus::cli::addSnapshotCommand(app);
  zelbus::cli::addSubCommand(app);
  zelbus::cli::addTraceCommand(app);
  zelbus::cli::addUpdateCommand(app);
  zelbus::cli::addWatchCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the error through the French failure message and returns the error's exit
    // code. It also handles --help, --version and the CLI::RuntimeError statuses thrown by
    // snapshot diff.
    return app.exit(e);
  } catch (const std::exception& e) {
    // Exceptions from subcommand callbacks land here: for example, std::invalid_argument from
    // parseNumber or std::runtime_error from the script reader.
    fmt::print(stderr, "zelbus : {}\n", e.what());
    return 1;
  }
  return 0;
}
