#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <exception>

#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"zelbus : outil de maintenance du bus Zelbus"};
  app.require_subcommand(1);
  zelbus::cli::addListenCommand(app);
  zelbus::cli::addPortsCommand(app);
  zelbus::cli::addScanCommand(app);
  zelbus::cli::addSubCommand(app);
  zelbus::cli::addWatchCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    fmt::print(stderr, "zelbus : {}\n", e.what());
    return 1;
  }
  return 0;
}
