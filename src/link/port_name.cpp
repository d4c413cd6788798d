#include "link/port_name.h"

#include <fmt/format.h>

#include "platform/texts.h"

namespace zelbus {

namespace {
constexpr std::string_view kUsbInterface = "Interface USB";
constexpr std::string_view kOzmBox = "Box ozm";
}  // namespace

PortChoice choosePort(const std::string& name) {
  const auto contains = [&](std::string_view part) { return name.find(part) != std::string::npos; };
  // The identifier is what follows "Interface USB " (from the 15th character) or "Box ozm "
  // (from the 9th).
  if (contains(kUsbInterface)) return {true, name.size() > 14 ? name.substr(14) : "", ""};
  if (contains(kOzmBox)) return {true, name.size() > 8 ? name.substr(8) : "", ""};
  if (name.empty() || contains("COM") || name.starts_with("/dev/") || name.starts_with("sim:"))
    return {false, "", name};
  return {true, name, ""};
}

std::string portFailureText(std::string_view text, std::string_view port, std::string_view cause) {
  if (text.ends_with('.')) text.remove_suffix(1);
  return fmt::format(fmt::runtime(ZT("{} : {} : {}")), text, port, cause);
}

}  // namespace zelbus
