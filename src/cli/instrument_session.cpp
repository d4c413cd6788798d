/*
 * Holds the helpers shared by the commands that work on one instrument: the language codes, the
 * default database path, the common options, and InstrumentSession itself. The constructor sets
 * the interface language first, builds the link, context, memory opener and spies, then parses the
 * node and loads the database. Only after that does it open the link, turn on sub-channel error
 * raising, find the instrument at the node and print its caption. The destructor closes the link.
 */
#include "cli/instrument_session.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

#include "cli/terminal_question.h"
#include "database/language.h"
#include "platform/text_1252.h"
#include "session/data_folders.h"
#include "session/instrument_record.h"
#include "session/shipped_data.h"

namespace zelbus::cli {

namespace {

std::int32_t languageCode(const std::string& text) {
  // Only these four texts are accepted; anything else, including "FR", throws.
  if (text == "fr" || text == "1036") return language::kFrench;
  if (text == "en" || text == "1033") return language::kEnglish;
  throw std::invalid_argument(fmt::format("langue « {} » : fr ou en attendu", text));
}

// Sets the interface language first: names are looked up in it from then on.
std::int32_t useLanguage(const std::string& text) {
  const std::int32_t code = languageCode(text);
  SetCurrentLanguage(code);
  return code;
}

}  // namespace

std::string defaultDatabase() {
  // A set but empty $MAINTIX_DATABASE is ignored, and the data folders are searched instead.
  if (const char* path = std::getenv("MAINTIX_DATABASE"); path && *path) return path;
  const session::WorkingData data = session::locateWorkingData(session::locateDataFolders());
  // told is set on the first call whether or not a notice was printed, so a notice can appear at
  // most once per process.
  static bool told = false;
  if (!data.databaseNotice.empty() && !told) fmt::print(stderr, "{}\n", data.databaseNotice);
  told = true;
  return data.database;
}

void addInstrumentOptions(CLI::App& command, InstrumentOptions& options) {
  command.add_option("--port", options.port, "Port : /dev/ttyS0, sim: ou sim:FICHIER")
      ->capture_default_str();
  command
      .add_option(
          "--node", options.node,
          "Nœud de l'instrument : son adresse d'afficheur ou son canal (décimal, 0x… ou …h)")
      ->required();
  command.add_option(
      "--db", options.database,
      "Base de données des instruments (par défaut Zelbus.tdb du dossier Database des "
      "données, ou $MAINTIX_DATABASE)");
  command.add_option("--lang", options.language, "Langue de l'interface : fr ou en")
      ->capture_default_str();
}

// Members are built in their declaration order in the header: language_, link_, database_,
// instrument_, context_, opener_, spies_. context_ uses link_'s clock and language_, and spies_
// holds instrument_'s address and opener_, so reordering those members would hand them unbuilt
// objects.
InstrumentSession::InstrumentSession(const InstrumentOptions& options)
    : language_(useLanguage(options.language)),
      link_(options.port, false),
      context_{link_.clock(), DisplayUnits{}, language_},
      opener_(link_.engine()),
      spies_(&instrument_, opener_, context_) {
  // A malformed node throws before the database is read or the link opened.
  const int node = parseNumber(options.node, "nœud", address::kLastChannel);
  database_.LoadFromFile(options.database.empty() ? defaultDatabase() : options.database,
                         [](std::string_view question) { return AskYes(question); });
  // Opened only after the database has loaded, so a database that fails never opens the link.
  openLink(link_);
  // The application raises the failures of sub-channel exchanges.
  link_.engine().RaiseSubErrors = true;
  session::findInstrument(link_.engine(), database_, node, instrument_);
  fmt::print("instrument : {}\n", caption());
}

InstrumentSession::~InstrumentSession() {
  link_.engine().CloseLink();
}

std::string InstrumentSession::caption() const {
  // The version counts in tenths and the node is padded to three digits: version 12 at node 27
  // gives "v1.2 (nœud 027)".
  return fmt::format("{} v{}.{} (nœud {:03d})", text1252::toUtf8(instrument_.GetName()),
                     instrument_.Version / 10, instrument_.Version % 10, instrument_.NodeNumber);
}

}  // namespace zelbus::cli
