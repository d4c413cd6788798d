/*
 * Runs the watch subcommand, which prints channel values in their units with one line per change.
 * addWatchCommand registers the options into a shared WatchOptions, and the CLI callback passes
 * them to watch. watch parses the channel numbers and the optional unit. It then creates one
 * TZelbusListener per channel on the session's engine, opens the link and runs until stopped. Each
 * listener's OnDataChange prints the time since start, the channel and its value (or a "sans
 * nouvelle" line when stale). The listeners are detached from the engine before the link is
 * closed.
 */
#include <fmt/format.h>

#include <memory>
#include <stdexcept>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "link/zelbus_socket.h"

namespace zelbus::cli {

namespace {

struct WatchOptions {
  std::string port = "sim:";
  std::vector<std::string> channels;
  std::string unit;
  RunOptions run;
};

// Indexed by the unit's numeric value, so entry i names static_cast<TZelbusUnit>(i); parseUnit
// relies on this order.
constexpr const char* kUnitNames[kUnitCount] = {
    "tuNone",      "tuPied",    "tuMetre",   "tuMile",      "tuNoeud",     "tuKmh",     "tuMs",
    "tuFarenheit", "tuCelsius", "tuDegre",   "tuRadian",    "tuDegreS",    "tuRadianS", "tuVolt",
    "tuAmpere",    "tuWatt",    "tuAh",      "tuHertz",     "tuhP",        "tudaN",     "tuHeure",
    "tuBits",      "tuWord",    "tuPerCent", "tuAnneeMois", "tuHeureJour", "tuMinSec"};

bool sameText(const std::string& a, const std::string& b) {
  // Equal length first, then byte by byte after std::tolower, so ASCII letters match in any case
  // ("KM/H" matches "km/h").
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A unit by its name in the program (tuNoeud) or its text (Noeuds, km/h).
TZelbusUnit parseUnit(const std::string& text) {
  // The first index that matches wins, and a program name is tried before the unit's text; units
  // with an empty text are matched only by program name.
  for (int i = 0; i < kUnitCount; ++i) {
    const auto unit = static_cast<TZelbusUnit>(i);
    if (sameText(text, kUnitNames[i]) ||
        (!UnitText(unit).empty() && sameText(text, UnitText(unit))))
      return unit;
  }
  throw std::invalid_argument(fmt::format("unité « {} » inconnue", text));
}

// A value with as many decimals as it needs, four at most.
std::string valueText(long double value) {
  // Example: 3.5 prints "3.5000" and loses its zeros to "3.5"; 2.0 goes "2.0000", "2.", then "2".
  // The loop stops at the dot, so 100 stays "100".
  std::string text = fmt::format("{:.4f}", static_cast<double>(value));
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  // A small negative value such as -0.00001 rounds to "-0.0000" and trims to "-0", which is shown
  // as "0".
  return text == "-0" ? "0" : text;
}

void watch(const WatchOptions& options) {
  std::vector<int> channels;
  for (const auto& text : options.channels)
    channels.push_back(parseNumber(text, "canal", address::kLastChannel));
  const bool otherUnit = !options.unit.empty();
  // tuNone is never applied: SetCurrentUnit is called only when a unit was given, so otherwise
  // each listener keeps its channel's unit.
  const TZelbusUnit unit = otherUnit ? parseUnit(options.unit) : TZelbusUnit::tuNone;

  LinkSession session(options.port, !options.run.fast);
  // Declared after session, so the listeners, whose callbacks hold a reference to session, are
  // destroyed before it.
  std::vector<std::unique_ptr<TZelbusListener>> listeners;
  // Taken before any listener exists, so every printed time counts from the same origin.
  const std::int64_t start = session.clock().monotonicMs();
  for (int channel : channels) {
    auto listener = std::make_unique<TZelbusListener>();
    listener->SetChannel(channel);
    if (otherUnit) listener->SetCurrentUnit(unit);
    listener->OnDataChange = [&session, start](TZelbusListener& sender, int, std::uint16_t) {
      // Printed right-aligned in 8 columns with the channel zero-padded to 3 digits, e.g. "
      // 1234 ms  021 …".
      const std::int64_t at = session.clock().monotonicMs() - start;
      const std::string name = ChannelName(sender.Channel());
      if (sender.stale()) {
        fmt::print("{:>8} ms  {:03d} {} : sans nouvelle\n", at, sender.Channel(), name);
        return;
      }
      const std::string unitText = UnitText(sender.CurrentUnit());
      // The space before the unit is added only when there is a unit text, so unitless values end
      // right after the number.
      fmt::print("{:>8} ms  {:03d} {} = {}{}{}\n", at, sender.Channel(), name,
                 valueText(sender.GetRealData()), unitText.empty() ? "" : " ", unitText);
    };
    listener->setZelbusComm(&session.engine());
    listeners.push_back(std::move(listener));
  }
  openLink(session);

  runUntilStopped(session, options.run);
  // Detaching every listener before CloseLink keeps the engine from calling back into them during
  // or after closing.
  for (auto& listener : listeners) listener->setZelbusComm(nullptr);
  session.engine().CloseLink();
}

}  // namespace

void addWatchCommand(CLI::App& app) {
  // Shared and captured by the callback because CLI11 writes the parsed values into these fields
  // when parsing, after this function has returned.
  auto options = std::make_shared<WatchOptions>();
  auto* command = app.add_subcommand(
      "watch", "Affiche les valeurs des canaux dans leur unité, une ligne à chaque changement");
  command
      ->add_option("--port", options->port,
                   "Port : /dev/ttyS0, sim:, sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  command->add_option("CHANNEL", options->channels, "Canaux à suivre (21..238)")->required();
  command->add_option("--unit", options->unit,
                      "Unité (tuNoeud, Noeuds, km/h, °C…) au lieu de celle du canal");
  addRunOptions(*command, options->run);
  command->callback([options] { watch(*options); });
}

}  // namespace zelbus::cli
