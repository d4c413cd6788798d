#pragma once

#include <string>
#include <vector>

#include "firmware/ozm_reader.h"

namespace zelbus {

// The firmware container of an instrument, read for the upload and for the list of containers
// that fit an instrument.
class TOZMFlashFile : public OzmReader {
 public:
  TOZMFlashFile();

  // Reads and checks the whole file: ProgramLines := its unscrambled program lines, empty when a
  // check fails. Throws FirmwareError, or ConversionError for an integer value that is not a
  // number.
  void LoadProgram(const std::string& file);

  std::vector<std::string> ProgramLines;
};

}  // namespace zelbus
