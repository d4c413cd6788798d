#include "session/about_texts.h"

#include <fmt/format.h>

#include "link/link_settings.h"
#include "platform/texts.h"
#include "usb/ftdi_object.h"

namespace zelbus::session {

std::string serialDriverText() {
  // The port layer is part of the program: its version is the one the link requires.
  return ZT("Driver série version ") + linkSettings().MinDriverVersion;
}

std::string usbLibraryText(std::uint32_t version) {
  if (version == 0) return std::string(ZT("Driver USB version ")) + "?";
  const std::string digits = fmt::format("{:08X}", version);
  return fmt::format("{}{}.{}.{}.00", ZT("Driver USB version "), digits.substr(2, 2),
                     digits.substr(4, 2), digits.substr(6, 2));
}

std::uint32_t usbLibraryVersion() {
  TFTDIObject library;
  return library.BindLibrary() ? library.LibraryVersion() : 0;
}

}  // namespace zelbus::session
