/*
 * Registers the "trace" command. record writes the bus traffic of a link session into a trace
 * file, while cat, grep and show read one or several trace files as one stream of lines through
 * TraceSet. Lines stay in text1252 form while they are searched or filtered and are converted to
 * UTF-8 only when printed. Every verb binds into one shared TraceOptions, and only the chosen
 * verb's fields are filled before its callback runs.
 */
#include <fmt/format.h>

#include <algorithm>
#include <bitset>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "platform/text_1252.h"
#include "trace/trace_reader.h"
#include "trace/trace_set.h"
#include "trace/trace_view.h"
#include "trace/zelbus_trace.h"

namespace zelbus::cli {

namespace {

// One instance serves every verb; the fields a verb does not bind keep these defaults.
struct TraceOptions {
  std::string port = "sim:";
  std::string format = "ctz";
  std::string folder = ".";
  std::string boatName;
  RunOptions run;
  std::vector<std::string> files;
  std::string text;
  bool matchCase = false;
  std::vector<std::string> hide;
};

void recordTrace(const TraceOptions& options) {
  LinkSession session(options.port, !options.run.fast);
  openLink(session);
  TZelbusTrace trace(session.clock());
  // Anything but ctc or ctb selects the zipped format; the option check already limits the text to
  // ctz, ctc and ctb.
  trace.FileFormat = options.format == "ctc"   ? TZelbusTrace::kCrypted
                     : options.format == "ctb" ? TZelbusTrace::kBinary
                                               : TZelbusTrace::kZipped;
  trace.SetFolder(options.folder);
  trace.Header = options.boatName;
  bool stopped = false;
  // OnStop only sets a flag; the interruption is reported after the link has closed.
  trace.OnStop = [&] { stopped = true; };
  AttachTrace(trace, session.engine(),
              [](const std::string& message) { fmt::print(stderr, "zelbus : {}\n", message); });
  // A folder that cannot take the file is refused here, before anything is recorded.
  trace.SetRecording(true);
  fmt::print("enregistrement : {} (en cours : {})\n", trace.FileName, trace.PartialFileName());
  runUntilStopped(session, options.run);
  // The link is closed before the stop is checked, whichever way the run ended.
  session.engine().CloseLink();
  if (stopped) throw std::runtime_error("enregistrement interrompu");
  // FileName is copied before SetRecording(false), and that copy is the name printed.
  const std::string last = trace.FileName;
  trace.SetRecording(false);
  fmt::print("écrit : {}\n", last);
}

void printLine(std::string_view line) {
  fmt::print("{}\n", text1252::toUtf8(line));
}

// The lines of the trace files as one trace, one at a time: traces of any size are shown in
// bounded memory.
void readLines(const std::vector<std::string>& paths, const trace::LineHandler& line) {
  trace::TraceSet(paths).ReadLines(line);
}

void catTrace(const TraceOptions& options) {
  readLines(options.files, printLine);
}

// The lines that hold the text, as the trace window's search finds them: a match stays within a
// line.
void grepTrace(const TraceOptions& options) {
  const std::string text = text1252::fromUtf8(options.text);
  // Without --match-case the needle and each line are upper-cased in text1252 form, so case
  // folding covers the same characters on both sides.
  const std::string needle = options.matchCase ? text : text1252::toUpper(text);
  // Built once for the needle and reused for every line.
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  std::size_t number = 0;
  std::size_t found = 0;
  std::string folded;
  // number counts every line, matched or not, so the printed numbers are positions in the combined
  // trace; folded is reused from line to line.
  readLines(options.files, [&](std::string_view line) {
    ++number;
    // An empty text matches no line, so the command ends with "Texte non trouvé".
    if (needle.empty()) return;
    std::string_view haystack = line;
    if (!options.matchCase) {
      folded = text1252::toUpper(line);
      haystack = folded;
    }
    if (std::search(haystack.begin(), haystack.end(), searcher) == haystack.end()) return;
    ++found;
    fmt::print("{}: {}\n", number, text1252::toUtf8(line));
  });
  if (found == 0) throw std::runtime_error("Texte non trouvé");
}

// The lines that the trace window's filter lets through with the items of --hide unchecked.
void showTrace(const TraceOptions& options) {
  std::bitset<trace::TraceView::kItemCount> hidden;
  for (const std::string& item : options.hide) {
    // "all" hides every item, whatever else is listed.
    if (item == "all") {
      hidden.set();
      continue;
    }
    const std::optional<std::size_t> index = trace::TraceView::ItemOf(item);
    // The item must map back to exactly its own name, so only exact item names are accepted.
    if (!index || trace::TraceView::ItemName(*index) != item)
      throw std::invalid_argument(
          fmt::format("élément de filtre inconnu : {} (@0100 à @01FF, #T ou all)", item));
    hidden.set(*index);
  }
  readLines(options.files, [&hidden](std::string_view line) {
    const std::optional<std::size_t> item = trace::TraceView::ItemOf(line);
    // A line that maps to no item is always printed; any other line only when its item is not
    // hidden.
    if (!item || !hidden[*item]) printLine(line);
  });
}

}  // namespace

void addTraceCommand(CLI::App& app) {
  // One options object is shared by every verb's bindings and callbacks.
  auto options = std::make_shared<TraceOptions>();
  auto* trace = app.add_subcommand("trace", "Traces du bus : enregistrement et lecture");
  trace->require_subcommand(1);

  auto* record = trace->add_subcommand("record", "Enregistre le trafic du bus dans une trace");
  record
      ->add_option("--port", options->port,
                   "Port : /dev/ttyS0, sim:, sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  record->add_option("--format", options->format, "ctz (compressé), ctc (crypté) ou ctb (binaire)")
      ->check(CLI::IsMember({"ctz", "ctc", "ctb"}))
      ->capture_default_str();
  record->add_option("--folder", options->folder, "Dossier des traces")->capture_default_str();
  record->add_option("--boat", options->boatName, "Nom du bateau, première ligne de la trace");
  addRunOptions(*record, options->run);
  record->callback([options] { recordTrace(*options); });

  // Several files are one trace: in the order their recordings started, a line "#== fichier
  // NAME" before each file that follows another.
  const char* const filesHelp =
      "Fichiers de trace, lus comme une seule dans l'ordre de leurs débuts d'enregistrement";
  auto* cat = trace->add_subcommand("cat", "Affiche le texte d'une trace .ctz, .ctc ou .ctb");
  cat->add_option("FILE", options->files, filesHelp)->required();
  cat->callback([options] { catTrace(*options); });

  auto* grep = trace->add_subcommand("grep", "Lignes d'une trace qui contiennent un texte");
  // The last argument is the text, the ones before it the files.
  grep->add_option("FILE", options->files,
                   "Fichiers de trace, lus comme une seule dans l'ordre de leurs débuts "
                   "d'enregistrement, puis en dernier le texte cherché")
      ->expected(2, -1)
      ->required();
  grep->add_flag("--match-case", options->matchCase, "Respecter la casse");
  grep->callback([options] {
    options->text = options->files.back();
    options->files.pop_back();
    grepTrace(*options);
  });

  auto* show = trace->add_subcommand("show", "Affiche une trace filtrée");
  show->add_option("FILE", options->files, filesHelp)->required();
  // Values are split at commas, so "--hide @0115,#T" hides two items.
  show->add_option("--hide", options->hide, "Éléments masqués : @0115,#T… ou all")->delimiter(',');
  show->callback([options] { showTrace(*options); });
}

}  // namespace zelbus::cli
