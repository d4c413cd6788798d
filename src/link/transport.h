#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "driver/bus_station.h"
#include "driver/control_block.h"

namespace zelbus {

class TZelbusUsb;

// Transport queries: numbered status queries and commands of the transport. On the serial
// transport most of them are the bus station's escape functions of the same number.
namespace query {
inline constexpr int kRaiseRts = escape::kSetRts;
inline constexpr int kDropRts = escape::kClearRts;
inline constexpr int kRaiseDtr = escape::kSetDtr;
inline constexpr int kBusMode = escape::kStartBusMode;
inline constexpr int kPause = escape::kPause;
inline constexpr int kResume = escape::kResume;
inline constexpr int kRequestOutstanding = escape::kRequestOutstanding;
inline constexpr int kSilence = escape::kSilence;
inline constexpr int kMarkRequestOutstanding = escape::kMarkRequestOutstanding;
inline constexpr int kWarmedUp = escape::kWarmedUp;
inline constexpr int kListCreationFinished = escape::kAddressAssigned;
inline constexpr int kReadReplyAvailable = 209;
inline constexpr int kWriteAcknowledged = 210;
inline constexpr int kForgetAddress = 211;
inline constexpr int kIdentityAvailable = 214;
inline constexpr int kNetworkCommandAcknowledged = 216;
inline constexpr int kClearListCreationFinished = escape::kClearAddressAssigned;
}  // namespace query

// What the link engine asks of the transport that carries its bus: the serial port with the
// PC's own bus station, the USB interface box, or a replayed snapshot. The engine picks one
// when the port is named or a player is attached, and then talks to it alone.
class Transport {
 public:
  using Receiver = std::function<void(const std::uint8_t* buffer, std::size_t length)>;

  virtual ~Transport() = default;

  // Received blocks of bus words go to the receiver from now on; nullptr detaches it.
  virtual void setReceiver(Receiver receiver) = 0;
  virtual bool open() = 0;
  // A port or box closed also drops its receiver: blocks it posted before closing must not
  // reach the engine afterwards.
  virtual void close() = 0;
  // The transport may stay open across a re-opening of the link (the engine's KeepTransport).
  virtual bool keepsOpen() const { return false; }
  // The PC's own bus station answers the polls: it takes bus mode and the silence time-out at
  // the master openings, and its reply status is cleared before each request.
  virtual bool ownStation() const { return false; }

  // False once the transport takes no more requests (unplugged, or its queue stuck).
  virtual bool sendRequest(std::span<const std::uint8_t> stream) = 0;
  // The engine's numbered transport queries; 0 where the transport has none.
  virtual int query(int code) = 0;
  // The station's control block, which carries the reply values; false where there is none.
  virtual bool readState(ControlBlock& block) = 0;
  virtual bool writeState(const ControlBlock& block) = 0;
  // One step of a wait: received data and timer ticks run in it.
  virtual void pump() = 0;
  // The bus carries traffic: the link watch's question.
  virtual bool busActive() = 0;
  // Both directions emptied.
  virtual void purge() {}
  // The line speed; `live` on an open link that is not paused, where the station must follow.
  // Raises std::runtime_error("Comm access error") when the port refuses it.
  virtual void setBaudRate(std::uint32_t baud, bool live) = 0;
  // RTS looped back to CTS; false while the link is not up where there are lines to test.
  virtual bool lineLoopTest(bool linkUp) = 0;
  virtual std::string driverVersion() const = 0;
  // `text` for a transport that did not open, followed by the port and the cause when the
  // transport knows them.
  virtual std::string openFailure(const std::string& text) const { return text; }
  // The USB box, for what only it does (its modes, boot loader, own commands and firmware);
  // nullptr on the other transports.
  virtual TZelbusUsb* box() { return nullptr; }
};

}  // namespace zelbus
