#pragma once

#include <string>
#include <vector>

#include "firmware/ozm_reader.h"

namespace zelbus {

// The reader of the USB interface box's own firmware container: the same container as an
// instrument's, with its own failure texts, loading into the caller's list.
class TFileNav : public OzmReader {
 public:
  TFileNav();

  // Reads and checks the whole file: `program` := its unscrambled program lines, empty when a
  // check fails. Throws FirmwareError, or ConversionError for an integer value that is not a
  // number.
  void LoadProgram(const std::string& file, std::vector<std::string>& program);
};

}  // namespace zelbus
