#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/master_display.h"
#include "sim/sim_instrument.h"

namespace zelbus::sim {

// A virtual boat as its file describes it (JSON, under data/boats/).
struct BoatDescription {
  struct Talker {
    int channel;
    std::uint16_t value;
  };

  struct Display {
    int address;
    std::optional<Identity> identity;
  };

  std::string name;
  std::uint32_t baud = 9600;
  // The master polls the displays, the instruments' display addresses, the talkers' and the
  // instruments' channels, and the extra channels of master.channels (those the PC may talk
  // for).
  MasterDisplay::Config master;
  bool masterRunning = true;
  std::vector<Display> displays;
  std::vector<Talker> talkers;
  std::vector<SimInstrument::Config> instruments;
};

class BoatFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws BoatFileError with a text that says what is wrong and where.
BoatDescription parseBoat(std::string_view json);
BoatDescription loadBoatFile(const std::filesystem::path& path);

// The demo boat, built into the program.
std::string_view demoBoatJson();

}  // namespace zelbus::sim
