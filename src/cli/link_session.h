#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "session/link_session.h"

namespace zelbus::cli {

using session::LinkSession;

// The PC's role from the --master flag.
inline session::Role roleOf(bool master) {
  return master ? session::Role::kMaster : session::Role::kSlave;
}

// Prints what the session tells before the link opens, then opens it (raises the engine's
// texts).
void openLink(LinkSession& session);

// The options of the commands that stay on the bus: --seconds and --fast.
struct RunOptions {
  double seconds = 0;
  bool fast = false;
};
void addRunOptions(CLI::App& command, RunOptions& options);
// --master (the PC drives the bus) and --no-kill-master (a display master is left alone).
void addMasterOptions(CLI::App& command, bool& master, bool& noKillMaster);
// Runs the engine's message loop for the time asked, or until Ctrl-C.
void runUntilStopped(LinkSession& session, const RunOptions& options);

// A number given in decimal, as 0x… or with the "h" suffix; throws std::invalid_argument with
// `what` in the text when it is not one within 0..max.
int parseNumber(const std::string& text, const std::string& what, int max);

}  // namespace zelbus::cli
