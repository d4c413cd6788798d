#include "ftd2xx/sim/box_model_adapter.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "sim/usb_box_model.h"

namespace zelbus::d2xx_sim {

namespace {

// The virtual boat and the thread that alone touches it: every box's work is a task run there
// between two steps of the clock.
class BoatRunner {
 public:
  explicit BoatRunner(const sim::BoatDescription& description)
      : boat_(clock_, description), thread_([this] { run(); }) {}

  ~BoatRunner() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    thread_.join();
  }

  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }

  // Runs the task on the boat's thread and waits for it.
  void call(const std::function<void()>& task) {
    std::promise<void> done;
    post([&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  }

  VirtualClock& clock() { return clock_; }
  sim::VirtualBoat& boat() { return boat_; }

 private:
  static constexpr int kStepMs = 1;

  void run() {
    clock_.setPaced(true);
    for (;;) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        tasks.swap(tasks_);
      }
      for (auto& task : tasks) task();
      clock_.sleepMs(kStepMs);
    }
  }

  VirtualClock clock_;
  sim::VirtualBoat boat_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

// The boat of the process, made at the first box's opening and kept for the boxes to come.
std::shared_ptr<BoatRunner> sharedRunner() {
  static std::mutex mutex;
  static std::shared_ptr<BoatRunner> runner;
  static bool boatFileWrong = false;
  std::lock_guard lock(mutex);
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
    runner_->call([this] {
      box_ = std::make_unique<sim::UsbBoxModel>(
          runner_->clock(), runner_->boat(),
          [this](std::vector<std::uint8_t> frame) { this->host().sendToHost(frame); });
    });
  }

  ~BoxModelAdapter() override {
    runner_->call([this] { box_.reset(); });
  }

  // Queued in order behind the writes before it; the box is gone only after all of them ran.
  void onHostWrite(std::span<const std::uint8_t> bytes) override {
    runner_->post(
        [this, bytes = std::vector(bytes.begin(), bytes.end())] { box_->onHostBytes(bytes); });
  }

 private:
  std::shared_ptr<BoatRunner> runner_;
  std::unique_ptr<sim::UsbBoxModel> box_;  // touched on the boat's thread only
};

bool echoWanted() {
  const char* model = std::getenv("MAINTIX_SIM_MODEL");
  return model && std::strcmp(model, "echo") == 0;
}

}  // namespace

SimDeviceModelFactory defaultModelFactory() {
  if (echoWanted()) return nullptr;
  return [](const SimDeviceInfo& device, SimHostPort& host) -> std::unique_ptr<SimDeviceModel> {
    if (device.description != "Zelbus USB Interface" && device.description != "Box ozm")
      return nullptr;
    auto runner = sharedRunner();
    if (!runner) return nullptr;
    return std::make_unique<BoxModelAdapter>(host, std::move(runner));
  };
}

}  // namespace zelbus::d2xx_sim
