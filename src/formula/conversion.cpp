/*
 * Binds a TCalcul built on the clock to a TInterpreter. Run passes variable text through them: it
 * loads the variables, runs the script, then copies the variables and the interpreter's failure
 * state out so LineValue can answer later. The conversion helpers build the CR LF variable lines
 * that a conversion script starts from, and they write and read reals as text.
 */
#include "formula/conversion.h"

#include <charconv>
#include <cmath>

#include "platform/clock.h"

namespace zelbus {

FormulaEngine::FormulaEngine(Clock& clock) : calcul_(clock) {
  // The interpreter evaluates through this engine's own calculator.
  interpreter_.Calcul = &calcul_;
}

bool FormulaEngine::Run(const std::string& script, const std::string& variables,
                        const std::function<bool()>& cancelled) {
  calcul_.SetVariables(variables);
  interpreter_.Script = script;
  interpreter_.Cancelled = cancelled;
  interpreter_.Execute();
  // Clearing the callback after the run keeps the interpreter from calling it once the caller's
  // state may be gone.
  interpreter_.Cancelled = nullptr;
  lines_ = calcul_.GetVariables();
  // On success the error text and positions are reset to empty and 0, while UnrunPos is copied
  // either way.
  ErrorText = interpreter_.Error ? interpreter_.ErrorText : std::string();
  ErrorPos = interpreter_.Error ? interpreter_.ErrorPos : 0;
  FailurePos = interpreter_.Error ? interpreter_.FailurePos : 0;
  UnrunPos = interpreter_.UnrunPos;
  return !interpreter_.Error;
}

// Lines are split on CR LF, and a last line without one still counts. With "x=5\r\nr=2.5" and
// prefix "r=", the answer is "2.5".
std::optional<std::string> FormulaEngine::LineValue(std::string_view prefix) const {
  std::size_t start = 0;
  while (start < lines_.size()) {
    std::size_t end = lines_.find("\r\n", start);
    if (end == std::string::npos) end = lines_.size();
    const std::string_view line(lines_.data() + start, end - start);
    if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
    start = end + 2;
  }
  return std::nullopt;
}

namespace conversion {

namespace {
std::string unitLines(const ConversionContext& context) {
  std::string text;
  text += "l=" + std::to_string(context.language) + "\r\n";
  text += "uvb=" + std::to_string(context.units.BoatSpeedUnit) + "\r\n";
  text += "up=" + std::to_string(context.units.DepthUnit) + "\r\n";
  text += "uvv=" + std::to_string(context.units.WindSpeedUnit) + "\r\n";
  text += "ut=" + std::to_string(context.units.TempUnit) + "\r\n";
  return text;
}
}  // namespace

std::string RawToDispVariables(std::int64_t raw, const ConversionContext& context,
                               std::uint32_t noReal) {
  // r starts as noReal and s as "----", so a script that sets neither leaves those values to read
  // back.
  return "x=" + std::to_string(raw) + "\r\n" + unitLines(context) + "r=" + std::to_string(noReal) +
         "\r\ns=\"----\"\r\n";
}

std::string DispToRawVariables(long double real, const ConversionContext& context,
                               std::uint32_t noRaw) {
  return "r=" + RealText(real) + "\r\n" + unitLines(context) + "x=" + std::to_string(noRaw) +
         "\r\n";
}

std::string RealText(long double real) {
  char buffer[64];
  // to_chars uses no locale, so the separator is "." and at most 15 significant digits appear, as
  // in "0.1" or "1e+20". A failure gives "0".
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, real, std::chars_format::general, 15);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::optional<long double> ReadReal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars refuses a leading "+", so it is dropped first. Any trailing text, as in "1.5x",
  // makes the read fail.
  if (text.front() == '+') text.remove_prefix(1);
  long double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "nan" and "inf" read as numbers, but no zone has such a value.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace conversion

}  // namespace zelbus
