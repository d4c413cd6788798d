#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "formula/calcul.h"
#include "formula/interpreter.h"
#include "platform/conversion_error.h"

namespace zelbus {

class Clock;

// The display units of the settings, as the conversion scripts read them.
struct DisplayUnits {
  std::uint8_t BoatSpeedUnit = 0;  // uvb: 0 km/h, 1 knots
  std::uint8_t DepthUnit = 0;      // up: 0 feet, 1 metres
  std::uint8_t WindSpeedUnit = 0;  // uvv: 0 knots, 1 m/s
  std::uint8_t TempUnit = 0;       // ut: 0 °F, 1 °C
};

// What a conversion reads besides the value: the language (l), the units and the clock that
// gives the scripts their date and time.
struct ConversionContext {
  Clock& clock;
  DisplayUnits units;
  std::int32_t language;
  // The operation's cancel request, asked while a script runs; none: the script is not cancelled.
  std::function<bool()> cancelled = {};
};

// The calculator and the interpreter bound to it that a spy or a channel runs its scripts with,
// made when the record first converts a value.
class FormulaEngine {
 public:
  explicit FormulaEngine(Clock& clock);

  // Loads `variables`, runs `script` and reads the variables back; false when the script failed
  // (the interpreter's message and position are then in ErrorText and ErrorPos) or `cancelled`
  // answered true while it ran.
  bool Run(const std::string& script, const std::string& variables,
           const std::function<bool()>& cancelled = {});
  // The value of the first line starting with `prefix` (such as "r=") after the last run.
  std::optional<std::string> LineValue(std::string_view prefix) const;

  std::string ErrorText;
  int ErrorPos = 0;
  // Where in the script the failure lies (the interpreter's FailurePos); 0 when none.
  int FailurePos = 0;
  // Where statements that the end of the script left pending begin, never run; 0 when none.
  int UnrunPos = 0;

 private:
  TCalcul calcul_;
  TInterpreter interpreter_;
  std::string lines_;
};

namespace conversion {

// The variable lines of a conversion, in their order.
std::string RawToDispVariables(std::int64_t raw, const ConversionContext& context,
                               std::uint32_t noReal);
std::string DispToRawVariables(long double real, const ConversionContext& context,
                               std::uint32_t noRaw);
// A real in general format, up to 15 significant digits, "." as the decimal separator.
std::string RealText(long double real);
// A whole text read as a finite real with "." as the decimal separator.
std::optional<long double> ReadReal(std::string_view text);

}  // namespace conversion

}  // namespace zelbus
