/*
 * Implements the "listen" subcommand. It opens a session on the chosen port and prints the
 * engine's address, displays and channel values. It then hooks the engine's OnLogData and
 * OnLinkFailure callbacks so that each bus word reaches TraceLines while runUntilStopped pumps the
 * engine. TraceLines groups the words into one printed line per command word, timestamped from the
 * moment tracing began, and counts them for the closing total.
 */
#include <fmt/format.h>

#include <memory>

#include "cli/commands.h"
#include "cli/link_session.h"

namespace zelbus::cli {

namespace {

struct ListenOptions {
  std::string port = "sim:";
  RunOptions run;
};

// Prints the bus as trace lines: a command word with the data words that follow it.
class TraceLines {
 public:
  explicit TraceLines(Clock& clock) : clock_(clock), start_(clock.monotonicMs()) {}

  void add(BusWord word) {
    ++words_;
    // A command word closes the previous line, so each printed line starts with a command followed
    // by its data words. Data words that arrive before any command share a line of their own.
    if (word.isCommand()) flush();
    // The timestamp is taken at the line's first word, measured from construction and
    // right-aligned in 8 columns.
    if (line_.empty()) line_ = fmt::format("{:>8} ms ", clock_.monotonicMs() - start_);
    // Each word is printed as three hex digits with an h suffix: for example, 0x1A5 gives " 1A5h".
    line_ += fmt::format(" {:03X}h", word.raw());
  }
  void flush() {
    if (!line_.empty()) fmt::print("{}\n", line_);
    line_.clear();
  }
  std::uint64_t words() const { return words_; }

 private:
  Clock& clock_;
  std::int64_t start_;
  std::string line_;
  std::uint64_t words_ = 0;
};

void listen(const ListenOptions& options) {
  // The flag passed is the opposite of --fast.
  LinkSession session(options.port, !options.run.fast);
  openLink(session);
  TZelbusComm& engine = session.engine();
  fmt::print("adresse : {}\n", engine.DisplayChannel());
  for (const auto& [key, address] : engine.DispChannels()) fmt::print("afficheur : {}\n", key);
  for (const auto& [key, value] : engine.ChannelValues())
    fmt::print("canal : {} = {:04X}h\n", key, value);

  TraceLines trace(session.clock());
  engine.OnLogData = [&](TZelbusComm&, std::uint16_t word) { trace.add(BusWord(word)); };
  // A silent bus first flushes the pending line, so the notice never lands in the middle of a
  // trace line.
  engine.OnLinkFailure = [&](TZelbusComm&) {
    trace.flush();
    fmt::print("liaison : le bus est silencieux\n");
  };

  runUntilStopped(session, options.run);
  // This prints the last partial line, which no later command word closed.
  trace.flush();
  engine.CloseLink();
  fmt::print("mots reçus : {}\n", trace.words());
}

}  // namespace

void addListenCommand(CLI::App& app) {
  // The options are shared with the callback, which runs after parsing, so they must outlive this
  // function.
  auto options = std::make_shared<ListenOptions>();
  auto* command = app.add_subcommand(
      "listen",
      "Rejoint le bus en esclave, obtient une adresse et affiche le trafic jusqu'à Ctrl-C");
  command
      ->add_option(
          "--port", options->port,
          "Port : /dev/ttyS0, sim: (bateau de démonstration), sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  addRunOptions(*command, options->run);
  command->callback([options] { listen(*options); });
}

}  // namespace zelbus::cli
