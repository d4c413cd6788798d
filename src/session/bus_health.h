#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "link/zelbus_socket.h"

namespace zelbus::session {

// One data channel of the bus as the health view shows it.
struct BusHealthRow {
  int channel = 0;
  // Counted since the channel's first value, which is the reference of ecr.
  ListenerCounters counters;
  // The share of the channel's polls of the last kRateWindowMs that got a whole reply (both
  // data words before the next command word), 0..1; none before the first poll.
  std::optional<double> replyRate;
  bool weak = false;
};

// Keeps the statistics of every data channel of an engine switched on at once, so that a station
// that answers badly stands out without the user switching them on node by node. It has its own
// listeners, hidden from the engine's SocketIndex, beside those of the window: their counters and
// values are left as they are, and a cut reception is still reported once through the engine's
// OnError, by the window's listener.
//
// Display addresses are not watched: a polled display speaks only when it has a request, so its
// silence counts as a broken reception and its counters say nothing of its health.
//
// The engine asks a channel's identity once for every listener of it that counts identities:
// the health listeners and the window's count the same requests.
//
// Identity requests take bus time, and a channel without identity fails each one after a wait:
// they are asked only while identity counting is switched on.
class BusHealth {
 public:
  // A sound station answers every poll; line noise cuts a reply now and then, far less than one
  // in a hundred. When more than one poll in ten goes unanswered the values shown miss updates
  // and the station's link (connector, cable, supply) wants looking at.
  static constexpr double kWeakReplyRate = 0.9;
  // Fewer polls in the window say too little to judge a channel by.
  static constexpr std::int32_t kPollsToJudge = 10;
  // The reply rate follows what the station does now, not since the link opened.
  static constexpr std::int64_t kRateWindowMs = 30'000;

  explicit BusHealth(TZelbusComm& engine);
  ~BusHealth();
  BusHealth(const BusHealth&) = delete;
  BusHealth& operator=(const BusHealth&) = delete;

  // Follows the engine's channels (new ones get a listener, those gone lose theirs) and returns a
  // row for each, by channel number. Nothing once detached.
  std::vector<BusHealthRow> update();
  // Lets go of the engine: every listener detached. Call it before the engine goes.
  void detach();
  // Whether the engine's identity polls ask every channel (tir, eir); off at first.
  void setIdentityCounting(bool on);
  bool identityCounting() const { return identityCounting_; }

 private:
  class Listener;
  struct Sample {
    std::int64_t ms;
    std::int32_t polls;
    std::int32_t broken;
  };
  struct Watch {
    std::unique_ptr<Listener> listener;
    // Counts taken at the updates of the rate window, oldest first; the first is the baseline.
    std::deque<Sample> samples;
    bool hasReference = false;
  };

  void follow();
  BusHealthRow row(int channel, Watch& watch, std::int64_t nowMs);

  TZelbusComm* engine_;
  std::map<int, Watch> watches_;
  bool identityCounting_ = false;
};

}  // namespace zelbus::session
