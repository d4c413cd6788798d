#pragma once

#include <stdexcept>

namespace zelbus {

// A firmware container, record or image that cannot be used; the text says why, in the words the
// user reads.
class FirmwareError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelbus
