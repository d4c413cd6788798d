/*
 * Registers the "info" subcommand. It opens an InstrumentSession on one node and, with --manuals,
 * looks for that instrument's manual under the folder for the session language. It then fills the
 * information page from the session's spies and a bus-values reader, and prints each non-empty
 * slot numbered from 1, followed by the manual or "aucune".
 */
#include <fmt/format.h>

#include <locale>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "diagnosis/information.h"

namespace zelbus::cli {

namespace {

struct InfoOptions {
  InstrumentOptions instrument;
  std::string manuals;
};

// The decimal separator of the user's locale, which the percentages use; a point without one.
char userDecimalSeparator() {
  try {
    // std::locale("") throws std::runtime_error when the environment names a locale the system
    // lacks; the point is used then.
    return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
  } catch (const std::exception&) {
    return '.';
  }
}

void info(const InfoOptions& options) {
  InstrumentSession session(options.instrument);
  const TDBInstrument& instrument = session.instrument();
  std::string manual;
  if (!options.manuals.empty())
    manual = FindInstrumentManual(options.manuals, ManualLanguageFolder(session.language()),
                                  instrument.ID, instrument.Version);
  const char separator = userDecimalSeparator();
  const InformationSources sources{
      session.spies(),
      [&] { return ReadBusValuesText(session.link().engine(), instrument.NodeNumber, separator); },
      manual, separator, session.language()};
  const InformationPage page = FillInformationPage(instrument, sources);
  for (std::size_t slot = 0; slot < page.slots.size(); ++slot)
    if (!page.slots[slot].empty()) fmt::print("{} : {}\n", slot + 1, page.slots[slot]);
  fmt::print("Notice : {}\n", page.manual.empty() ? "aucune" : page.manual);
}

}  // namespace

void addInfoCommand(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  auto* command = app.add_subcommand(
      "info", "Page « Informations » d'un instrument : dates, durées, compteurs, valeurs du bus");
  addInstrumentOptions(*command, options->instrument);
  command->add_option("--manuals", options->manuals,
                      "Dossier des notices (sous-dossiers FR et UK) où chercher la notice");
  command->callback([options] { info(*options); });
}

}  // namespace zelbus::cli
