#pragma once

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

// The virtual boat and the thread that alone touches it: every box's work is a task run there
// between two steps of the clock.
class BoatRunner {
 public:
  explicit BoatRunner(const sim::BoatDescription& description)
      : boat_(clock_, description), thread_([this] { run(); }) {}
  BoatRunner(const BoatRunner&) = delete;
  BoatRunner& operator=(const BoatRunner&) = delete;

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
  // The boxes open on the boat, oldest first; on the boat's thread only.
  std::vector<sim::UsbBoxModel*>& boxes() { return boxes_; }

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
  std::vector<sim::UsbBoxModel*> boxes_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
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
