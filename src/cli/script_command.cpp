/*
 * Implements the "script" subcommand. It runs a conversion script from a file through TDBSpy in
 * one direction: --raw converts a raw value into display text, a real value and raw text, while
 * --real converts a real value into raw. The file is read whole and converted from UTF-8 to 1252
 * text. After the run, checkRun turns an engine error or unexecuted statements into an exception
 * placed at a line and column.
 */
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/interrupt_flag.h"
#include "database/db_spy.h"
#include "database/language.h"
#include "platform/text_1252.h"
#include "formula/interpreter.h"
#include "platform/clock.h"

namespace zelbus::cli {

namespace {

struct ScriptOptions {
  std::string file;
  // Exactly one of raw and real must be set; runScript enforces this.
  std::optional<std::int64_t> raw;
  std::optional<double> real;
  bool spy32 = false;
  DisplayUnits units;
  std::int32_t language = language::kFrench;
};

std::string readScript(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps the check from throwing; if the check fails, it counts as not a
  // directory, and the open below reports the problem.
  if (std::filesystem::is_directory(path, error))
    throw std::runtime_error(
        fmt::format("Impossible d'ouvrir le fichier \"{}\" : c'est un dossier.", path));
  // Binary mode keeps the bytes as they are until the 1252 conversion.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("Impossible d'ouvrir le fichier \"{}\".", path));
  std::ostringstream text;
  text << in.rdbuf();
  // bad() is checked after the copy, so a read failure partway through is not mistaken for a short
  // script.
  if (in.bad()) throw std::runtime_error(fmt::format("Erreur à la lecture du fichier : {}", path));
  return text1252::fromUtf8(text.str());
}

// The error of a script, at its line and column.
[[noreturn]] void failAt(const std::string& script, int position, const std::string& message) {
  // The position is an offset into the text the engine ran, turned here into a line and column.
  const TextPlace place = PlaceOf(script, position);
  throw std::runtime_error(
      fmt::format("erreur ligne {}, colonne {} : {}", place.line, place.column, message));
}

// A script that failed, or whose last statements never ran because the script ends without END.
void checkRun(const TDBSpy& spy, const std::string& script) {
  const TDBSpy::Conversion& conversion = spy.LastConversion();
  // The error text is checked first, so a failing script reports its failure rather than its
  // unexecuted statements.
  if (!conversion.ErrorText.empty())
    failAt(script, conversion.Engine->FailurePos, text1252::toUtf8(conversion.ErrorText));
  // An UnrunPos of 0 means that no statement was left unrun.
  if (conversion.Engine && conversion.Engine->UnrunPos > 0)
    failAt(script, conversion.Engine->UnrunPos,
           "instructions non exécutées : le script se termine sans END.");
}

void runScript(const ScriptOptions& options) {
  // Equal has_value results mean that both options or neither were given.
  if (options.raw.has_value() == options.real.has_value())
    throw std::invalid_argument("indiquer --raw ou --real");
  RealClock clock;
  InterruptFlag interrupt;
  const ConversionContext context{clock, options.units, options.language,
                                  [&interrupt] { return interrupt.raised(); }};
  TDBSpy spy;
  // Length is 2 for the two-word area of --spy32, and 1 otherwise.
  spy.Length = options.spy32 ? 2 : 1;
  if (options.raw) {
    spy.RawToDisp = readScript(options.file);
    // The raw value is cut to 32 bits: for example, 0x100000001 becomes 1.
    spy.RawToReal(static_cast<std::uint32_t>(*options.raw), context);
    // The check uses RawToDisp, the same text that ran, so the positions line up with the file.
    checkRun(spy, spy.RawToDisp);
    const TDBSpy::Conversion& conversion = spy.LastConversion();
    // The display text is held in 1252 and converted back to UTF-8 for printing.
    fmt::print("s = {}\n", text1252::toUtf8(conversion.DisplayText));
    fmt::print("r = {}\n", conversion::RealText(conversion.RealValue));
    fmt::print("brut = {}\n", conversion.RawText);
  } else {
    spy.DispToRaw = readScript(options.file);
    const std::uint32_t raw = spy.RealToRaw(*options.real, context);
    checkRun(spy, spy.DispToRaw);
    fmt::print("x = {}\n", raw);
  }
}

}  // namespace

void addScriptCommand(CLI::App& app) {
  auto options = std::make_shared<ScriptOptions>();
  auto* command =
      app.add_subcommand("script", "Exécute un script de conversion d'une zone mémoire");
  command->add_option("FILE", options->file, "Le script (texte UTF-8)")->required();
  command->add_option("--raw", options->raw, "Valeur brute : conversion brut -> affichage");
  command->add_option("--real", options->real, "Valeur réelle : conversion affichage -> brut");
  command->add_flag("--spy32", options->spy32, "Zone de deux mots (32 bits)");
  command->add_option("--lang", options->language, "Langue l (par défaut 1036)");
  command->add_option("--uvb", options->units.BoatSpeedUnit,
                      "Unité de vitesse bateau (0 km/h, 1 noeuds)");
  command->add_option("--up", options->units.DepthUnit, "Unité de profondeur (0 pieds, 1 mètres)");
  command->add_option("--uvv", options->units.WindSpeedUnit,
                      "Unité de vitesse du vent (0 noeuds, 1 m/s)");
  command->add_option("--ut", options->units.TempUnit, "Unité de température (0 °F, 1 °C)");
  command->callback([options] { runScript(*options); });
}

}  // namespace zelbus::cli
