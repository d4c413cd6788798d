/*
 * Implements the "ports" subcommand. It prints each port from listPorts, adding a note for FTDI
 * adapters and for the virtual boat. A D2XX loading error is printed to stderr as a warning just
 * before the virtual boat entry.
 */
#include <fmt/format.h>

#include "cli/commands.h"
#include "session/link_session.h"

namespace zelbus::cli {

void addPortsCommand(CLI::App& app) {
  auto* command = app.add_subcommand("ports", "Liste les ports série et le bateau virtuel");
  command->callback([] {
    const session::PortList list = session::listPorts();
    for (const auto& port : list.ports) {
      switch (port.kind) {
        case session::PortEntry::Kind::kFtdiAdapter:
          // FTDI adapters are still listed; the note only tells the user that the ninth bit is not
          // sent.
          fmt::print("{} (adaptateur USB FTDI : neuvième bit non transmis)\n", port.name);
          break;
        case session::PortEntry::Kind::kVirtualBoat:
          // Where the boxes would have been; the virtual boat is listed all the same.
          if (!list.d2xxError.empty())
            fmt::print(stderr, "attention : {} ; interfaces USB non listées\n", list.d2xxError);
          fmt::print("{} (bateau virtuel de démonstration)\n", port.name);
          break;
        // Any other kind prints just its name.
        default: fmt::print("{}\n", port.name); break;
      }
    }
  });
}

}  // namespace zelbus::cli
