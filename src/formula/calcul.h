#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbus {

class Clock;

namespace formula {
struct ParsedFormula;
class Evaluation;
}  // namespace formula

// Evaluates one formula of the expression language: numbers, texts, variables, operators,
// functions and assignments `name:=expression;`. Every value is carried as text. The variables
// are lines name=value through which the caller and the scripts talk to the calculator.
class TCalcul {
 public:
  enum Kind : int { kNumber = 1, kText = 2 };
  // Nodes evaluated inside one another, nested calculators included: a longer chain of operators
  // or deeper nesting fails with "Overflow formula depth limit (set max. 1000)".
  static constexpr int kMaxDepth = 1000;
  // Characters of a text the calculator builds: beyond it the calculation fails with
  // "Overflow text length limit (set max. 65536)".
  static constexpr std::size_t kMaxTextLength = 65536;

  // `clock` gives the variables "date", "now" and "time".
  explicit TCalcul(Clock& clock);
  ~TCalcul();
  TCalcul(const TCalcul&) = delete;
  TCalcul& operator=(const TCalcul&) = delete;

  // Evaluates Formula with the current variables; `result` is left as it was after a failure.
  // Failures never escape: the first one is in Error and ErrorText.
  void Calculate(std::string& result);
  // Replaces the variables by the lines of `text` (separated by CR LF).
  void SetVariables(std::string_view text);
  // One line per variable, each followed by CR LF.
  std::string GetVariables() const;

  std::string Formula = "0";
  bool Error = false;
  std::string ErrorText;
  // 1-based position in Formula of the token where the failure lies; 0 when none is known.
  int ErrorPos = 0;
  int ResultKind = kNumber;

  // A decimal number from text ("," read as "."); 0 and an error when it is not one.
  long double ToNumber(std::string_view text);
  // ToNumber moved 0.0000001 away from zero and truncated; 0 when an error is already set.
  std::int64_t ToInteger(std::string_view text);
  // Fixed notation with at most 12 decimals, trailing zeros and a final ".0" removed.
  static std::string NumberToText(long double x);

  // The variable lines, name=value, in their order; names match without regard to case.
  const std::vector<std::string>& VariableLines() const { return lines_; }

 private:
  friend class formula::Evaluation;

  // The value after the first "=" of the variable's line, valid until the variables change;
  // none when there is no such line.
  std::optional<std::string_view> findValue(std::string_view name) const;
  // Replaces the variable's value, or adds its line at the end.
  void setValue(std::string_view name, std::string_view value);
  bool removeVariable(std::string_view name);
  void setClockVariables();
  // Records the first failure of an evaluation.
  void fail(std::string_view text);

  Clock& clock_;
  std::vector<std::string> lines_;
  // The arguments of the function calls being evaluated.
  std::vector<std::string> stack_;
  std::shared_ptr<const formula::ParsedFormula> parsed_;
};

}  // namespace zelbus
