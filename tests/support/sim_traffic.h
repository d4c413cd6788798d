#pragma once

#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "usb/ftdi_port.h"

namespace zelbus::testing {

// The traffic of the simulated D2XX library's devices. A test on a virtual clock waits in its
// dispatcher's idle step until the devices are quiet before simulated time goes on: what the
// port wrote has reached the device's model, and every byte a model sent has been read and
// posted by the port's read thread. The models and the read thread move in real time; the
// engine's time-outs then run on the virtual clock whatever the machine's load.
class SimTraffic {
 public:
  explicit SimTraffic(const char* libraryPath) : library_(dlopen(libraryPath, RTLD_NOW)) {
    if (library_) traffic_ = reinterpret_cast<Traffic>(dlsym(library_, "zelbusSimTraffic"));
  }
  ~SimTraffic() {
    if (library_) dlclose(library_);
  }
  SimTraffic(const SimTraffic&) = delete;
  SimTraffic& operator=(const SimTraffic&) = delete;

  bool loaded() const { return traffic_ != nullptr; }

  // Whether nothing is on its way between the devices and `port`, the one port open on them.
  // Asked in the order things travel: a model sends before its request leaves the pending
  // count, and the read thread marks itself before it reads; so a byte in between is seen.
  bool quiet(const TFTDIPort& port) const {
    unsigned long long pending = 0, unread = 0;
    traffic_(&pending, &unread);
    return pending == 0 && unread == 0 && !port.handingOver();
  }
  // Waits until quiet, ten seconds of real time at most (a device that never answers stays
  // for the engine's time-outs to find).
  void waitQuiet(const TFTDIPort& port) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!quiet(port) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::microseconds(20));
  }

 private:
  using Traffic = void (*)(unsigned long long*, unsigned long long*);
  void* library_;
  Traffic traffic_ = nullptr;
};

}  // namespace zelbus::testing
