#pragma once

#include <cstdint>

#include "link/zelbus_socket.h"

namespace zelbus::session {

// What the PC says on the bus while it is the master, as a display master would: its unit
// configuration on channel 55 (the fixed value 2123, in bits) and its display version on
// channel 73 (the "PCAffVersion" setting, a word).
class MasterTalkers {
 public:
  static constexpr int kConfigChannel = 55;
  static constexpr std::uint16_t kConfigValue = 2123;
  static constexpr int kDisplayVersionChannel = 73;

  MasterTalkers(TZelbusComm& master, std::uint16_t displayVersion);
  ~MasterTalkers();
  MasterTalkers(const MasterTalkers&) = delete;
  MasterTalkers& operator=(const MasterTalkers&) = delete;

  void setDisplayVersion(std::uint16_t version) { version_.SetData(version); }

 private:
  TZelbusTalker config_;
  TZelbusTalker version_;
};

}  // namespace zelbus::session
