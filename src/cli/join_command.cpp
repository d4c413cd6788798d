/*
 * Registers "join", which takes part in the bus as a station. It opens a bus session, puts the
 * station in bus mode, sets the silence timeout and waits for warm-up. It then asks for list
 * creation until a display address arrives, and registers each talker channel. After staying on
 * the bus for the given seconds while draining received words, it reports the master's readings of
 * the talker channels (only when a simulated boat is present), the word count, the line errors and
 * whether the bus is silent.
 */
#include <fmt/format.h>

#include <charconv>
#include <map>
#include <stdexcept>

#include "bus/request_stream.h"
#include "cli/bus_session.h"
#include "cli/commands.h"

namespace zelbus::cli {

namespace {

// Limit for the warm-up and for obtaining the address, in milliseconds.
constexpr std::int64_t kRequestTimeoutMs = 10000;
constexpr std::uint32_t kSilenceTimeoutMs = 1000;

struct JoinOptions {
  std::string port = "sim:";
  double seconds = 2;
  std::vector<std::string> talkers;
  bool trace = false;
};

// "CH=VALUE", the value in decimal or as 0x… hexadecimal.
std::pair<int, std::uint16_t> parseTalker(const std::string& text) {
  const auto equal = text.find('=');
  const auto fail = [&] {
    return std::invalid_argument(fmt::format(
        "locuteur « {} » : CANAL=VALEUR attendu, canal 21..238, valeur 0..65535", text));
  };
  if (equal == std::string::npos) throw fail();
  int channel = 0;
  unsigned value = 0;
  const char* first = text.data();
  const char* middle = first + equal;
  const char* last = first + text.size();
  // The channel digits must run exactly up to the '='.
  if (std::from_chars(first, middle, channel).ptr != middle) throw fail();
  const char* valueText = middle + 1;
  const bool hex =
      last - valueText > 2 && valueText[0] == '0' && (valueText[1] == 'x' || valueText[1] == 'X');
  if (hex) valueText += 2;
  const auto [end, error] = std::from_chars(valueText, last, value, hex ? 16 : 10);
  if (error != std::errc{} || end != last || valueText == last) throw fail();
  if (!address::isChannel(channel) || value > 0xFFFF) throw fail();
  return {channel, static_cast<std::uint16_t>(value)};
}

class Join {
 public:
  Join(const JoinOptions& options) : options_(options) {}

  void run() {
    // talkers_ is a map, so a repeated channel keeps the value first given, and registration runs
    // in ascending channel order.
    for (const auto& text : options_.talkers) talkers_.insert(parseTalker(text));
    session_ = BusSession::open(options_.port);
    if (auto* boat = session_->boat())
      fmt::print("bateau : {} ({} bauds)\n", boat->description().name, boat->description().baud);
    if (const auto warning = session_->warning(); !warning.empty())
      fmt::print("attention : {}\n", warning);

    BusStation& station = session_->station();
    station.open();
    // Both the control-block reset and the start of bus mode must report kDone, or the port is
    // refused.
    if (station.setState(ControlBlock{}) != port_result::kDone ||
        station.escapeFunction(escape::kStartBusMode) != port_result::kDone)
      throw std::runtime_error(
          "Le port de communication choisi n'est pas compatible avec le protocole Zelbus");
    deposit(RequestStream::silenceTimeout(kSilenceTimeoutMs));
    // The result is not checked: after 10 s without warm-up the join goes on regardless.
    waitFor([&] { return station.escapeFunction(escape::kWarmedUp) > 0; }, kRequestTimeoutMs);

    const std::int64_t start = clock().monotonicMs();
    deposit(RequestStream::listCreation());
    // A non-zero eofChar in the station state is the obtained display address, printed below.
    if (!waitFor([&] { return station.state().eofChar != 0; }, kRequestTimeoutMs))
      throw std::runtime_error("Obtention d'adresse afficheur impossible");
    fmt::print("adresse obtenue : {} en {} ms\n", station.state().eofChar,
               clock().monotonicMs() - start);

    std::array<std::uint16_t, RequestStream::kTalkerSubChannels> subChannels{};
    for (const auto& [channel, value] : talkers_) {
      deposit(RequestStream::talkerRegistration(static_cast<std::uint8_t>(channel), value,
                                                subChannels));
      fmt::print("locuteur : canal {:03d} = {:04X}h\n", channel, value);
    }

    // Fractions are truncated: 2.5 s gives 2500 ms, and 0.0004 s gives 0.
    const auto durationMs = static_cast<std::int64_t>(options_.seconds * 1000);
    // A condition that is never true makes waitFor run the whole duration, draining received words
    // each millisecond.
    waitFor([] { return false; }, durationMs);
    report();
  }

 private:
  Clock& clock() { return session_->clock(); }

  void deposit(const RequestStream& stream) {
    if (!session_->station().write(stream.bytes()))
      throw std::runtime_error("File d'émission du port pleine");
  }

  // Steps the clock a millisecond at a time, taking in what the station received.
  template <typename Condition>
  bool waitFor(Condition condition, std::int64_t timeoutMs) {
    // The condition is tested before the deadline, so one already true returns true even with a
    // timeout of 0. Received bytes are taken after each 1 ms sleep.
    const std::int64_t deadline = clock().monotonicMs() + timeoutMs;
    while (!condition()) {
      if (clock().monotonicMs() >= deadline) return false;
      clock().sleepMs(1);
      takeReceived();
    }
    return true;
  }

  void takeReceived() {
    std::uint8_t bytes[1024];
    auto& station = session_->station();
    // Reads until the station returns no bytes. Each byte pair forms one little-endian word, for
    // example 3Ah, 01h giving 13Ah; an odd last byte is not counted.
    while (std::size_t count = station.read(bytes)) {
      for (std::size_t i = 0; i + 1 < count; i += 2) {
        ++words_;
        if (options_.trace)
          fmt::print("{:>8} ms  {:03X}h\n", clock().monotonicMs(), bytes[i] | bytes[i + 1] << 8);
      }
    }
  }

  void report() {
    auto& station = session_->station();
    if (auto* boat = session_->boat()) {
      const auto& master = boat->master();
      for (const auto& [channel, value] : talkers_) {
        // A channel the master never read prints "non lu".
        if (const auto seen = master.channelValue(channel))
          fmt::print("maître : canal {:03d} lu = {:04X}h\n", channel, *seen);
        else
          fmt::print("maître : canal {:03d} non lu\n", channel);
      }
      fmt::print("cycles du maître : {}\n", master.cycles());
    }
    fmt::print("mots reçus : {}\n", words_);
    fmt::print("erreurs de ligne : {:04X}h\n", station.takeErrors());
    fmt::print("bus silencieux : {}\n",
               station.escapeFunction(escape::kSilence) > 0 ? "oui" : "non");
  }

  // Only a reference: the callback keeps the options alive through its shared_ptr while the
  // temporary Join runs.
  const JoinOptions& options_;
  std::unique_ptr<BusSession> session_;
  std::map<int, std::uint16_t> talkers_;
  std::uint64_t words_ = 0;
};

}  // namespace

void addJoinCommand(CLI::App& app) {
  auto options = std::make_shared<JoinOptions>();
  auto* command = app.add_subcommand("join",
                                     "Rejoint le bus comme station : obtient une adresse afficheur "
                                     "et répond aux appels du maître");
  command
      ->add_option("--port", options->port,
                   "Port : /dev/ttyS0, sim: (bateau de démonstration) ou sim:FICHIER")
      ->capture_default_str();
  command
      ->add_option("--seconds", options->seconds,
                   "Durée de présence sur le bus après l'obtention d'adresse")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 86400.0));
  command->add_option("--talker", options->talkers,
                      "Canal dont le PC est locuteur : CANAL=VALEUR (ex. 58=0x03E8)");
  command->add_flag("--trace", options->trace, "Affiche chaque mot du bus avec son heure");
  command->callback([options] { Join(*options).run(); });
}

}  // namespace zelbus::cli
