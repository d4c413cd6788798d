#pragma once

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "ftd2xx/sim/sim_device_model.h"
#include "usb/box_frame.h"

namespace zelbus::testing {

// A USB box whose answers the test writes: every request is recorded (the command as sent
// and its data), and the script's answer for it, if any, comes back as a reply (status byte
// first). The box may also send frames of its own a while later, from a thread of its own.
class ScriptedBox final : public d2xx_sim::SimDeviceModel {
 public:
  using Bytes = std::vector<std::uint8_t>;
  struct Script {
    std::mutex mutex;
    std::vector<std::pair<int, Bytes>> requests;
    // (code without its flags, request data) -> reply data.
    std::function<std::optional<Bytes>(int code, const Bytes& data)> answer;
    // Frames the box sends on its own, the given time after a request of that code.
    std::map<int, std::pair<int, std::vector<Bytes>>> after;
  };

  ScriptedBox(d2xx_sim::SimHostPort& host, Script& script)
      : SimDeviceModel(host), script_(script) {}
  ~ScriptedBox() override {
    for (auto& thread : later_) thread.join();
  }

  void onHostWrite(std::span<const std::uint8_t> bytes) override {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    for (;;) {
      // Requests carry no reply bit: take them apart here, one frame at a time.
      Bytes plain;
      std::size_t used = 0;
      for (; used < pending_.size() && (plain.size() < 2 || plain.size() < plain[1] + 1u); ++used) {
        if (pending_[used] == box_frame::kEscape) {
          if (used + 1 >= pending_.size()) break;
          plain.push_back(pending_[++used] ^ 0x20);
        } else {
          plain.push_back(pending_[used]);
        }
      }
      if (plain.size() < 2 || plain.size() < plain[1] + 1u) return;
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used));
      handle(plain);
    }
  }

 private:
  void handle(const Bytes& plain) {
    const int code = plain[2] & 0x3F;
    const Bytes data(plain.begin() + 3, plain.begin() + plain[1]);
    std::optional<Bytes> answer;
    std::optional<std::pair<int, std::vector<Bytes>>> after;
    {
      std::lock_guard lock(script_.mutex);
      script_.requests.emplace_back(plain[2], data);
      // Like the box, it answers only what asks for a reply (not the keep-alive).
      if (script_.answer && (plain[2] & box_frame::kReplyWanted))
        answer = script_.answer(code, data);
      if (auto it = script_.after.find(code); it != script_.after.end()) {
        after = it->second;
        script_.after.erase(it);
      }
    }
    if (answer)
      host().sendToHost(
          box_frame::encode(static_cast<std::uint8_t>(code | box_frame::kReplyBit), *answer));
    if (after)
      later_.emplace_back([this, after = *after] {
        std::this_thread::sleep_for(std::chrono::milliseconds(after.first));
        for (const auto& frame : after.second) host().sendToHost(frame);
      });
  }

  Script& script_;
  Bytes pending_;
  std::vector<std::thread> later_;
};

// Puts the models `factory` makes behind the simulated D2XX library at `libraryPath` for as long
// as it lives; the library's own box models come back afterwards.
class InstalledModelFactory {
 public:
  using SetFactory = void (*)(d2xx_sim::SimDeviceModelFactory);

  InstalledModelFactory(const char* libraryPath, d2xx_sim::SimDeviceModelFactory factory)
      : library_(dlopen(libraryPath, RTLD_NOW)) {
    if (library_)
      setFactory_ = reinterpret_cast<SetFactory>(dlsym(library_, "zelbusSimSetModelFactory"));
    if (setFactory_) setFactory_(std::move(factory));
  }
  ~InstalledModelFactory() {
    if (setFactory_) setFactory_(nullptr);
    if (library_) dlclose(library_);
  }
  InstalledModelFactory(const InstalledModelFactory&) = delete;
  InstalledModelFactory& operator=(const InstalledModelFactory&) = delete;

  bool installed() const { return setFactory_ != nullptr; }

 private:
  void* library_;
  SetFactory setFactory_ = nullptr;
};

// Scripted boxes behind the simulated library.
class InstalledScriptedBox : public InstalledModelFactory {
 public:
  InstalledScriptedBox(const char* libraryPath, ScriptedBox::Script& script)
      : InstalledModelFactory(
            libraryPath, [&script](const d2xx_sim::SimDeviceInfo&, d2xx_sim::SimHostPort& host) {
              return std::make_unique<ScriptedBox>(host, script);
            }) {}
};

}  // namespace zelbus::testing
