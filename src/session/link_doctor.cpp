/*
 * Chooses which checks of the way to the bus to run and in what order, stopping before the listen
 * when the carrier's group says the bus cannot be tried.
 */
#include "session/link_doctor.h"

#include <fmt/format.h>

#include <filesystem>

#include "driver/termios_port.h"
#include "link/port_name.h"
#include "platform/texts.h"
#include "session/bus_listen_check.h"
#include "session/link_session.h"
#include "session/serial_port_check.h"
#include "session/usb_box_check.h"
#include "sim/virtual_boat_ports.h"

namespace zelbus::session {

namespace {

bool playedOrSimulated(const std::string& port) {
  return port.starts_with(sim::VirtualBoatPorts::kPrefix) ||
         port.starts_with(LinkSession::kPlayPrefix);
}

// A file or a folder given as a port: it would be taken for a USB box's name.
bool namesAFile(const std::string& port) {
  std::error_code error;
  // A name under /dev/ is left to the serial check; any other existing path would otherwise reach
  // choosePort and be checked as a USB box's name.
  return !port.starts_with("/dev/") && std::filesystem::exists(port, error);
}

}  // namespace

std::vector<LinkCheckGroup> checkLink(const std::string& port, const std::string& library,
                                      const SystemRoots& roots) {
  std::vector<LinkCheckGroup> groups;
  if (port.empty()) {
    groups.push_back(checkUsbBoxes(library, {}, roots));
    for (const std::string& serial : listSerialPorts(roots.sysfs))
      groups.push_back(checkSerialPort(serial, roots));
    return groups;
  }
  // Virtual boat and snapshot ports have no hardware to check, so they go straight to the listen.
  if (!playedOrSimulated(port)) {
    if (namesAFile(port)) {
      LinkCheckGroup group{fmt::format(fmt::runtime(ZT("Port {}")), port), {}, false};
      group.fail(
          fmt::format(fmt::runtime(ZT("{} : un fichier ou un dossier n'est pas un port")), port),
          ZT("Un port série commence par /dev/ ; tout autre nom désigne une interface "
             "USB"));
      groups.push_back(std::move(group));
      return groups;
    }
    const PortChoice choice = choosePort(port);
    groups.push_back(choice.isUsb ? checkUsbBoxes(library, port, roots)
                                  : checkSerialPort(port, roots));
    // The listen is added only when the carrier's group is usable, so a dead port gives just its
    // own group.
    if (!groups.back().usable) return groups;
  }
  groups.push_back(listenToBus(port));
  return groups;
}

}  // namespace zelbus::session
