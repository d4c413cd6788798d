#pragma once

#include <string>

#include "session/link_check.h"

namespace zelbus::session {

// What stands between a serial port and the bus: that it exists, that the user may open it
// (and which group gives the right), that it is a tty, the UART kind the kernel reports, an FTDI
// USB-serial adapter (which loses the ninth bit), the mark and space parity the port layer
// needs, the low-latency flag and an FTDI adapter's latency timer. The line is given back as
// it was found. Usable when the port opens as a tty.
LinkCheckGroup checkSerialPort(const std::string& path, const SystemRoots& roots = {});

}  // namespace zelbus::session
