// Any bytes run as a script give variables or an error: no crash, no endless run.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formula/calcul.h"
#include "formula/interpreter.h"
#include "platform/virtual_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zelbus::VirtualClock clock;
  zelbus::TCalcul calcul(clock);
  calcul.SetVariables("x=125\r\ni=0\r\ns=\"----\"\r\n");
  zelbus::TInterpreter interpreter;
  interpreter.Calcul = &calcul;
  // The loop and call limits bound each construct; this bounds their nesting.
  interpreter.StepLimit = 20000;
  interpreter.Script.assign(reinterpret_cast<const char*>(data), size);
  interpreter.Execute();
  // Again, from the cached procedure table.
  interpreter.Execute();
  return 0;
}
