#include "ftd2xx/sim/sim_device.h"

#include <set>

#include <algorithm>
#include <cstdlib>

namespace zelbus::d2xx {

namespace {

constexpr DWORD kDriverVersion = 0x00020100;  // 2.1.0

// Until a device has a model of its own, every byte written comes back.
class EchoModel final : public d2xx_sim::SimDeviceModel {
 public:
  using SimDeviceModel::SimDeviceModel;
  void onHostWrite(std::span<const std::uint8_t> bytes) override { host().sendToHost(bytes); }
};

// The traffic of every device of the library, for zelbusSimTraffic: what the host wrote and
// no model has taken yet, and the open devices, whose receive queues hold what the host has
// not read.
std::atomic<unsigned long long> pendingToDevices{0};
std::mutex devicesMutex;
std::set<const SimDevice*> devices;

// A positive whole number from the environment, or 0.
std::size_t environmentCount(const char* name) {
  const char* text = std::getenv(name);
  if (!text) return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 ? static_cast<std::size_t>(value) : 0;
}

}  // namespace

SimDevice::SimDevice(DeviceEntry entry, const d2xx_sim::SimDeviceInfo& info,
                     const d2xx_sim::SimDeviceModelFactory& factory)
    : Device(std::move(entry)) {
  d2xx_sim::SimHostPort& host = *this;
  if (factory) model_ = factory(info, host);
  if (!model_) model_ = std::make_unique<EchoModel>(host);
  worker_ = std::thread([this] { work(); });
  std::lock_guard lock(devicesMutex);
  devices.insert(this);
}

SimDevice::~SimDevice() {
  {
    std::lock_guard lock(transmitMutex_);
    stopping_ = true;
  }
  transmitReady_.notify_all();
  worker_.join();
  // What the models will not take any more leaves the library's traffic.
  pendingToDevices -= queuedBytes_;
  {
    std::lock_guard lock(devicesMutex);
    devices.erase(this);
  }
  // First of the members: the model's own threads may still reach the host port while it
  // stops them.
  model_.reset();
}

void SimDevice::work() {
  for (;;) {
    std::vector<std::uint8_t> bytes;
    {
      std::unique_lock lock(transmitMutex_);
      transmitReady_.wait(lock, [this] { return stopping_ || !transmitQueue_.empty(); });
      if (stopping_) return;
      bytes = std::move(transmitQueue_.front());
      transmitQueue_.pop_front();
      queuedBytes_ -= bytes.size();
      deliveringBytes_ = bytes.size();
    }
    {
      std::lock_guard lock(modelMutex_);
      model_->onHostWrite(bytes);
    }
    std::lock_guard lock(transmitMutex_);
    pendingToDevices -= deliveringBytes_;
    deliveringBytes_ = 0;
  }
}

FT_STATUS SimDevice::write(std::span<const std::uint8_t> bytes, DWORD& written) {
  // MAINTIX_SIM_WRITE_FAILS=1, read at each call: the device refuses every write.
  if (environmentCount("MAINTIX_SIM_WRITE_FAILS")) {
    written = 0;
    return FT_IO_ERROR;
  }
  // MAINTIX_SIM_WRITE_CHUNK=N, read at each call: at most N bytes accepted per write.
  if (const std::size_t chunk = environmentCount("MAINTIX_SIM_WRITE_CHUNK")) {
    bytes = bytes.first(std::min(chunk, bytes.size()));
  }
  {
    std::lock_guard lock(transmitMutex_);
    transmitQueue_.emplace_back(bytes.begin(), bytes.end());
    queuedBytes_ += bytes.size();
    pendingToDevices += bytes.size();
  }
  transmitReady_.notify_one();
  written = static_cast<DWORD>(bytes.size());
  return FT_OK;
}

DWORD SimDevice::transmitQueueBytes() {
  std::lock_guard lock(transmitMutex_);
  const auto pending = static_cast<DWORD>(queuedBytes_ + deliveringBytes_);
  // MAINTIX_SIM_TX_STUCK=1, read at each call: the queue never shows empty.
  return environmentCount("MAINTIX_SIM_TX_STUCK") ? std::max<DWORD>(pending, 1) : pending;
}

template <typename Change>
FT_STATUS SimDevice::changeSettings(Change&& change) {
  std::lock_guard lock(modelMutex_);
  change(settings_);
  model_->onLineSettings(settings_);
  return FT_OK;
}

FT_STATUS SimDevice::setBaudRate(ULONG baud) {
  return changeSettings([&](d2xx_sim::SimLineSettings& settings) { settings.baudRate = baud; });
}

FT_STATUS SimDevice::setLineProperties(const LineProperties& line) {
  return changeSettings([&](d2xx_sim::SimLineSettings& settings) {
    settings.wordLength = line.wordLength;
    settings.stopBits = line.stopBits;
    settings.parity = line.parity;
  });
}

FT_STATUS SimDevice::setFlowControl(USHORT flow, UCHAR xon, UCHAR xoff) {
  return changeSettings([&](d2xx_sim::SimLineSettings& settings) {
    settings.flowControl = flow;
    settings.xonChar = xon;
    settings.xoffChar = xoff;
  });
}

FT_STATUS SimDevice::setBreak(bool on) {
  return changeSettings([&](d2xx_sim::SimLineSettings& settings) { settings.breakOn = on; });
}

FT_STATUS SimDevice::changeModemLines(bool& line, bool on) {
  std::lock_guard lock(modelMutex_);
  line = on;
  model_->onModemLines(dtr_, rts_);
  return FT_OK;
}

FT_STATUS SimDevice::setDtr(bool on) {
  return changeModemLines(dtr_, on);
}
FT_STATUS SimDevice::setRts(bool on) {
  return changeModemLines(rts_, on);
}

FT_STATUS SimDevice::reset() {
  return purge(FT_PURGE_RX | FT_PURGE_TX);
}

FT_STATUS SimDevice::purge(ULONG mask) {
  if (mask & FT_PURGE_TX) {
    std::lock_guard lock(transmitMutex_);
    transmitQueue_.clear();
    pendingToDevices -= queuedBytes_;
    queuedBytes_ = 0;
  }
  if (mask & FT_PURGE_RX) rx_.clear();
  return FT_OK;
}

FT_STATUS SimDevice::modemStatus(ULONG& status) {
  status = modemLines_;
  return FT_OK;
}

FT_STATUS SimDevice::stopInTask() {
  rx_.hold(true);
  return FT_OK;
}

FT_STATUS SimDevice::restartInTask() {
  rx_.hold(false);
  return FT_OK;
}

DWORD SimDevice::driverVersion() const {
  return kDriverVersion;
}

void SimDevice::sendToHost(std::span<const std::uint8_t> bytes) {
  rx_.push(bytes);
}

void SimDevice::setModemStatus(std::uint8_t lines) {
  if (modemLines_.exchange(lines) != lines) rx_.signalModemStatus();
}

}  // namespace zelbus::d2xx

unsigned long long zelbus::d2xx::SimDevice::unreadBytes() const {
  return rx_.size();
}

void zelbusSimTraffic(unsigned long long* pending, unsigned long long* unread) {
  using namespace zelbus::d2xx;
  if (pending) *pending = pendingToDevices;
  if (unread) {
    std::lock_guard lock(devicesMutex);
    *unread = 0;
    for (const SimDevice* device : devices) *unread += device->unreadBytes();
  }
}
