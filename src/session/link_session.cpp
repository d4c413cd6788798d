/*
 * Builds one link to the bus from a port name, choosing its clock, port opener and engine, and
 * describes it. A virtual boat or a snapshot runs on the virtual clock, any other port on the real
 * one. The role, or a snapshot recorded by the master, picks the flashing engine over the plain
 * one, which then reads either the player or the port. listPorts gathers candidate ports with a
 * throwaway engine and the D2XX library.
 */
#include "session/link_session.h"

#include <fmt/format.h>

#include <algorithm>

#include "driver/termios_port.h"
#include "platform/texts.h"
#include "usb/ftdi_object.h"

namespace zelbus::session {

namespace {
// The application listens with a silence time-out of one second.
constexpr std::uint32_t kSilenceTimeoutMs = 1000;
}  // namespace

LinkSession::LinkSession(const std::string& port, bool paced, Role role)
    : port_(port), boats_(virtualClock_), systemPorts_(realClock_) {
  const bool virtualBoat = port.starts_with(sim::VirtualBoatPorts::kPrefix);
  const bool snapshot = port.starts_with(kPlayPrefix);
  clock_ = virtualBoat || snapshot ? static_cast<Clock*>(&virtualClock_) : &realClock_;
  virtualClock_.setPaced(paced);
  dispatcher_ = std::make_unique<Dispatcher>(*clock_);
  PortOpener& ports = virtualBoat ? static_cast<PortOpener&>(boats_) : systemPorts_;
  if (virtualBoat) boat_ = &boats_.load(port);
  linkSettings().SilenceTimeout = kSilenceTimeoutMs;
  if (snapshot) {
    player_ = std::make_unique<TZelbusPlayer>(*clock_, *dispatcher_);
    // A snapshot recorded at the master's address makes this session the master, whatever role was
    // asked for.
    if (player_->LoadSnapshot(port.substr(kPlayPrefix.size())) == address::kMaster)
      role = Role::kMaster;
  }
  if (role == Role::kMaster)
    engine_ = std::make_unique<TZelbusFlash>(*clock_, *dispatcher_, ports);
  else
    engine_ = std::make_unique<TZelbusComm>(*clock_, *dispatcher_, ports);
  // A snapshot's engine reads from the player instead of opening the port.
  if (player_)
    engine_->AttachPlayer(player_.get());
  else
    engine_->SetCommPort(port);
}

LinkSession::~LinkSession() = default;

// A virtual boat and a snapshot are reported before the engine is asked whether its port is USB.
Carrier LinkSession::carrier() const {
  if (boat_) return Carrier::kVirtualBoat;
  if (player_) return Carrier::kSnapshot;
  return engine_->IsUSB() ? Carrier::kUsb : Carrier::kSerial;
}

void LinkSession::setNoKillMaster(bool noKillMaster) {
  if (auto* flash = master()) flash->NoKillMaster = noKillMaster;
}

std::vector<std::string> LinkSession::notes() const {
  // Master is told by the engine's type, since the flashing engine is built only for master
  // sessions.
  const bool asMaster = dynamic_cast<const TZelbusFlash*>(engine_.get()) != nullptr;
  std::vector<std::string> lines;
  if (boat_) {
    const auto& description = boat_->description();
    lines.push_back(fmt::format(fmt::runtime(ZT("bateau : {} ({} bauds)")), description.name,
                                description.baud));
    if (asMaster) lines.emplace_back(ZT("PC maître du bus"));
  } else if (player_) {
    const std::string file = port_.substr(kPlayPrefix.size());
    lines.push_back(
        asMaster ? fmt::format(fmt::runtime(ZT("snapshot : {} (PC maître du bus)")), file)
                 : fmt::format(fmt::runtime(ZT("snapshot : {} (PC esclave à l'adresse {:02X}h)")),
                               file, player_->OwnAddress));
  } else if (isFtdiUsbSerial(port_)) {
    lines.push_back(fmt::format(
        fmt::runtime(
            ZT("attention : {} est un adaptateur USB FTDI, qui ne transmet pas le neuvième "
               "bit de chaque octet ; utilisez un port série natif ou l'interface USB "
               "Zelbus")),
        port_));
  }
  return lines;
}

void LinkSession::open() {
  engine_->OpenLink();
}

void LinkSession::listNetwork() {
  // A slave engine must build its flash slave list before the network view reads it; a master
  // session does not call it here.
  if (!master()) engine_->BuildFlashSlaves();
  network_.refresh(*engine_);
}

PortList listPorts() {
  RealClock clock;
  Dispatcher dispatcher(clock);
  SystemPortOpener systemPorts(clock);
  TZelbusComm engine(clock, dispatcher, systemPorts);
  PortList list;
  for (const auto& name : engine.Ports()) {
    // Names outside /dev/ come from USB boxes; /dev names are split into FTDI adapters and native
    // serial ports.
    if (!name.starts_with("/dev/"))
      list.ports.push_back({name, PortEntry::Kind::kUsbBox});
    else if (isFtdiUsbSerial(name))
      list.ports.push_back({name, PortEntry::Kind::kFtdiAdapter});
    else
      list.ports.push_back({name, PortEntry::Kind::kSerial});
  }
  // The library is bound here too for the reason it could not be; a box the engine listed
  // already is not listed twice.
  TFTDIObject library;
  library.FT_DLL_Name = engine.D2xxLibrary;
  for (const auto& box : library.ListBoxes())
    if (std::ranges::none_of(list.ports, [&](const PortEntry& entry) { return entry.name == box; }))
      list.ports.push_back({box, PortEntry::Kind::kUsbBox});
  list.d2xxError = library.LoadError();
  // The list always ends with the virtual boat entry, so it is never empty even when no hardware
  // is found.
  list.ports.push_back(
      {std::string(sim::VirtualBoatPorts::kPrefix), PortEntry::Kind::kVirtualBoat});
  return list;
}

}  // namespace zelbus::session
