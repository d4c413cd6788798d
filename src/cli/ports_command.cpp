#include <fmt/format.h>

#include "cli/commands.h"
#include "driver/termios_port.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus::cli {

void addPortsCommand(CLI::App& app) {
  auto* command = app.add_subcommand("ports", "Liste les ports série et le bateau virtuel");
  command->callback([] {
    for (const auto& path : listSerialPorts()) {
      if (isFtdiUsbSerial(path))
        fmt::print("{} (adaptateur USB FTDI : neuvième bit non transmis)\n", path);
      else
        fmt::print("{}\n", path);
    }
    fmt::print("{} (bateau virtuel de démonstration)\n", sim::VirtualBoatPorts::kPrefix);
  });
}

}  // namespace zelbus::cli
