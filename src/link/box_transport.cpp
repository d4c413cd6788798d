#include "link/box_transport.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "link/port_name.h"
#include "platform/texts.h"

namespace zelbus {

void BoxTransport::setDevice(std::string identifier, std::string portName) {
  device_ = std::move(identifier);
  portName_ = std::move(portName);
}

bool BoxTransport::open() {
  box_.port().FT_DLL_Name = library_;
  box_.DeviceID = device_;
  box_.setOpen(true);
  return box_.Open();
}

void BoxTransport::close() {
  if (box_.Open()) box_.SetMode(0);
  box_.setOpen(false);
  box_.setFrameSink(nullptr);
}

bool BoxTransport::sendRequest(std::span<const std::uint8_t> stream) {
  // A request the box refuses is not retried: the wait that follows sees it unanswered.
  box_.ForwardRequests(stream);
  return true;
}

void BoxTransport::setBaudRate(std::uint32_t baud, bool) {
  if (!box_.SetBusSpeed(static_cast<std::uint8_t>(baud / 9600)))
    throw std::runtime_error("Comm access error");
}

std::string BoxTransport::openFailure(const std::string& text) const {
  // Any name that is not a serial port's selects a USB box: a file or a folder given as the
  // port is the likelier mistake.
  std::error_code error;
  if (std::filesystem::exists(portName_, error))
    return portFailureText(text, portName_,
                           ZT("un fichier ou un dossier n'est pas un port (un port série commence "
                              "par /dev/, tout autre nom désigne une interface USB)"));
  return portFailureText(text, portName_, box_.OpenError());
}

}  // namespace zelbus
