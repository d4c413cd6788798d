/*
 * Shared helpers for the bus commands. openLink prints the session's notes and then opens the
 * link. The add… functions register the run options and the master options on a subcommand.
 * runUntilStopped pumps the engine until a deadline or Ctrl-C. parseNumber reads a bounded decimal
 * or hexadecimal integer.
 */
#include "cli/link_session.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

#include "cli/interrupt_flag.h"

namespace zelbus::cli {

void openLink(LinkSession& session) {
  for (const auto& line : session.notes()) fmt::print("{}\n", line);
  session.open();
}

void addRunOptions(CLI::App& command, RunOptions& options) {
  command.add_option("--seconds", options.seconds, "Durée (0 : jusqu'à Ctrl-C)")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 864000.0));
  command.add_flag("--fast", options.fast,
                   "Bateau virtuel : simule aussi vite que possible au lieu du temps réel");
}

void addMasterOptions(CLI::App& command, bool& master, bool& noKillMaster) {
  command.add_flag("--master", master, "Le PC est le maître du bus");
  command
      .add_flag("--no-kill-master", noKillMaster,
                "Maître : ne pas neutraliser l'afficheur maître du bus")
      ->needs(command.get_option("--master"));
}

void runUntilStopped(LinkSession& session, const RunOptions& options) {
  const InterruptFlag interrupt;
  // The deadline is fixed once from the monotonic clock, and the seconds are truncated to whole
  // milliseconds: for example, 2.5 gives now + 2500.
  const std::int64_t deadline =
      session.clock().monotonicMs() + static_cast<std::int64_t>(options.seconds * 1000);
  // A duration of 0 turns the deadline off, so only Ctrl-C ends the loop. Each pass runs one
  // PumpOnce.
  while (!interrupt.raised() && (options.seconds <= 0 || session.clock().monotonicMs() < deadline))
    session.engine().PumpOnce();
}

int parseNumber(const std::string& text, const std::string& what, int max) {
  std::string_view digits = text;
  int base = 10;
  // "0x1F" leaves "1F" in base 16, "1Fh" also leaves "1F" in base 16, and "31" stays decimal. The
  // prefix is tested first, so "0x1Fh" keeps the trailing "h" and fails the end check below.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  } else if (digits.ends_with('h') || digits.ends_with('H')) {
    digits.remove_suffix(1);
    base = 16;
  }
  long value = -1;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // This rejects empty digits (as in "0x" or "h"), leftover characters and values outside 0..max.
  // For example, "300" with max 255 throws, and "-1" parses but fails value < 0.
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value < 0 ||
      value > max)
    throw std::invalid_argument(
        fmt::format("{} « {} » : un nombre de 0 à {} est attendu", what, text, max));
  return static_cast<int>(value);
}

}  // namespace zelbus::cli
