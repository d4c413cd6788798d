#pragma once

#include <string>
#include <vector>

#include "session/link_check.h"

namespace zelbus::session {

// The whole check of the way to the bus, group by group. With a port: what carries it (a serial
// port, a USB box through the D2XX library `library`), then a short listen to the bus when the
// bus can be tried through it; a virtual boat or a snapshot is only listened to. Without a port:
// the USB boxes, then every serial port of the system, without listening.
std::vector<LinkCheckGroup> checkLink(const std::string& port, const std::string& library,
                                      const SystemRoots& roots = {});

}  // namespace zelbus::session
