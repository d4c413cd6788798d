/*
 * Translates the texts of the CLI11 parser into French. Error texts are matched against an ordered
 * regex table that is built once on first use, and rewritten with regex_replace; range errors are
 * handled apart so that their bounds lose trailing zeros. FrenchFormatter relabels the help and
 * patches the English "Usage:" and "Subcommands:" strings that the base formatter builds.
 * useFrenchParserTexts installs that formatter, a French help flag and frenchFailure on the
 * application.
 */
#include "cli/parser_texts.h"

#include <fmt/format.h>

#include <memory>
#include <regex>
#include <string_view>
#include <vector>

namespace zelbus::cli {

namespace {

// The parser's error texts, as it builds them, and their French wording ($1… the parts kept).
struct Wording {
  // Matched with regex_match, so the pattern must cover the whole error text.
  std::regex english;
  // The replacement text refers to the captured groups as $1, $2 and so on.
  const char* french;
};

// A real range's bounds as the parser prints them: "864000.000000" is 864000.
std::string withoutTrailingZeros(std::string number) {
  // Text without a point, such as "10", keeps its zeros because they are significant.
  if (number.find('.') == std::string::npos) return number;
  while (number.ends_with('0')) number.pop_back();
  if (number.ends_with('.')) number.pop_back();
  return number;
}

const std::vector<Wording>& wordings() {
  // The static is built on the first call only, so the regexes are compiled once.
  static const std::vector<Wording> table = [] {
    // The first matching pattern wins, so specific texts must come before general ones. For
    // example, "A subcommand is required" would otherwise match "(.+) is required". Likewise, the
    // "1 required" form precedes the numbered form so that a single missing value gets singular
    // wording.
    const std::pair<const char*, const char*> pairs[] = {
        {"The following argument was not expected: (.*)", "argument inattendu : $1"},
        {"The following arguments were not expected: (.*)", "arguments inattendus : $1"},
        {"A subcommand is required", "une commande est attendue"},
        {"Requires at least (\\d+) subcommands", "au moins $1 commandes sont attendues"},
        {"(.+) is required", "$1 est obligatoire"},
        {"(.+) requires (.+)", "$1 ne va pas sans $2"},
        {"(.+) excludes (.+)", "$1 exclut $2"},
        {"(.+): 1 required .+ missing", "$1 : une valeur est attendue"},
        {"(.+): (\\d+) required .+ missing", "$1 : $2 valeurs sont attendues"},
        {"Expected exactly (\\d+) arguments to (.+), got (\\d+)",
         "$2 : $1 valeurs attendues, $3 reçue(s)"},
        {"Expected at least (\\d+) arguments to (.+), got (\\d+)",
         "$2 : au moins $1 valeurs attendues, $3 reçue(s)"},
        {"(.+): At least (\\d+) required but received (\\d+)",
         "$1 : au moins $2 valeur(s) attendue(s), $3 reçue(s)"},
        {"(.+): At Most (\\d+) required but received (\\d+)",
         "$1 : au plus $2 valeur(s) attendue(s), $3 reçue(s)"},
        {"(.+) was given a disallowed flag override", "$1 ne prend pas de valeur"},
        {"(.+): too many inputs for a flag", "$1 ne prend pas de valeur"},
        {"(.+): Should be true/false or a number", "$1 : vrai, faux ou un nombre est attendu"},
        {"Could not convert: (.+) = (.*)", "$1 : valeur « $2 » incorrecte"},
        {"The value (.*) is not an allowed value for (.+)", "$2 : valeur « $1 » non permise"},
        {"(.+): (.*) not in (\\{.*\\})", "$1 : valeur « $2 » non permise, $3 attendu"},
        {"(.+): Value (.*) could not be converted", "$1 : valeur « $2 » incorrecte"},
        {"(.+): Failed parsing (.*) as a .*", "$1 : valeur « $2 » incorrecte"},
    };
    std::vector<Wording> built;
    for (const auto& [english, french] : pairs) built.push_back({std::regex(english), french});
    return built;
  }();
  return table;
}

// The help's headings, labels and group names in French.
class FrenchFormatter final : public CLI::Formatter {
 public:
  FrenchFormatter() {
    label("Usage", "Utilisation");
    label("OPTIONS", "OPTIONS");
    label("SUBCOMMAND", "COMMANDE");
    label("SUBCOMMANDS", "COMMANDES");
    label("Positionals", "Arguments");
    label("REQUIRED", "OBLIGATOIRE");
    label("Needs", "Demande");
    label("Excludes", "Exclut");
    label("TEXT", "TEXTE");
    label("INT", "ENTIER");
    label("UINT", "ENTIER");
    label("FLOAT", "RÉEL");
    label("BOOLEAN", "BOOLÉEN");
  }

  std::string make_group(std::string group, bool is_positional,
                         std::vector<const CLI::Option*> opts) const override {
    // Each group heading gets the French space before its colon and is followed by its options, as
    // the base formatter writes them.
    std::string text = "\n" + group + " :\n";
    for (const CLI::Option* opt : opts) text += make_option(opt, is_positional);
    return text;
  }

  std::string make_usage(const CLI::App* app, std::string name) const override {
    std::string text = CLI::Formatter::make_usage(app, std::move(name));
    const std::string english = get_label("Usage") + ":";
    // Only a leading label followed by the base formatter's bare colon is rewritten, giving
    // "Utilisation :".
    if (text.starts_with(english)) text.replace(0, english.size(), get_label("Usage") + " :");
    return text;
  }

  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    std::string text = CLI::Formatter::make_subcommands(app, mode);
    const std::string english = "\nSubcommands:\n";
    // Every occurrence is replaced. The search resumes at the replacement, whose text cannot match
    // the English heading, so the loop ends.
    for (std::size_t at = text.find(english); at != std::string::npos; at = text.find(english, at))
      text.replace(at, english.size(), "\nCommandes :\n");
    return text;
  }
};

std::string frenchFailure(const CLI::App* app, const CLI::Error& error) {
  std::string text = "zelbus : " + frenchParserError(error.what()) + "\n";
  // When the app has a help option, its name is added as a hint.
  if (const CLI::Option* help = app->get_help_ptr())
    text += fmt::format("Lancez la commande avec {} pour en savoir plus.\n", help->get_name());
  return text;
}

}  // namespace

std::string frenchParserError(const std::string& text) {
  // Range errors are matched first and apart from the table, because their bounds need
  // withoutTrailingZeros, which regex_replace cannot apply. For example, "--seconds: Value 900000
  // not in range 0.000000 to 864000.000000" becomes "--seconds : valeur « 900000 » hors de
  // l'intervalle 0 à 864000".
  static const std::regex range("(.+): Value (.+) not in range (.+) to (.+)");
  std::smatch parts;
  if (std::regex_match(text, parts, range))
    return fmt::format("{} : valeur « {} » hors de l'intervalle {} à {}", parts.str(1),
                       parts.str(2), withoutTrailingZeros(parts.str(3)),
                       withoutTrailingZeros(parts.str(4)));
  for (const Wording& wording : wordings())
    if (std::regex_match(text, wording.english))
      return std::regex_replace(text, wording.english, wording.french);
  // A text that matches nothing is returned unchanged, in English.
  return text;
}

void useFrenchParserTexts(CLI::App& app) {
  app.formatter(std::make_shared<FrenchFormatter>());
  app.set_help_flag("-h,--help", "Affiche cette aide");
  app.failure_message(frenchFailure);
}

}  // namespace zelbus::cli
