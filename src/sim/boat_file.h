#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/master_display.h"

namespace zelbus::sim {

// A virtual boat as its file describes it (JSON, under data/boats/).
struct BoatDescription {
  std::string name;
  std::uint32_t baud = 9600;
  MasterDisplay::Config master;
  bool masterRunning = true;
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
