/*
 * Adds the calc command, which evaluates one formula with TCalcul and prints the result, its kind
 * and the variable lines that follow. Text is converted from the terminal's UTF-8 to the
 * calculator's 1252 code page on the way in, and back on the way out.
 */
#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/text_1252.h"
#include "formula/calcul.h"
#include "platform/clock.h"

namespace zelbus::cli {

namespace {

struct CalcOptions {
  std::string formula;
  std::vector<std::string> variables;
};

void calc(const CalcOptions& options) {
  RealClock clock;
  TCalcul calcul(clock);
  std::string lines;
  // Each --var must hold '='. The variables join into one CR LF separated text, which is set
  // before the formula and before Calculate runs.
  for (const std::string& variable : options.variables) {
    if (variable.find('=') == std::string::npos)
      throw std::invalid_argument(fmt::format("variable sans « = » : {}", variable));
    lines += text1252::fromUtf8(variable) + "\r\n";
  }
  calcul.SetVariables(lines);
  calcul.Formula = text1252::fromUtf8(options.formula);
  std::string result;
  calcul.Calculate(result);
  // Failure is read from the Error flag after Calculate, and no result is printed in that case.
  if (calcul.Error) throw std::runtime_error(text1252::toUtf8(calcul.ErrorText));
  fmt::print("résultat : {}\n", text1252::toUtf8(result));
  fmt::print("type : {}\n", calcul.ResultKind == TCalcul::kText ? "texte" : "nombre");
  fmt::print("variables :\n");
  for (const std::string& line : calcul.VariableLines())
    fmt::print("  {}\n", text1252::toUtf8(line));
}

}  // namespace

void addCalcCommand(CLI::App& app) {
  auto options = std::make_shared<CalcOptions>();
  auto* command = app.add_subcommand("calc", "Évalue une formule du calculateur");
  command->add_option("FORMULA", options->formula, "La formule, par exemple \"x:=2*3; x+1\"")
      ->required();
  command->add_option("--var", options->variables,
                      "Une variable nom=valeur (les textes entre \"\")");
  command->callback([options] { calc(*options); });
}

}  // namespace zelbus::cli
