#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "database/text_1252.h"
#include "trace/trace_view.h"
#include "trace/zelbus_trace.h"

namespace zelbus::cli {

namespace {

struct TraceOptions {
  std::string port = "sim:";
  std::string format = "ctz";
  std::string folder = ".";
  std::string boatName;
  RunOptions run;
  std::string file;
  std::string text;
  bool matchCase = false;
  std::vector<std::string> hide;
};

void recordTrace(const TraceOptions& options) {
  LinkSession session(options.port, !options.run.fast);
  session.open();
  TZelbusTrace trace(session.clock());
  trace.FileFormat = options.format == "ctc"   ? TZelbusTrace::kCrypted
                     : options.format == "ctb" ? TZelbusTrace::kBinary
                                               : TZelbusTrace::kZipped;
  trace.SetFolder(options.folder);
  trace.Header = options.boatName;
  bool stopped = false;
  trace.OnStop = [&] { stopped = true; };
  AttachTrace(trace, session.engine(),
              [](const std::string& message) { fmt::print(stderr, "zelbus : {}\n", message); });
  trace.SetRecording(true);
  fmt::print("enregistrement : {}\n", trace.FileName);
  runUntilStopped(session, options.run);
  session.engine().CloseLink();
  if (stopped) throw std::runtime_error("enregistrement interrompu");
  const std::string last = trace.FileName;
  trace.SetRecording(false);
  fmt::print("écrit : {}\n", last);
}

void printLine(std::string_view line) {
  fmt::print("{}\n", text1252::toUtf8(line));
}

void catTrace(const TraceOptions& options) {
  RealClock clock;
  TZelbusTrace trace(clock);
  trace.LoadFile(options.file);
  for (std::size_t i = 0; i < trace.ViewLines.size(); ++i) printLine(trace.ViewLines.line(i));
}

// The lines that hold the text, found as the trace window's search finds them.
void grepTrace(const TraceOptions& options) {
  RealClock clock;
  TZelbusTrace trace(clock);
  trace.LoadFile(options.file);
  const trace::TraceView view(trace.ViewLines);
  const std::string needle = text1252::fromUtf8(options.text);
  std::size_t shownLine = SIZE_MAX;
  std::size_t found = 0;
  for (auto at = view.FindNext(needle, 0, options.matchCase); at;
       at = view.FindNext(needle, *at + 1, options.matchCase)) {
    const std::size_t line = view.VisibleLineAt(*at);
    if (line == shownLine) continue;
    shownLine = line;
    ++found;
    fmt::print("{}: {}\n", view.Visible()[line] + 1,
               text1252::toUtf8(trace.ViewLines.line(view.Visible()[line])));
  }
  if (found == 0) throw std::runtime_error("Texte non trouvé");
}

void showTrace(const TraceOptions& options) {
  RealClock clock;
  TZelbusTrace trace(clock);
  trace.LoadFile(options.file);
  trace::TraceView view(trace.ViewLines);
  for (const std::string& item : options.hide) {
    if (item == "all") {
      view.SetAllChecked(false);
      continue;
    }
    const std::optional<std::size_t> index = trace::TraceView::ItemOf(item);
    if (!index || trace::TraceView::ItemName(*index) != item)
      throw std::invalid_argument(
          fmt::format("élément de filtre inconnu : {} (@0100 à @01FF, #T ou all)", item));
    view.SetChecked(*index, false);
  }
  view.Refresh();
  for (const std::uint32_t line : view.Visible()) printLine(trace.ViewLines.line(line));
}

}  // namespace

void addTraceCommand(CLI::App& app) {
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

  auto* cat = trace->add_subcommand("cat", "Affiche le texte d'une trace .ctz ou .ctc");
  cat->add_option("FILE", options->file, "Fichier de trace")->required();
  cat->callback([options] { catTrace(*options); });

  auto* grep = trace->add_subcommand("grep", "Lignes d'une trace qui contiennent un texte");
  grep->add_option("FILE", options->file, "Fichier de trace")->required();
  grep->add_option("TEXT", options->text, "Texte cherché")->required();
  grep->add_flag("--match-case", options->matchCase, "Respecter la casse");
  grep->callback([options] { grepTrace(*options); });

  auto* show = trace->add_subcommand("show", "Affiche une trace filtrée");
  show->add_option("FILE", options->file, "Fichier de trace")->required();
  show->add_option("--hide", options->hide, "Éléments masqués : @0115,#T… ou all")->delimiter(',');
  show->callback([options] { showTrace(*options); });
}

}  // namespace zelbus::cli
