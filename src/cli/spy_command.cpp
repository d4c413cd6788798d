#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "cli/terminal_question.h"
#include "platform/text_1252.h"
#include "diagnosis/zone_list.h"
#include "formula/conversion.h"
#include "platform/text_format.h"

namespace zelbus::cli {

namespace {

struct SpyOptions {
  InstrumentOptions instrument;
  std::string zone;
  std::string value;
  bool yes = false;
};

constexpr const char* kResetModes[] = {"aucune", "valeur fixe", "année/mois", "jour/heure",
                                       "min/sec"};

// The row of a zone named in the current language (exactly, else regardless of case), or
// given by its address ("0100h", "0x0100").
std::size_t findRow(const ZoneList& list, const std::string& text) {
  const auto& rows = list.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Name() == text) return r;
  const auto lower = [](std::string s) {
    return text1252::toUtf8(text1252::toLower(text1252::fromUtf8(s)));
  };
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (lower(rows[r].Name()) == lower(text)) return r;
  if (text.starts_with("0x") || text.starts_with("0X") || text.ends_with('h') ||
      text.ends_with('H')) {
    try {
      const int address = parseNumber(text, "adresse", 0xFFFF);
      for (std::size_t r = 0; r < rows.size(); ++r)
        if ((rows[r].zone->Address & 0xFFFF) == address) return r;
    } catch (const std::invalid_argument&) {
    }
  }
  throw std::invalid_argument(fmt::format("zone « {} » inconnue de cet instrument", text));
}

void printRow(const ZoneRow& row) {
  fmt::print("{} {} {} = {} ({})\n", row.AddressText(), row.LengthText(), row.Name(), row.value,
             row.rawValue);
}

// The failures of a loop, as the tool's exit.
void checkLoop(const ZoneLoopResult& result, const char* what) {
  if (result.subFailures > 0)
    throw std::runtime_error(
        fmt::format("{} interrompue : l'instrument ne répond plus (****)", what));
  if (result.spyFailures > 0)
    throw std::runtime_error(fmt::format(
        "{} : {} zone(s) en erreur (!!!!), l'instrument n'a pas confirmé l'adresse ou la valeur",
        what, result.spyFailures));
  if (result.cancelled) throw std::runtime_error(fmt::format("{} annulée", what));
}

void spyList(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  for (const ZoneRow& row : list.Rows()) {
    const TDBSpy& zone = *row.zone;
    std::string notes;
    if (!zone.DispToRaw.empty()) notes += " ; modifiable";
    if (zone.ResetMode != 0) {
      notes +=
          fmt::format(" ; réinitialisation : {}",
                      zone.ResetMode < std::size(kResetModes) ? kResetModes[zone.ResetMode] : "?");
      if (zone.ResetMode == 1) notes += fmt::format(" {}", zone.ResetValue);
    }
    fmt::print("{} {} {}{}\n", row.AddressText(), row.LengthText(), row.Name(), notes);
    const std::string hint = row.Hint();
    if (!hint.empty()) fmt::print("      {}\n", hint);
  }
}

void spyRead(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  std::optional<std::size_t> first;
  if (!options.zone.empty()) first = findRow(list, options.zone);
  InterruptFlag interrupt;
  std::vector<bool> touched(list.Rows().size());
  const ZoneLoopEvents events{[&interrupt] { return interrupt.raised(); },
                              [&touched](std::size_t row) { touched[row] = true; }};
  const ZoneLoopResult result =
      list.ReadZones(session.opener(), session.context(), first, first.has_value(), events);
  for (std::size_t r = 0; r < list.Rows().size(); ++r)
    if (touched[r]) printRow(list.Rows()[r]);
  checkLoop(result, "lecture");
}

void spyWrite(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  const std::size_t row = findRow(list, options.zone);
  ZoneRow& target = list.Rows()[row];
  if (target.zone->DispToRaw.empty())
    throw std::runtime_error(
        fmt::format("la zone « {} » ne se modifie pas (pas de formule DispToRaw)", target.Name()));
  // The value shown before the edit.
  checkLoop(list.ReadZones(session.opener(), session.context(), row, true, {}), "lecture");
  const std::optional<std::string> editing = list.BeginEdit(row, session.context());
  if (!editing)
    throw std::runtime_error(fmt::format(
        "la zone « {} » ne se modifie pas : sa valeur ne se convertit pas en brut", target.Name()));
  // A text that is no number is refused before anything is shown or written.
  if (!conversion::ReadReal(options.value))
    throw ConversionError(formatText(ConversionError::kNotReal, {options.value}));
  fmt::print("{} : {} ({}) -> {}\n", target.Name(), target.value, target.rawValue, options.value);
  if (!list.EndEdit(row, session.opener(), options.value, session.context())) {
    printRow(target);
    throw std::runtime_error(
        fmt::format("écriture de la zone « {} » en échec ({})", target.Name(), target.value));
  }
  printRow(target);
}

void spyReset(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  const auto count = std::count_if(list.Rows().begin(), list.Rows().end(),
                                   [](const ZoneRow& row) { return row.zone->ResetMode != 0; });
  if (count == 0) {
    fmt::print("aucune zone à réinitialiser\n");
    return;
  }
  if (!options.yes &&
      !AskYes(fmt::format("Réinitialiser {} zone(s) de {} ?", count, session.caption())))
    throw std::runtime_error("réinitialisation abandonnée");
  InterruptFlag interrupt;
  std::vector<bool> touched(list.Rows().size());
  const ZoneLoopEvents events{[&interrupt] { return interrupt.raised(); },
                              [&touched](std::size_t row) { touched[row] = true; }};
  const ZoneLoopResult result = list.ResetAll(session.opener(), session.context(), events);
  for (std::size_t r = 0; r < list.Rows().size(); ++r)
    if (touched[r]) printRow(list.Rows()[r]);
  checkLoop(result, "réinitialisation");
}

// zoneArgument: 0 none, 1 optional, 2 required.
void addSpyVerb(CLI::App& spy, const char* name, const char* help, int zoneArgument, bool withValue,
                bool withYes, void (*run)(const SpyOptions&)) {
  auto options = std::make_shared<SpyOptions>();
  auto* command = spy.add_subcommand(name, help);
  addInstrumentOptions(*command, options->instrument);
  if (zoneArgument > 0) {
    auto* zone = command->add_option("ZONE", options->zone,
                                     "Zone : son nom dans la langue choisie, ou son adresse (…h)");
    if (zoneArgument > 1) zone->required();
  }
  if (withValue)
    command->add_option("VALUE", options->value, "Valeur affichée (le point comme séparateur)")
        ->required();
  if (withYes) command->add_flag("--yes", options->yes, "Sans question sur le terminal");
  command->callback([options, run] { run(*options); });
}

}  // namespace

void addSpyCommand(CLI::App& app) {
  auto* spy = app.add_subcommand("spy", "Zones mémoire (espions) d'un instrument");
  spy->require_subcommand(1);
  addSpyVerb(*spy, "list", "Liste les zones de l'instrument", 0, false, false, spyList);
  addSpyVerb(*spy, "read", "Lit toutes les zones, ou une seule", 1, false, false, spyRead);
  addSpyVerb(*spy, "write", "Écrit la valeur affichée d'une zone", 2, true, false, spyWrite);
  addSpyVerb(*spy, "reset",
             "Réinitialise les zones qui ont une valeur de réinitialisation "
             "(« Tout réinitialiser »)",
             0, false, true, spyReset);
}

}  // namespace zelbus::cli
