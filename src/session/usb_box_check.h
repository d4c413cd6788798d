#pragma once

#include <string>

#include "session/link_check.h"

namespace zelbus::session {

// What stands between the USB interface boxes and the bus: the D2XX library (which file was
// loaded, or why none), the boxes it lists (with `box`, the port name the user gave, among
// them), the devices it lists without a readable description, and for every device with a box's
// USB ids the right to its node (the udev rule) and the latency timer of the kernel's driver.
// Usable when the library loads and lists `box` (any box when `box` is empty).
LinkCheckGroup checkUsbBoxes(const std::string& library, const std::string& box,
                             const SystemRoots& roots = {});

}  // namespace zelbus::session
