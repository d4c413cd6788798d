/*
 * Sets up two talkers for the PC as master, each with its channel, unit and starting data, and
 * attaches both to the master engine. The destructor detaches them in reverse order.
 */
#include "session/master_talkers.h"

namespace zelbus::session {

MasterTalkers::MasterTalkers(TZelbusComm& master, std::uint16_t displayVersion) {
  config_.SetChannel(kConfigChannel);
  config_.SetCurrentUnit(TZelbusUnit::tuBits);
  config_.SetData(kConfigValue);
  version_.SetChannel(kDisplayVersionChannel);
  version_.SetCurrentUnit(TZelbusUnit::tuWord);
  version_.SetData(displayVersion);
  // Attached only once channel, unit and data are set, so each talker joins the engine already
  // configured.
  config_.setZelbusComm(&master);
  version_.setZelbusComm(&master);
}

MasterTalkers::~MasterTalkers() {
  version_.setZelbusComm(nullptr);
  config_.setZelbusComm(nullptr);
}

}  // namespace zelbus::session
