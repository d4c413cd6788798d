#include "cli/instrument_session.h"

#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

#include "cli/terminal_question.h"
#include "database/language.h"
#include "platform/text_1252.h"

#ifndef MAINTIX_DEFAULT_DATABASE
#define MAINTIX_DEFAULT_DATABASE "Zelbus.tdb"
#endif

namespace zelbus::cli {

namespace {

std::int32_t languageCode(const std::string& text) {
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
  if (const char* path = std::getenv("MAINTIX_DATABASE"); path && *path) return path;
  return MAINTIX_DEFAULT_DATABASE;
}

void addInstrumentOptions(CLI::App& command, InstrumentOptions& options) {
  command.add_option("--port", options.port, "Port : /dev/ttyS0, sim: ou sim:FICHIER")
      ->capture_default_str();
  command
      .add_option(
          "--node", options.node,
          "Nœud de l'instrument : son adresse d'afficheur ou son canal (décimal, 0x… ou …h)")
      ->required();
  command.add_option("--db", options.database,
                     "Base de données des instruments (par défaut la base de démonstration, ou "
                     "$MAINTIX_DATABASE)");
  command.add_option("--lang", options.language, "Langue de l'interface : fr ou en")
      ->capture_default_str();
}

InstrumentSession::InstrumentSession(const InstrumentOptions& options)
    : language_(useLanguage(options.language)),
      link_(options.port, false),
      context_{link_.clock(), DisplayUnits{}, language_},
      opener_(link_.engine()),
      spies_(&instrument_, opener_, context_) {
  const int node = parseNumber(options.node, "nœud", address::kLastChannel);
  database_.LoadFromFile(options.database.empty() ? defaultDatabase() : options.database,
                         [](std::string_view question) { return AskYes(question); });
  link_.open();
  TZelbusComm& engine = link_.engine();
  // The application raises the failures of sub-channel exchanges.
  engine.RaiseSubErrors = true;

  Identity identity;
  const bool identified = engine.GetZelbusID(node, identity) == 0;
  const TDBInstrument* record = nullptr;
  if (identified)
    record = database_.FindInstrument(identity.id, identity.version);
  else if (node >= address::kFirstChannel)
    record = database_.FindInstrumentByChannel(node);
  if (!record) {
    if (identified)
      throw std::runtime_error(fmt::format(
          "nœud {:03d} : l'instrument ID {}, version {}.{} n'est pas dans la base de données", node,
          identity.id, identity.version / 10, identity.version % 10));
    throw std::runtime_error(fmt::format("nœud {:03d} : aucun instrument ne répond", node));
  }
  instrument_.Assign(*record);
  instrument_.NodeNumber = node;
  if (identified) instrument_.BusNode = FlashSlave{node, identity};
  fmt::print("instrument : {}\n", caption());
}

InstrumentSession::~InstrumentSession() {
  link_.engine().CloseLink();
}

std::string InstrumentSession::caption() const {
  return fmt::format("{} v{}.{} (nœud {:03d})", text1252::toUtf8(instrument_.GetName()),
                     instrument_.Version / 10, instrument_.Version % 10, instrument_.NodeNumber);
}

}  // namespace zelbus::cli
