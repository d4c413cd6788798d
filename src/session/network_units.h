#pragma once

#include <cstdint>
#include <functional>

#include "formula/conversion.h"
#include "link/zelbus_socket.h"
#include "session/app_settings.h"

namespace zelbus::session {

// The units the user chose in the preferences.
DisplayUnits unitsOf(const ApplicationSettings& settings);
// The units a display master announces on its configuration channel: bit 0 boat speed, 1 depth,
// 2 wind speed, 3 temperature.
DisplayUnits unitsFromWord(std::uint16_t word);

// Follows the display master's unit configuration on channel 55, for "Utiliser les unités du
// réseau": each new word gives the units the view converts with.
class NetworkUnits {
 public:
  static constexpr int kConfigChannel = 55;

  explicit NetworkUnits(TZelbusComm& engine);
  ~NetworkUnits();
  NetworkUnits(const NetworkUnits&) = delete;
  NetworkUnits& operator=(const NetworkUnits&) = delete;

  std::function<void(const DisplayUnits& units)> OnUnits;

 private:
  TZelbusListener listener_;
};

}  // namespace zelbus::session
