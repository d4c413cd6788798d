/*
 * Keeps a hidden listener per engine channel and turns its poll and broken-reception counters into
 * a reply rate over a sliding window. follow syncs the watches with the engine's channel list.
 * update calls follow, then row for each watch. row takes a reference on the first valid value,
 * samples the counters and trims old samples. detach drops every listener and the engine, after
 * which update gives nothing.
 */
#include "session/bus_health.h"

#include <algorithm>
#include <set>
#include <utility>

#include "link/zelbus_comm.h"

namespace zelbus::session {

class BusHealth::Listener final : public TZelbusListener {
 public:
  Listener(TZelbusComm& engine, int channel, bool identities) {
    // The window looks its own listeners up in SocketIndex.
    setHidden(true);
    SetChannel(channel);
    setTrafficCounting(true);
    setIdentityCounting(identities);
    setZelbusComm(&engine);
  }

  // Counting starts again from the value received, as when the user switches statistics on.
  void takeReference() {
    ReferenceValue = Data();
    setTrafficCounting(false);
    setTrafficCounting(true);
  }

  void parseData(BusWord word) override {
    // Only a command word can cut a reception; the window's listener reports the cut already.
    if (!word.isCommand()) return TZelbusListener::parseData(word);
    TZelbusComm& engine = *ZelbusComm();
    // OnError is emptied for the base parse and put back after, so a cut found by this listener is
    // not reported a second time.
    auto report = std::exchange(engine.OnError, nullptr);
    TZelbusListener::parseData(word);
    engine.OnError = std::move(report);
  }
};

BusHealth::BusHealth(TZelbusComm& engine) : engine_(&engine) {
  follow();
}

BusHealth::~BusHealth() {
  detach();
}

void BusHealth::detach() {
  watches_.clear();
  engine_ = nullptr;
}

void BusHealth::setIdentityCounting(bool on) {
  identityCounting_ = on;
  for (auto& [channel, watch] : watches_) watch.listener->setIdentityCounting(on);
}

void BusHealth::follow() {
  std::set<int> channels;
  for (const auto& [key, channel] : engine_->Channels()) channels.insert(channel);
  // Erasing a watch destroys its listener; a channel listed under several keys gets one watch.
  std::erase_if(watches_, [&](const auto& entry) { return !channels.contains(entry.first); });
  const std::int64_t now = engine_->clock().monotonicMs();
  for (int channel : channels) {
    if (watches_.contains(channel)) continue;
    Watch& watch = watches_[channel];
    watch.listener = std::make_unique<Listener>(*engine_, channel, identityCounting_);
    watch.samples.push_back({now, 0, 0});
  }
}

std::vector<BusHealthRow> BusHealth::update() {
  if (!engine_) return {};
  follow();
  const std::int64_t now = engine_->clock().monotonicMs();
  std::vector<BusHealthRow> rows;
  rows.reserve(watches_.size());
  for (auto& [channel, watch] : watches_) rows.push_back(row(channel, watch, now));
  return rows;
}

BusHealthRow BusHealth::row(int channel, Watch& watch, std::int64_t nowMs) {
  Listener& listener = *watch.listener;
  // Counts made before the first valid, fresh value are dropped with the old samples, and the
  // baseline restarts at zero.
  if (!watch.hasReference && listener.Data() != TZelbusSocket::kNoData && !listener.stale()) {
    listener.takeReference();
    watch.hasReference = true;
    watch.samples = {{nowMs, 0, 0}};
  }
  const ListenerCounters& counters = listener.counters();
  watch.samples.push_back({nowMs, counters.polls, counters.brokenReceptions});
  // The baseline is the last sample at or before the window's start.
  while (watch.samples.size() > 2 && watch.samples[1].ms <= nowMs - kRateWindowMs)
    watch.samples.pop_front();

  BusHealthRow row{channel, counters, std::nullopt, false};
  const Sample& from = watch.samples.front();
  const std::int32_t polls = counters.polls - from.polls;
  if (polls > 0) {
    // Broken receptions are subtracted from polls, clamped at zero: 40 polls with 6 broken give
    // 34/40 = 0.85, below kWeakReplyRate, and with 40 at least kPollsToJudge the row is weak.
    const std::int32_t whole = std::max(0, polls - (counters.brokenReceptions - from.broken));
    row.replyRate = static_cast<double>(whole) / polls;
    row.weak = polls >= kPollsToJudge && *row.replyRate < kWeakReplyRate;
  }
  return row;
}

}  // namespace zelbus::session
