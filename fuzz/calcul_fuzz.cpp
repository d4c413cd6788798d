// Any bytes as a formula, over a few variables: a result or a recorded failure, in bounded time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formula/calcul.h"
#include "platform/virtual_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zelbus::VirtualClock clock;
  zelbus::TCalcul calcul(clock);
  calcul.SetVariables("x=125\r\ns=\"kn\"\r\nv=\"[eval(v)]\"\r\nd=\"2009/03/15 12:00\"");
  calcul.Formula.assign(reinterpret_cast<const char*>(data), size);
  std::string result;
  calcul.Calculate(result);
  calcul.GetVariables();
  return 0;
}
