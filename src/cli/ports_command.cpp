#include <fmt/format.h>

#include "cli/commands.h"
#include "driver/termios_port.h"
#include "sim/virtual_boat_ports.h"
#include "usb/ftdi_object.h"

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
    TFTDIObject library;
    for (const auto& box : library.ListBoxes()) fmt::print("{}\n", box);
    // The serial ports and the virtual boat are listed all the same.
    if (!library.LoadError().empty())
      fmt::print(stderr, "attention : {} ; interfaces USB non listées\n", library.LoadError());
    fmt::print("{} (bateau virtuel de démonstration)\n", sim::VirtualBoatPorts::kPrefix);
  });
}

}  // namespace zelbus::cli
