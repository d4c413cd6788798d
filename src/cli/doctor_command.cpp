/*
 * Registers the "doctor" subcommand. It runs the link checks for one port, or for the USB
 * interfaces and every serial port when none is given, and prints them grouped. The process exits
 * with status 1 when any check fails. The port text lives in a shared_ptr: CLI11 writes the parsed
 * value into it, and the callback reads it after this function has returned.
 */
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "cli/commands.h"
#include "session/link_doctor.h"
#include "usb/ftdi_object.h"

namespace zelbus::cli {

namespace {

// Prints each group under its heading, one check a line marked ✓ or ✗, the remedy below a
// failed check; returns whether every check passed.
bool printChecks(const std::vector<session::LinkCheckGroup>& groups) {
  bool allPassed = true;
  for (const auto& group : groups) {
    fmt::print("{}\n", group.title);
    for (const auto& check : group.checks) {
      fmt::print("  {} {}\n", check.passed ? "✓" : "✗", check.text);
      if (!check.remedy.empty()) fmt::print("    → {}\n", check.remedy);
      // The loop never stops at a failure, so every group and check is still printed after the
      // first ✗.
      allPassed = allPassed && check.passed;
    }
  }
  return allPassed;
}

}  // namespace

void addDoctorCommand(CLI::App& app) {
  // Shared with the callback, so the string outlives addDoctorCommand and holds whatever --port
  // parsed into it.
  auto port = std::make_shared<std::string>();
  auto* command = app.add_subcommand(
      "doctor",
      "Vérifie le chemin jusqu'au bus : port série, interface USB, droits, puis une courte "
      "écoute ; chaque point faux dit quoi faire");
  command->add_option("--port", *port,
                      "Port à vérifier : /dev/ttyS0, Interface USB …, sim: ou play:FICHIER.tss "
                      "(sans port : les interfaces USB et tous les ports série)");
  command->callback([port] {
    const bool allPassed = printChecks(session::checkLink(*port, defaultD2xxLibrary()));
    // The printed list is the whole report: CLI::RuntimeError(1) only sets exit status 1, with no
    // further message.
    if (!allPassed) throw CLI::RuntimeError(1);
  });
}

}  // namespace zelbus::cli
