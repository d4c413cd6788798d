/*
 * Builds the models that put simulated interface boxes on a virtual boat. sharedRunner makes one
 * BoatRunner for the whole process on first use, under a lock, from the boat file or the demo
 * boat. BoxModelAdapter creates its UsbBoxModel inside a runner task, registers it in the runner's
 * box list, forwards host writes as posted tasks, and unregisters it in another task on
 * destruction. defaultModelFactory joins these, giving no factory at all when the echo model is
 * asked for.
 */
#include "ftd2xx/sim/box_model_adapter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/boat_file.h"

namespace zelbus::d2xx_sim {

namespace {

// The boat of the process, made at the first box's opening and kept for the boxes to come.
std::shared_ptr<BoatRunner> sharedRunner() {
  static std::mutex mutex;
  static std::shared_ptr<BoatRunner> runner;
  static bool boatFileWrong = false;
  std::lock_guard lock(mutex);
  // A wrong boat file is remembered, so the load is tried once and every later opening gets
  // nullptr.
  if (runner || boatFileWrong) return runner;
  try {
    const char* file = std::getenv("MAINTIX_SIM_BOAT");
    runner = std::make_shared<BoatRunner>(file && *file ? sim::loadBoatFile(file)
                                                        : sim::parseBoat(sim::demoBoatJson()));
  } catch (const sim::BoatFileError& error) {
    std::fprintf(stderr, "MAINTIX_SIM_BOAT : %s\n", error.what());
    boatFileWrong = true;
  }
  return runner;
}

class BoxModelAdapter final : public SimDeviceModel {
 public:
  BoxModelAdapter(SimHostPort& host, std::shared_ptr<BoatRunner> runner)
      : SimDeviceModel(host), runner_(std::move(runner)) {
    // call rather than post: box_ exists before the constructor returns, so no onHostWrite task
    // can find it empty.
    runner_->call([this] {
      box_ = std::make_unique<sim::UsbBoxModel>(
          runner_->clock(), runner_->boat(),
          [this](std::vector<std::uint8_t> frame) { this->host().sendToHost(frame); });
      runner_->boxes().push_back(box_.get());
    });
  }

  ~BoxModelAdapter() override {
    // call runs after every write posted before it and waits, so no queued task still holds `this`
    // once the adapter is gone.
    runner_->call([this] {
      std::erase(runner_->boxes(), box_.get());
      box_.reset();
    });
  }

  // Queued in order behind the writes before it; the box is gone only after all of them ran.
  void onHostWrite(std::span<const std::uint8_t> bytes) override {
    // The span lasts only for this call, so the task keeps its own copy of the bytes.
    runner_->post(
        [this, bytes = std::vector(bytes.begin(), bytes.end())] { box_->onHostBytes(bytes); });
  }

 private:
  std::shared_ptr<BoatRunner> runner_;
  std::unique_ptr<sim::UsbBoxModel> box_;  // touched on the boat's thread only
};

}  // namespace

SimDeviceModelFactory boxModelFactory(std::shared_ptr<BoatRunner> runner) {
  return [runner = std::move(runner)](const SimDeviceInfo& device,
                                      SimHostPort& host) -> std::unique_ptr<SimDeviceModel> {
    // Other devices get nullptr, which leaves them echoes.
    if (device.description != "Zelbus USB Interface" && device.description != "Box ozm")
      return nullptr;
    return std::make_unique<BoxModelAdapter>(host, runner);
  };
}

namespace {

bool echoWanted() {
  const char* model = std::getenv("MAINTIX_SIM_MODEL");
  return model && std::strcmp(model, "echo") == 0;
}

}  // namespace

SimDeviceModelFactory defaultModelFactory() {
  // An empty factory sends SimDevice straight to the echo model.
  if (echoWanted()) return nullptr;
  return [](const SimDeviceInfo& device, SimHostPort& host) -> std::unique_ptr<SimDeviceModel> {
    // The boat is loaded at the first box opening, not when the factory is made.
    auto runner = sharedRunner();
    if (!runner) return nullptr;
    return boxModelFactory(std::move(runner))(device, host);
  };
}

}  // namespace zelbus::d2xx_sim
