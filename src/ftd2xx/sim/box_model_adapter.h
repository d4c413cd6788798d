#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ftd2xx/sim/sim_device_model.h"
#include "sim/usb_box_model.h"
#include "sim/virtual_boat.h"

namespace zelbus::d2xx_sim {

// The virtual boat and what alone touches it: every box's work is a task run between two steps
// of the boat's clock. In real time a thread of the runner's own runs the tasks and moves the
// clock at the speed of the world (the command-line tool, the demonstration). Stepped, the
// runner has no thread: its owner runs the tasks and moves the clock with step(), so that a test
// keeps the boat in lock with its own virtual clock.
class BoatRunner {
 public:
  enum class Pace { kRealTime, kStepped };

  explicit BoatRunner(const sim::BoatDescription& description, Pace pace = Pace::kRealTime)
      : boat_(clock_, description) {
    if (pace == Pace::kRealTime) thread_ = std::thread([this] { run(); });
  }
  BoatRunner(const BoatRunner&) = delete;
  BoatRunner& operator=(const BoatRunner&) = delete;

  ~BoatRunner() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    if (thread_.joinable()) thread_.join();
  }

  // From any thread.
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }

  // Runs the task after the ones posted before it, and waits for it.
  void call(const std::function<void()>& task) {
    if (!thread_.joinable()) {
      std::lock_guard lock(stepMutex_);
      runTasks();
      task();
      return;
    }
    std::promise<void> done;
    post([&] {
      task();
      done.set_value();
    });
    done.get_future().wait();
  }

  // Stepped: moves the boat's clock on by `ns`, then runs the tasks posted so far, on the
  // calling thread; what the host wrote meanwhile reaches the boxes at the new time.
  void step(std::int64_t ns) {
    std::lock_guard lock(stepMutex_);
    clock_.sleepNs(ns);
    runTasks();
  }

  VirtualClock& clock() { return clock_; }
  sim::VirtualBoat& boat() { return boat_; }
  // The boxes open on the boat, oldest first; in the runner's tasks only.
  std::vector<sim::UsbBoxModel*>& boxes() { return boxes_; }

 private:
  static constexpr int kStepMs = 1;

  // Runs the tasks posted so far.
  void runTasks() {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

  void run() {
    clock_.setPaced(true);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
      }
      runTasks();
      clock_.sleepMs(kStepMs);
    }
  }

  VirtualClock clock_;
  sim::VirtualBoat boat_;
  std::vector<sim::UsbBoxModel*> boxes_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::mutex stepMutex_;  // stepped: one caller at a time
  std::thread thread_;
};

// Box models on the runner's boat, one for each device opened.
SimDeviceModelFactory boxModelFactory(std::shared_ptr<BoatRunner> runner);

// The library's own model of the interface boxes: each one a USB box model on the virtual boat
// of the process (the boat file MAINTIX_SIM_BOAT names, or the demo boat), which a thread of
// its own moves in real time. MAINTIX_SIM_MODEL=echo, read at each opening, leaves every
// device an echo. Other devices, and all of them when the boat file is wrong, are echoes.
SimDeviceModelFactory defaultModelFactory();

}  // namespace zelbus::d2xx_sim
