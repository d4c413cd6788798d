/*
 * Turns either the user's preferences or a configuration word into display units; NetworkUnits
 * keeps its listener attached to the engine for its whole lifetime and passes each fresh word to
 * OnUnits.
 */
#include "session/network_units.h"

namespace zelbus::session {

DisplayUnits unitsOf(const ApplicationSettings& settings) {
  return DisplayUnits{.BoatSpeedUnit = settings.boatSpeedUnit,
                      .DepthUnit = settings.depthUnit,
                      .WindSpeedUnit = settings.windSpeedUnit,
                      .TempUnit = settings.tempUnit};
}

DisplayUnits unitsFromWord(std::uint16_t word) {
  // Each unit is one bit of the word. For example, 0x000A gives boat speed 0, depth 1, wind speed
  // 0 and temperature 1.
  const auto bit = [word](int n) { return static_cast<std::uint8_t>((word >> n) & 1); };
  return DisplayUnits{
      .BoatSpeedUnit = bit(0), .DepthUnit = bit(1), .WindSpeedUnit = bit(2), .TempUnit = bit(3)};
}

NetworkUnits::NetworkUnits(TZelbusComm& engine) {
  listener_.SetChannel(kConfigChannel);
  listener_.OnDataChange = [this](TZelbusListener& sender, int, std::uint16_t data) {
    // Stale readings and words at or above kNoData are dropped, so they never reach OnUnits.
    if (!sender.stale() && data < TZelbusSocket::kNoData && OnUnits) OnUnits(unitsFromWord(data));
  };
  listener_.setZelbusComm(&engine);
}

NetworkUnits::~NetworkUnits() {
  listener_.setZelbusComm(nullptr);
}

}  // namespace zelbus::session
