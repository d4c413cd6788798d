#include "cli/link_session.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

#include "cli/interrupt_flag.h"
#include "driver/termios_port.h"

namespace zelbus::cli {

LinkSession::LinkSession(const std::string& port, bool realTime, Role role)
    : port_(port), boats_(virtualClock_), systemPorts_(realClock_) {
  const bool virtualBoat = port.starts_with(sim::VirtualBoatPorts::kPrefix);
  const bool snapshot = port.starts_with(kPlayPrefix);
  clock_ = virtualBoat || snapshot ? static_cast<Clock*>(&virtualClock_) : &realClock_;
  virtualClock_.setPaced(realTime);
  dispatcher_ = std::make_unique<Dispatcher>(*clock_);
  PortOpener& ports = virtualBoat ? static_cast<PortOpener&>(boats_) : systemPorts_;
  if (virtualBoat) boat_ = &boats_.load(port);
  // The application listens with a silence time-out of one second.
  linkSettings().SilenceTimeout = 1000;
  if (snapshot) {
    player_ = std::make_unique<TZelbusPlayer>(*clock_, *dispatcher_);
    if (player_->LoadSnapshot(port.substr(kPlayPrefix.size())) == address::kMaster)
      role = Role::kMaster;
  }
  if (role == Role::kMaster)
    engine_ = std::make_unique<TZelbusFlash>(*clock_, *dispatcher_, ports);
  else
    engine_ = std::make_unique<TZelbusComm>(*clock_, *dispatcher_, ports);
  if (player_)
    engine_->AttachPlayer(player_.get());
  else
    engine_->SetCommPort(port);
}

void LinkSession::open() {
  if (boat_) {
    const auto& description = boat_->description();
    fmt::print("bateau : {} ({} bauds)\n", description.name, description.baud);
    if (master()) fmt::print("PC maître du bus\n");
  } else if (player_) {
    if (master())
      fmt::print("snapshot : {} (PC maître du bus)\n", port_.substr(kPlayPrefix.size()));
    else
      fmt::print("snapshot : {} (PC esclave à l'adresse {:02X}h)\n",
                 port_.substr(kPlayPrefix.size()), player_->OwnAddress);
  } else if (isFtdiUsbSerial(port_)) {
    fmt::print(
        "attention : {} est un adaptateur USB FTDI, qui ne transmet pas le neuvième bit de chaque "
        "octet ; utilisez un port série natif ou l'interface USB Zelbus\n",
        port_);
  }
  engine_->OpenLink();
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
  const std::int64_t deadline =
      session.clock().monotonicMs() + static_cast<std::int64_t>(options.seconds * 1000);
  while (!interrupt.raised() && (options.seconds <= 0 || session.clock().monotonicMs() < deadline))
    session.engine().PumpOnce();
}

int parseNumber(const std::string& text, const std::string& what, int max) {
  std::string_view digits = text;
  int base = 10;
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
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() || value < 0 ||
      value > max)
    throw std::invalid_argument(
        fmt::format("{} « {} » : un nombre de 0 à {} est attendu", what, text, max));
  return static_cast<int>(value);
}

}  // namespace zelbus::cli
