#pragma once

#include <cstdint>
#include <string>

namespace zelbus::session {

// The about box's lines on the drivers: the port layer's version, and the D2XX library's
// version as "Driver USB version 03.02.15.00" ("?" when the library gives none).
std::string serialDriverText();
std::string usbLibraryText(std::uint32_t libraryVersion);
// The version of the D2XX library the link binds (0 when it cannot be loaded).
std::uint32_t usbLibraryVersion();

}  // namespace zelbus::session
