#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "ftd2xx/sim/sim_device_model.h"
#include "usb/box_frame.h"

namespace zelbus::testing {

// A USB box whose answers the test writes: every request is recorded (the command as sent
// and its data), and the script's answer for it, if any, comes back as a reply (status byte
// first). The box may also send frames of its own a while later: on the test's clock, when
// the test calls sendDue.
class ScriptedBox final : public d2xx_sim::SimDeviceModel {
 public:
  using Bytes = std::vector<std::uint8_t>;
  struct Script {
    std::mutex mutex;
    std::vector<std::pair<int, Bytes>> requests;
    // (code without its flags, request data) -> reply data.
    std::function<std::optional<Bytes>(int code, const Bytes& data)> answer;
    // Frames the box sends on its own, the given milliseconds after a request of that code.
    std::map<int, std::pair<int, std::vector<Bytes>>> after;

    // Sends the frames due at `nowMs` on the test's clock. A request's time is the first call
    // after the box took it: a test calls this from its idle step, once the library is quiet.
    void sendDue(std::int64_t nowMs) {
      std::lock_guard lock(mutex);
      for (auto it = later.begin(); it != later.end();) {
        if (!it->dueMs) it->dueMs = nowMs + it->delayMs;
        if (*it->dueMs > nowMs) {
          ++it;
          continue;
        }
        for (const auto& frame : it->frames) it->box->host().sendToHost(frame);
        it = later.erase(it);
      }
    }

   private:
    friend class ScriptedBox;
    struct Later {
      const ScriptedBox* box;
      int delayMs;
      std::vector<Bytes> frames;
      std::optional<std::int64_t> dueMs;  // none until sendDue has seen it
    };
    std::list<Later> later;
  };

  ScriptedBox(d2xx_sim::SimHostPort& host, Script& script)
      : SimDeviceModel(host), script_(script) {}
  // What a closed device had still to send goes with it.
  ~ScriptedBox() override {
    std::lock_guard lock(script_.mutex);
    script_.later.remove_if([this](const Script::Later& later) { return later.box == this; });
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
    {
      std::lock_guard lock(script_.mutex);
      script_.requests.emplace_back(plain[2], data);
      // Like the box, it answers only what asks for a reply (not the keep-alive).
      if (script_.answer && (plain[2] & box_frame::kReplyWanted))
        answer = script_.answer(code, data);
      if (auto it = script_.after.find(code); it != script_.after.end()) {
        script_.later.push_back({this, it->second.first, std::move(it->second.second), {}});
        script_.after.erase(it);
      }
    }
    if (answer)
      host().sendToHost(
          box_frame::encode(static_cast<std::uint8_t>(code | box_frame::kReplyBit), *answer));
  }

  Script& script_;
  Bytes pending_;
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
