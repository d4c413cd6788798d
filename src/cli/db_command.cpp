/*
 * Adds the db command with dump, export and import subcommands over .tdb instrument databases.
 * dump and export load the file through TZelbusDB, which may ask whether to convert an old
 * database; the terminal answers unless --yes is given. dump prints the instruments with their
 * spies, the instrument kinds, the predefined channels and the history, converting each 1252 text
 * to UTF-8. export writes JSON to a file or to standard output, and import parses JSON and saves a
 * database.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/terminal_question.h"
#include "database/database_json.h"
#include "database/language.h"
#include "platform/text_1252.h"
#include "database/zelbus_db.h"
#include "platform/atomic_file.h"

namespace zelbus::cli {

namespace {

struct DbOptions {
  std::string file;
  std::string output;
  bool json = false;
  bool yes = false;
};

// The question of an old database, asked on the terminal unless --yes answered it.
ConfirmFunction terminalConfirm(bool yes) {
  // The returned function answers yes without asking when --yes was given.
  return [yes](std::string_view question) { return yes || AskYes(question); };
}

TZelbusDB load(const DbOptions& options) {
  TZelbusDB database;
  database.LoadFromFile(options.file, terminalConfirm(options.yes));
  return database;
}

std::string utf8(const std::string& text1252) {
  return text1252::toUtf8(text1252);
}

// A text of several lines, each under the first at the same indentation.
void printText(const std::string& indent, std::string_view label, const std::string& text1252) {
  // Empty text prints nothing. Text without CR LF stays on the label's line; otherwise each line
  // goes below under "  | ", and the last one runs to the end of the text.
  if (text1252.empty()) return;
  const std::string text = utf8(text1252);
  if (text.find("\r\n") == std::string::npos) {
    fmt::print("{}{} : {}\n", indent, label, text);
    return;
  }
  fmt::print("{}{} :\n", indent, label);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    fmt::print("{}  | {}\n", indent, text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
}

void printNames(const std::string& indent, std::string_view label, const NameList& names) {
  // Only entries with text are printed, each labeled with its language name.
  for (const NameEntry& entry : names)
    if (!entry.Text.empty())
      printText(indent, fmt::format("{} {}", label, LanguageName(entry.Language)), entry.Text);
}

std::string yesNo(bool value) {
  return value ? "oui" : "non";
}

std::string version(std::uint8_t tenths) {
  // Versions are stored in tenths: 23 gives "2.3".
  return fmt::format("{}.{}", tenths / 10, tenths % 10);
}

constexpr const char* kResetModes[] = {"aucune", "valeur fixe", "année/mois", "jour/heure",
                                       "min/sec"};

void printSpy(const TDBSpy& spy) {
  fmt::print("      {:04X}h, {} mot{} : {}\n", spy.Address, spy.Length, spy.Length > 1 ? "s" : "",
             utf8(spy.GetName()));
  printNames("        ", "nom", spy.Names);
  printNames("        ", "aide", spy.Hints);
  printText("        ", "RawToDisp", spy.RawToDisp);
  printText("        ", "DispToRaw", spy.DispToRaw);
  // Mode 0 prints nothing, a mode past the name table prints "?", and only mode 1 shows its fixed
  // value.
  if (spy.ResetMode != 0) {
    const char* mode = spy.ResetMode < std::size(kResetModes) ? kResetModes[spy.ResetMode] : "?";
    if (spy.ResetMode == 1)
      fmt::print("        réinitialisation : {} {}\n", mode, spy.ResetValue);
    else
      fmt::print("        réinitialisation : {}\n", mode);
  }
}

void printInstrument(const TZelbusDB& database, const TDBInstrument& instrument) {
  fmt::print("  {} : ID {}, version {}\n", utf8(instrument.GetName()), instrument.ID,
             version(instrument.Version));
  printNames("    ", "nom", instrument.Names);
  // A kind index in range prints its name, -1 prints no type line, and any other index prints as
  // unknown.
  if (instrument.KindIndex >= 0 &&
      static_cast<std::size_t>(instrument.KindIndex) < database.Kinds.size())
    fmt::print("    type : {} ({})\n", utf8(database.Kinds[instrument.KindIndex]->GetName()),
               instrument.KindIndex);
  else if (instrument.KindIndex != -1)
    fmt::print("    type : {} (inconnu)\n", instrument.KindIndex);
  fmt::print("    flashable : {} ; veille : {} ; entrée NMEA : {}\n", yesNo(instrument.Flashable),
             yesNo(instrument.Sleepable), yesNo(instrument.HasNMEAInput));
  fmt::print("    vitesse de mise à jour : {} bauds ; temps de réveil : {} s\n",
             instrument.UploadSpeed, instrument.WakeUpTime);
  if (!instrument.ChannelList.empty()) {
    std::string checked, grayed;
    for (const std::int32_t channel : instrument.ChannelList) {
      // The kGrayedChannel bit sorts an entry into the grayed list, and the low 8 bits give the
      // channel, printed as three digits: 5 becomes " 005".
      std::string& list = (channel & TDBInstrument::kGrayedChannel) ? grayed : checked;
      list += fmt::format(" {:03d}", channel & 0xFF);
    }
    fmt::print("    canaux :{}{}\n", checked, grayed.empty() ? "" : " ; grisés :" + grayed);
  }
  if (!instrument.Spies.empty()) {
    fmt::print("    zones :\n");
    for (const auto& spy : instrument.Spies) printSpy(*spy);
  }
}

void dump(const DbOptions& options) {
  // The counts come first, and each section is headed only when it has entries.
  const TZelbusDB database = load(options);
  fmt::print("base : {} instruments, {} types d'instruments, {} canaux prédéfinis\n",
             database.Instruments.size(), database.Kinds.size(), database.Channels.size());
  if (!database.Instruments.empty()) fmt::print("instruments :\n");
  for (const auto& instrument : database.Instruments) printInstrument(database, *instrument);
  if (!database.Kinds.empty()) fmt::print("types d'instruments :\n");
  for (std::size_t i = 0; i < database.Kinds.size(); ++i) {
    const TDBInstrumentKind& kind = *database.Kinds[i];
    fmt::print("  {} : {}\n", i, utf8(kind.GetName()));
    printNames("    ", "nom", kind.Names);
    if (!kind.Picture.empty()) fmt::print("    image : {} octets\n", kind.Picture.size());
  }
  if (!database.Channels.empty()) fmt::print("canaux prédéfinis :\n");
  for (const auto& channel : database.Channels) {
    fmt::print("  {:03d} : {}\n", channel->Address, utf8(channel->GetName()));
    printNames("    ", "nom", channel->Names);
    if (!channel->Picture.empty()) fmt::print("    image : {} octets\n", channel->Picture.size());
    printText("    ", "RawToDisp", channel->RawToDisp);
    printText("    ", "DispToRaw", channel->DispToRaw);
  }
  printText("", "historique", database.History);
}

void writeText(const std::string& path, const std::string& text) {
  try {
    // The whole text is written before Commit is called. A std::system_error from any of these
    // steps becomes a runtime_error naming the file and the error.
    AtomicFile file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
  } catch (const std::system_error& e) {
    throw std::runtime_error(
        fmt::format("Impossible de créer le fichier \"{}\". {}", path, e.code().message()));
  }
}

void exportJson(const DbOptions& options) {
  // The output-over-input check runs only when an output file is named; without one, the JSON goes
  // to standard output.
  if (!options.output.empty()) RefuseOutputOverInput(options.file, options.output);
  const std::string json = DatabaseToJson(load(options));
  if (options.output.empty())
    fmt::print("{}", json);
  else
    writeText(options.output, json);
}

void importJson(const DbOptions& options) {
  // The check runs before the input is read, so a rejected output path fails before any parsing or
  // writing.
  RefuseOutputOverInput(options.file, options.output);
  std::ifstream in(options.file, std::ios::binary);
  if (!in)
    throw std::runtime_error(fmt::format("Impossible d'ouvrir le fichier \"{}\". {}", options.file,
                                         std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  TZelbusDB database;
  try {
    database = DatabaseFromJson(text.str());
  } catch (const DatabaseError& e) {
    throw std::runtime_error(fmt::format("{} : {}", options.file, e.what()));
  }
  database.SaveToFile(options.output);
}

}  // namespace

void addDbCommand(CLI::App& app) {
  auto* db = app.add_subcommand("db", "Base de données des instruments (fichiers .tdb)");
  db->require_subcommand(1);
  // One option set serves all three subcommands, and require_subcommand(1) lets exactly one of
  // them run per invocation.
  auto options = std::make_shared<DbOptions>();

  auto* dumpCommand = db->add_subcommand("dump", "Affiche le contenu d'une base");
  dumpCommand->add_option("FILE", options->file, "Base de données (.tdb)")->required();
  dumpCommand->add_flag("--yes", options->yes, "Convertit une base ancienne sans le demander");
  dumpCommand->callback([options] { dump(*options); });

  auto* exportCommand = db->add_subcommand("export", "Écrit une base en JSON");
  exportCommand->add_option("FILE", options->file, "Base de données (.tdb)")->required();
  // --json is required even though JSON is the only export format, so the command line has to
  // state it.
  exportCommand->add_flag("--json", options->json, "Format JSON (le seul format d'export)")
      ->required();
  exportCommand->add_option("-o,--output", options->output, "Fichier JSON (sinon la sortie)");
  exportCommand->add_flag("--yes", options->yes, "Convertit une base ancienne sans le demander");
  exportCommand->callback([options] { exportJson(*options); });

  auto* importCommand = db->add_subcommand("import", "Construit une base à partir de JSON");
  importCommand->add_option("FILE", options->file, "Fichier JSON")->required();
  importCommand->add_option("-o,--output", options->output, "Base de données à écrire (.tdb)")
      ->required();
  importCommand->callback([options] { importJson(*options); });
}

}  // namespace zelbus::cli
