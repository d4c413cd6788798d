// Any bytes received from the bus, cut into blocks of any size, leave the link engines sound:
// their network grafcets, their sub-channel traffic parser, the master engine's identity reply
// parser and the endpoints take them all.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/zelbus_comm.h"
#include "link/zelbus_flash.h"
#include "link/zelbus_socket.h"
#include "sim/virtual_boat_ports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelbus;
  static VirtualClock clock;
  static Dispatcher dispatcher(clock);
  static sim::VirtualBoatPorts ports(clock);
  static std::unique_ptr<TZelbusComm> engine = [] {
    auto opened = std::make_unique<TZelbusComm>(clock, dispatcher, ports);
    opened->SetCommPort("sim:");
    opened->OpenLink();
    return opened;
  }();
  static std::unique_ptr<TZelbusFlash> master = [] {
    auto opened = std::make_unique<TZelbusFlash>(clock, dispatcher, ports);
    opened->NoBuildListOnOpen = true;
    opened->SetCommPort("sim:");
    opened->OpenLink();
    return opened;
  }();
  static std::vector<std::unique_ptr<TZelbusListener>> listeners = [] {
    std::vector<std::unique_ptr<TZelbusListener>> made;
    for (int channel : {21, 58, 130, 238, 5}) {
      made.push_back(std::make_unique<TZelbusListener>());
      made.back()->SetChannel(channel);
      made.back()->setZelbusComm(engine.get());
    }
    return made;
  }();
  // The first byte chooses the block size, the rest are the received bytes.
  if (size == 0) return 0;
  const std::size_t block = 1 + data[0] % 64;
  for (std::size_t at = 1; at < size; at += block) {
    const std::size_t length = std::min(block, size - at);
    engine->DataReceived(data + at, length);
    master->DataReceived(data + at, length);
  }
  for (auto& listener : listeners) listener->GetRealData();
  return 0;
}
