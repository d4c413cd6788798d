/*
 * Registers the "spy" command and its seven verbs on a CLI::App; each verb owns a SpyOptions that
 * the parser fills and its callback hands to one run function. The zone verbs (list, read, write,
 * reset) open an InstrumentSession and build a ZoneList of the instrument's zones. Read and reset
 * print the rows their loop touched, and checkLoop turns the loop's failures into an exception.
 * The settings verbs (save, diff, restore) go through SaveSettings, CompareSettings and
 * RestoreSettings and print failures or a difference table. Errors leave as exceptions; only diff
 * maps them to an exit status, 2, and gives 1 when the settings differ.
 */
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/instrument_session.h"
#include "cli/terminal_question.h"
#include "diagnosis/instrument_settings.h"
#include "diagnosis/zone_list.h"
#include "formula/conversion.h"
#include "platform/atomic_file.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"

namespace zelbus::cli {

namespace {

// The parsed arguments of one verb, kept alive by the shared_ptr its callback captures, so the
// fields bound to the parser still exist when the callback runs.
struct SpyOptions {
  InstrumentOptions instrument;
  // Empty when ZONE is not given; spyRead then reads every zone.
  std::string zone;
  std::string value;
  // The settings file.
  std::string file;
  // Set by --yes, which only reset and restore declare; it skips the AskYes question.
  bool yes = false;
};

// The statuses of a comparison of settings, 0 when the instrument holds them.
constexpr int kSettingsDiffer = 1;
// Every exception raised inside settingsDiff gives this status, including a file from another
// instrument or a failure to open the session.
constexpr int kSettingsDiffFailed = 2;

// Indexed by TDBSpy::ResetMode: spyList prints "?" for a mode past these five entries, and adds
// the ResetValue after mode 1.
constexpr const char* kResetModes[] = {"aucune", "valeur fixe", "année/mois", "jour/heure",
                                       "min/sec"};

// The row of a zone named in the current language (exactly, else regardless of case), or
// given by its address ("0100h", "0x0100").
std::size_t findRow(const ZoneList& list, const std::string& text) {
  // Three passes in order of preference: an exact name beats a case-folded one, which beats an
  // address, and each pass returns its first matching row.
  const auto& rows = list.Rows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].Name() == text) return r;
  // Folds case on the text1252 form of the text, then converts back to UTF-8, so both sides are
  // folded the same way before comparing.
  const auto lower = [](std::string s) {
    return text1252::toUtf8(text1252::toLower(text1252::fromUtf8(s)));
  };
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (lower(rows[r].Name()) == lower(text)) return r;
  // Only a text shaped like a hex address is tried as one, so an unknown name is not misread as a
  // number.
  if (text.starts_with("0x") || text.starts_with("0X") || text.ends_with('h') ||
      text.ends_with('H')) {
    try {
      // A text that does not parse throws invalid_argument, which is swallowed so the unknown-zone
      // error below is the one reported.
      const int address = parseNumber(text, "adresse", 0xFFFF);
      for (std::size_t r = 0; r < rows.size(); ++r)
        if ((rows[r].zone->Address & 0xFFFF) == address) return r;
    } catch (const std::invalid_argument&) {
    }
  }
  throw std::invalid_argument(fmt::format("zone « {} » inconnue de cet instrument", text));
}

// Address, length and name, then the displayed value and, in parentheses, the raw value, as the
// row holds them at the time of the call.
void printRow(const ZoneRow& row) {
  fmt::print("{} {} {} = {} ({})\n", row.AddressText(), row.LengthText(), row.Name(), row.value,
             row.rawValue);
}

// The failures of a loop, as the tool's exit.
void checkLoop(const ZoneLoopResult& result, const char* what) {
  // The checks run in this order, so a silent instrument is reported before failing zones and both
  // before a cancellation; a loop with none of the three returns normally.
  if (result.subFailures > 0)
    throw std::runtime_error(
        fmt::format("{} interrompue : l'instrument ne répond plus (****)", what));
  if (result.spyFailures > 0)
    throw std::runtime_error(fmt::format(
        "{} : {} zone(s) en erreur (!!!!), l'instrument n'a pas confirmé l'adresse ou la valeur",
        what, result.spyFailures));
  if (result.cancelled) throw std::runtime_error(fmt::format("{} annulée", what));
}

// Describes each zone from the ZoneList without a read loop: a DispToRaw formula marks it as
// editable, and a non-zero ResetMode is named through kResetModes.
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
    // The hint goes on its own indented line, and only when it is not empty.
    const std::string hint = row.Hint();
    if (!hint.empty()) fmt::print("      {}\n", hint);
  }
}

void spyRead(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  // Left unset when ZONE is empty; the row and whether it is set go to ReadZones together.
  std::optional<std::size_t> first;
  if (!options.zone.empty()) first = findRow(list, options.zone);
  // The first event lets the loop poll the interrupt flag and stop early; the second marks each
  // row the loop handled, so only those rows are printed afterwards.
  InterruptFlag interrupt;
  std::vector<bool> touched(list.Rows().size());
  const ZoneLoopEvents events{[&interrupt] { return interrupt.raised(); },
                              [&touched](std::size_t row) { touched[row] = true; }};
  const ZoneLoopResult result =
      list.ReadZones(session.opener(), session.context(), first, first.has_value(), events);
  // Rows are printed in list order after the loop, even when it stopped partway, and only then
  // does checkLoop turn a failure into the error.
  for (std::size_t r = 0; r < list.Rows().size(); ++r)
    if (touched[r]) printRow(list.Rows()[r]);
  checkLoop(result, "lecture");
}

// Order matters: the zone is refused without a formula, read for its current value, and opened
// with BeginEdit, then the value is checked, all before anything is printed or written.
void spyWrite(const SpyOptions& options) {
  InstrumentSession session(options.instrument);
  ZoneList list(&session.instrument());
  const std::size_t row = findRow(list, options.zone);
  ZoneRow& target = list.Rows()[row];
  // Without DispToRaw a displayed value cannot become raw, so the zone is refused before the
  // instrument is read.
  if (target.zone->DispToRaw.empty())
    throw std::runtime_error(
        fmt::format("la zone « {} » ne se modifie pas (pas de formule DispToRaw)", target.Name()));
  // The value shown before the edit.
  checkLoop(list.ReadZones(session.opener(), session.context(), row, true, {}), "lecture");
  // BeginEdit gives no value when the current value does not convert to raw, and EndEdit is
  // reached only after it succeeded.
  const std::optional<std::string> editing = list.BeginEdit(row, session.context());
  if (!editing)
    throw std::runtime_error(fmt::format(
        "la zone « {} » ne se modifie pas : sa valeur ne se convertit pas en brut", target.Name()));
  // A text that is no number is refused before anything is shown or written.
  if (!conversion::ReadReal(options.value))
    throw ConversionError(formatText(ConversionError::kNotReal, {options.value}));
  // Shows the displayed and raw values from the read above, then the requested text.
  fmt::print("{} : {} ({}) -> {}\n", target.Name(), target.value, target.rawValue, options.value);
  // On failure the row is printed too, so its value as it now stands is visible along with the
  // error.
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
  // Only zones with a non-zero ResetMode are counted; with none, the command ends successfully
  // without asking or writing.
  const auto count = std::count_if(list.Rows().begin(), list.Rows().end(),
                                   [](const ZoneRow& row) { return row.zone->ResetMode != 0; });
  if (count == 0) {
    fmt::print("aucune zone à réinitialiser\n");
    return;
  }
  // A No, or the end of the input, aborts with an error before anything is written.
  if (!options.yes &&
      !AskYes(fmt::format("Réinitialiser {} zone(s) de {} ?", count, session.caption())))
    throw std::runtime_error("réinitialisation abandonnée");
  InterruptFlag interrupt;
  std::vector<bool> touched(list.Rows().size());
  const ZoneLoopEvents events{[&interrupt] { return interrupt.raised(); },
                              [&touched](std::size_t row) { touched[row] = true; }};
  // Same events as spyRead: interruptible, and only the touched rows are printed.
  const ZoneLoopResult result = list.ResetAll(session.opener(), session.context(), events);
  for (std::size_t r = 0; r < list.Rows().size(); ++r)
    if (touched[r]) printRow(list.Rows()[r]);
  checkLoop(result, "réinitialisation");
}

// The failures of a reading of settings, one line each.
void printFailures(const std::vector<SettingsZoneFailure>& failures) {
  // The address is printed as four hex digits of its low 16 bits, e.g. 0x0100 as "0100h", and the
  // name is converted to UTF-8.
  for (const SettingsZoneFailure& failure : failures)
    fmt::print("{:04X}h {} : {} ({})\n", static_cast<std::uint16_t>(failure.zone->Address),
               text1252::toUtf8(failure.zone->GetName()), failure.marker, failure.message);
}

void settingsSave(const SpyOptions& options) {
  // Both checks run before the session opens, the database only when one was given.
  if (!options.instrument.database.empty())
    RefuseOutputOverInput(options.instrument.database, options.file);
  // A snapshot played back or a boat file is read from the port's name.
  if (const auto colon = options.instrument.port.find(':'); colon != std::string::npos)
    RefuseOutputOverInput(options.instrument.port.substr(colon + 1), options.file);
  InstrumentSession session(options.instrument);
  InterruptFlag interrupt;
  const SettingsSaving saving =
      SaveSettings(options.file, session.opener(), session.instrument(), session.context(),
                   {[&interrupt] { return interrupt.raised(); }});
  printFailures(saving.failures);
  // The secret zones are only counted, and the message names the command that enters the key
  // again.
  if (saving.secretZones > 0)
    fmt::print(
        "clé WiFi non enregistrée ({} zones) : elle se saisit de nouveau avec zelbus box "
        "set wpa\n",
        saving.secretZones);
  // Cancellation is checked before saved, so an interrupted run reports that rather than a count
  // of unreadable zones.
  if (saving.cancelled)
    throw std::runtime_error("enregistrement annulé, le fichier n'est pas écrit");
  // The count is the number of failures printed above.
  if (!saving.saved)
    throw std::runtime_error(fmt::format(
        "{} zone(s) illisible(s) : les réglages ne sont pas enregistrés, le fichier n'est pas "
        "écrit",
        saving.failures.size()));
  fmt::print("réglages : {} : {} zone(s) de {}\n", options.file, saving.settings.zones.size(),
             session.caption());
}

// The zones of the file that the instrument does not hold as saved, as a table.
void printDifferences(const SettingsComparison& comparison) {
  struct Line {
    std::string name, address, instrument, file, note;
  };
  std::vector<Line> lines;
  for (const SettingsDifference& d : comparison.differences)
    lines.push_back({d.Name(), d.AddressText(), d.InstrumentText(), d.SavedText(), d.Note()});
  // With no differences nothing is printed, not even the header.
  if (lines.empty()) return;
  // The header row also gives the starting widths of the sized columns.
  Line widths{"zone", "adresse", "instrument", "fichier", ""};
  // The columns a text takes: its characters, which fmt pads by too.
  const auto width = [](const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
      // Counts the bytes that are not UTF-8 continuation bytes, so "é" (two bytes) counts as one
      // column.
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  // Only the name and instrument columns grow to their widest cell; the address is padded to a
  // fixed 7 and the file value, printed last, is not padded.
  std::size_t name = width(widths.name), instrument = width(widths.instrument);
  for (const Line& line : lines) {
    name = std::max(name, width(line.name));
    instrument = std::max(instrument, width(line.instrument));
  }
  const auto print = [&](const Line& line) {
    const std::string text = fmt::format("{:<{}}  {:<7}  {:<{}}  {}", line.name, name, line.address,
                                         line.instrument, instrument, line.file);
    // The note follows after " ; " only when it is not empty.
    fmt::print("{}{}\n", text, line.note.empty() ? "" : "  ; " + line.note);
  };
  print(widths);
  for (const Line& line : lines) print(line);
}

// The file's settings, with the line that says whose they are.
InstrumentSettings loadSettings(const std::string& path) {
  InstrumentSettings settings = LoadSettingsFile(path);
  // version holds the major number in tens and the minor in units, e.g. 23 prints as "v2.3".
  fmt::print("fichier : {} : {} v{}.{} du {}\n", path, settings.name, settings.version / 10,
             settings.version % 10, settings.date);
  return settings;
}

// Another instrument's settings, named with their file.
[[noreturn]] void refuseOtherInstrument(const std::string& path, const SettingsMismatchError& e) {
  throw std::runtime_error(fmt::format("{} : {}", path, e.what()));
}

void settingsDiff(const SpyOptions& options) {
  // Stays 0 when the settings are the same, and the command then returns normally.
  int status = 0;
  try {
    // The file is loaded before the session opens, so a bad file fails without opening the
    // instrument.
    const InstrumentSettings settings = loadSettings(options.file);
    InstrumentSession session(options.instrument);
    InterruptFlag interrupt;
    SettingsComparison comparison;
    try {
      comparison =
          CompareSettings(settings, session.opener(), session.instrument(), session.context(),
                          {[&interrupt] { return interrupt.raised(); }});
    } catch (const SettingsMismatchError& e) {
      // refuseOtherInstrument never returns, so comparison is only used after CompareSettings
      // returned.
      refuseOtherInstrument(options.file, e);
    }
    printDifferences(comparison);
    // The table is printed first, so the differences found stay visible when a problem becomes the
    // error.
    if (const std::string problem = comparison.Problem(); !problem.empty())
      throw std::runtime_error(problem);
    if (comparison.Same()) {
      fmt::print("aucune différence\n");
    } else {
      fmt::print("{} différence(s)\n", comparison.differences.size());
      status = kSettingsDiffer;
    }
  } catch (const std::exception& e) {
    // Apart from "they differ", as diff does.
    fmt::print(stderr, "zelbus : {}\n", e.what());
    // CLI::RuntimeError is raised after the try, so it is not itself caught here as a
    // std::exception and turned into status 2.
    status = kSettingsDiffFailed;
  }
  if (status != 0) throw CLI::RuntimeError(status);
}

void settingsRestore(const SpyOptions& options) {
  const InstrumentSettings settings = loadSettings(options.file);
  InstrumentSession session(options.instrument);
  InterruptFlag interrupt;
  // Handed to RestoreSettings as its confirmation: it prints the table, then --yes or the terminal
  // answer decides whether the writable zones are written.
  const auto confirm = [&](const SettingsComparison& comparison) {
    printDifferences(comparison);
    return options.yes || AskYes(fmt::format("Écrire {} zone(s) dans {} ?", comparison.Writable(),
                                             session.caption()));
  };
  SettingsRestoring restoring;
  try {
    restoring = RestoreSettings(settings, session.opener(), session.instrument(), session.context(),
                                confirm, {[&interrupt] { return interrupt.raised(); }});
  } catch (const SettingsMismatchError& e) {
    refuseOtherInstrument(options.file, e);
  }
  const SettingsComparison& comparison = restoring.comparison;
  // The table was shown with the question; shown now when no question came.
  if (!restoring.confirmed && (!comparison.Problem().empty() || comparison.Writable() == 0))
    printDifferences(comparison);
  // Each write gets its own line before the outcome decides between success and error.
  for (const SettingsWrite& write : restoring.writes)
    fmt::print("{}\n", restoring.WriteText(write));
  if (!restoring.Succeeded()) throw std::runtime_error(restoring.Outcome());
  fmt::print("{}\n", restoring.Outcome());
}

// Each verb gets its own SpyOptions, shared with the callback so the bound fields outlive this
// function.
void addSettingsVerb(CLI::App& spy, const char* name, const char* help, bool withYes,
                     void (*run)(const SpyOptions&)) {
  auto options = std::make_shared<SpyOptions>();
  auto* command = spy.add_subcommand(name, help);
  addInstrumentOptions(*command, options->instrument);
  command->add_option("FILE", options->file, "Fichier de réglages (.json)")->required();
  if (withYes) command->add_flag("--yes", options->yes, "Sans question sur le terminal");
  command->callback([options, run] { run(*options); });
}

// zoneArgument: 0 none, 1 optional, 2 required.
void addSpyVerb(CLI::App& spy, const char* name, const char* help, int zoneArgument, bool withValue,
                bool withYes, void (*run)(const SpyOptions&)) {
  // Same ownership as addSettingsVerb: a fresh SpyOptions per verb, captured by the callback.
  auto options = std::make_shared<SpyOptions>();
  auto* command = spy.add_subcommand(name, help);
  addInstrumentOptions(*command, options->instrument);
  if (zoneArgument > 0) {
    auto* zone = command->add_option("ZONE", options->zone,
                                     "Zone : son nom dans la langue choisie, ou son adresse (…h)");
    // 1 leaves ZONE optional, as read needs; 2 requires it, as write needs.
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
  // Exactly one verb must follow "spy", so "spy" alone is a parse error.
  spy->require_subcommand(1);
  addSpyVerb(*spy, "list", "Liste les zones de l'instrument", 0, false, false, spyList);
  addSpyVerb(*spy, "read", "Lit toutes les zones, ou une seule", 1, false, false, spyRead);
  addSpyVerb(*spy, "write", "Écrit la valeur affichée d'une zone", 2, true, false, spyWrite);
  addSpyVerb(*spy, "reset",
             "Réinitialise les zones qui ont une valeur de réinitialisation "
             "(« Tout réinitialiser »)",
             0, false, true, spyReset);
  addSettingsVerb(*spy, "save",
                  "Enregistre les réglages de l'instrument (ses zones modifiables, sauf la clé "
                  "WiFi) dans un fichier",
                  false, settingsSave);
  addSettingsVerb(*spy, "diff",
                  "Liste les zones dont la valeur diffère entre l'instrument et un fichier de "
                  "réglages. État de sortie : 0 si elles sont identiques, 1 si elles diffèrent, "
                  "2 en cas d'erreur",
                  false, settingsDiff);
  addSettingsVerb(*spy, "restore",
                  "Écrit dans l'instrument les valeurs d'un fichier de réglages qui diffèrent, "
                  "après une question (--yes s'en passe), et les relit",
                  true, settingsRestore);
}

}  // namespace zelbus::cli
