#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/master_display.h"

namespace zelbus::sim {

// A virtual boat as its file describes it (JSON, under data/boats/).
struct BoatDescription {
  struct Talker {
    int channel;
    std::uint16_t value;
  };

  std::string name;
  std::uint32_t baud = 9600;
  // The master polls the displays and the talkers' channels, and the extra channels of
  // master.channels (those the PC may talk for).
  MasterDisplay::Config master;
  bool masterRunning = true;
  std::vector<Talker> talkers;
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
