// The device list of the simulated library and the model factory.

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ftd2xx/common/device.h"
#include "ftd2xx/sim/box_model_adapter.h"
#include "ftd2xx/sim/sim_device.h"
#include "ftd2xx/sim/sim_device_model.h"

namespace zelbus::d2xx {

namespace {

constexpr DWORD kLibraryVersion = 0x00010500;  // 1.5.0
constexpr int kDefaultBoxes = 2;
constexpr int kMaxBoxes = 9;
constexpr DWORD kChipId = 0x04036001;
constexpr const char* kBoxDescription = "Zelbus USB Interface";
constexpr const char* kOtherDescription = "Box ozm";

// MAINTIX_SIM_BOXES, read at each enumeration: how many interface boxes (0..9) come before
// the other box; anything else keeps the default.
int boxCount() {
  const char* text = std::getenv("MAINTIX_SIM_BOXES");
  // Only one digit is accepted: "3" gives 3, while "10", "" or "x" give the default 2.
  if (!text || text[0] < '0' || text[0] > '0' + kMaxBoxes || text[1] != '\0') return kDefaultBoxes;
  return text[0] - '0';
}

// Serial numbers count from SIM00001 down the list; the key is that number.
DeviceEntry entryAt(int index, const char* description) {
  char serial[kSerialNumberSize];
  // Index 0 gives "SIM00001"; snprintf stays within the buffer.
  std::snprintf(serial, sizeof serial, "SIM%05d", index + 1);
  DeviceEntry entry;
  entry.serialNumber = serial;
  entry.description = description;
  entry.type = kDevice232R;
  entry.id = kChipId;
  entry.locationId = static_cast<DWORD>(index + 1);
  // Key index + 1 lets open recover the list index as key - 1.
  entry.key = static_cast<std::uint64_t>(index + 1);
  return entry;
}

class SimBackend final : public Backend {
 public:
  std::vector<DeviceEntry> enumerate() override {
    const int boxes = boxCount();
    std::vector<DeviceEntry> devices;
    for (int i = 0; i < boxes; ++i) devices.push_back(entryAt(i, kBoxDescription));
    // The other box always comes last, at index `boxes`; with 0 boxes it is the whole list.
    devices.push_back(entryAt(boxes, kOtherDescription));
    return devices;
  }

  FT_STATUS open(const DeviceEntry& entry, std::unique_ptr<Device>& device) override {
    const d2xx_sim::SimDeviceInfo info{static_cast<int>(entry.key - 1), entry.serialNumber,
                                       entry.description};
    // The factory is copied under the lock, so a concurrent setFactory only affects later
    // openings; if none is set, the default factory is built anew at each opening, so
    // MAINTIX_SIM_MODEL is read again each time.
    auto models = factory();
    if (!models) models = d2xx_sim::defaultModelFactory();
    device = std::make_unique<SimDevice>(entry, info, models);
    return FT_OK;
  }

  DWORD libraryVersion() const override { return kLibraryVersion; }

  void setFactory(d2xx_sim::SimDeviceModelFactory factory) {
    std::lock_guard lock(mutex_);
    factory_ = std::move(factory);
  }

 private:
  d2xx_sim::SimDeviceModelFactory factory() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller uses it without holding the lock.
    return factory_;
  }

  std::mutex mutex_;
  d2xx_sim::SimDeviceModelFactory factory_;
};

SimBackend& simBackend() {
  static SimBackend instance;
  return instance;
}

}  // namespace

// Every D2XX call in this library goes to this single simulated backend.
Backend& backend() {
  return simBackend();
}

}  // namespace zelbus::d2xx

// Devices already open keep their models; only later openings use the new factory.
void zelbusSimSetModelFactory(zelbus::d2xx_sim::SimDeviceModelFactory factory) {
  zelbus::d2xx::simBackend().setFactory(std::move(factory));
}
