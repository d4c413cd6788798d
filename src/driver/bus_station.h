#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "bus/bus_word.h"
#include "driver/bus_area.h"
#include "driver/control_block.h"
#include "driver/uart.h"
#include "platform/clock.h"

namespace zelbus {

// Error bits of the serial layer's error word.
namespace line_error {
inline constexpr std::uint32_t kQueueOverflow = 0x0001;
inline constexpr std::uint32_t kOverrun = 0x0002;
inline constexpr std::uint32_t kParity = 0x0004;
inline constexpr std::uint32_t kFraming = 0x0008;
inline constexpr std::uint32_t kBreak = 0x0010;
}  // namespace line_error

// Results of the serial layer's calls.
namespace port_result {
inline constexpr int kFailed = 0;
inline constexpr int kDone = 1;
inline constexpr int kLineSettings = -5;
inline constexpr int kByteSize = -11;
inline constexpr int kBaudRate = -12;
inline constexpr int kUnknownEscape = -20;
}  // namespace port_result

// Escape functions: the transport queries of the link engine, answered by the station.
namespace escape {
inline constexpr int kSetXoff = 1;
inline constexpr int kSetXon = 2;
inline constexpr int kSetRts = 3;
inline constexpr int kClearRts = 4;
inline constexpr int kSetDtr = 5;
inline constexpr int kClearDtr = 6;
inline constexpr int kSetBreak = 12;
inline constexpr int kClearBreak = 13;
inline constexpr int kStartBusMode = 201;
inline constexpr int kPause = 202;
inline constexpr int kResume = 203;
inline constexpr int kRequestOutstanding = 204;
inline constexpr int kSilence = 205;
inline constexpr int kMarkRequestOutstanding = 206;
inline constexpr int kWarmedUp = 207;
inline constexpr int kAddressAssigned = 208;
inline constexpr int kClearAddressAssigned = 217;
}  // namespace escape

// A serial port made a Zelbus station. As a serial port it queues received and transmitted
// bytes; in bus mode it exchanges 9-bit symbols through the parity bit, hands every symbol on
// the bus to the program as a bus word (its own echoes included), and answers the master's
// polls from the requests and talker data that the program deposited as request streams.
//
// Thread-safe: the program's calls and the UART's interrupt handler exclude each other, as the
// interrupts-off sections of a driver do. The bus path allocates nothing.
class BusStation {
 public:
  // The version the port layer reports as its driver's.
  static constexpr const char* kDriverVersion = "2.0.1.0";

  static constexpr std::uint32_t kDefaultWarmUpMs = 500;
  static constexpr std::size_t kDefaultQueueSize = 4096;
  static constexpr int kSettleMs = 200;
  static constexpr std::uint8_t kBusModeFifo =
      uart::kFifoEnable | uart::kClearReceiveFifo | uart::kClearTransmitFifo;  // trigger 1 byte

  BusStation(Uart& uart, Clock& clock);
  ~BusStation();

  BusStation(const BusStation&) = delete;
  BusStation& operator=(const BusStation&) = delete;

  // --- the program's side ---
  // Clears queues, errors, status fields and the bus area; takes the baud rate from the
  // divisor in place; enables the interrupt output.
  void open();
  void close();
  bool isOpen() const;

  // Applies line settings and the status fields; returns kDone or a negative error.
  int setState(const ControlBlock& block);
  ControlBlock state() const;
  void setQueueSizes(std::size_t receive, std::size_t transmit);

  // Appends request-stream bytes to the transmit queue and starts the transmitter. All or
  // nothing: false when the queue has no room for the whole of it.
  bool write(std::span<const std::uint8_t> bytes);
  std::size_t read(std::span<std::uint8_t> out);
  // Drops what was received and not read, and what waits to be sent.
  void purge();
  std::size_t receivedCount() const;
  std::size_t transmitPending() const;
  // Returns and clears the error word.
  std::uint32_t takeErrors();
  std::uint8_t modemStatus();

  int escapeFunction(int code);

  // A port whose hardware cannot carry the ninth bit refuses bus mode (escape 201 fails).
  void setBusCapable(bool capable);

  // Called after an interrupt queued received bytes, outside the station's lock.
  void setReceiveNotify(std::function<void()> notify);

  // A copy of the bus area, for diagnosis and tests.
  BusArea busArea() const;

  // --- the UART's side ---
  void onInterrupt();

 private:
  class ByteQueue {
   public:
    void resize(std::size_t capacity);
    void clear() { head_ = size_ = 0; }
    std::size_t size() const { return size_; }
    std::size_t room() const { return buffer_.size() - size_; }
    void push(std::uint8_t byte);
    std::uint8_t pop();

   private:
    std::vector<std::uint8_t> buffer_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
  };

  std::uint32_t nowMs() const { return static_cast<std::uint32_t>(clock_.monotonicMs()); }
  bool addressHeld() const;
  std::uint8_t normalInterrupts() const;
  void enableInterrupts();
  void startBusMode();

  void serviceReceivedData();
  void serviceTransmitter();
  void serviceLineStatus();
  void receiveByte(std::uint8_t value, std::uint8_t lineStatus);
  void runRequestMachine(BusWord word);
  void runTalkerMachine(BusWord word);
  void sendWord(std::uint8_t value, bool ninthBit);
  void finishRequest();
  void executePair(std::uint8_t value, std::uint8_t code);
  void storeParameterByte(std::uint32_t& parameter, std::uint8_t value);

  Uart& uart_;
  Clock& clock_;
  mutable std::mutex mutex_;
  bool open_ = false;
  bool paused_ = false;
  bool busCapable_ = true;
  bool lineSet_ = false;  // setState has programmed the line since open
  bool fifoChecked_ = false;
  bool fifoPresent_ = false;
  ControlBlock block_;
  BusArea area_;
  ByteQueue receiveQueue_;
  ByteQueue transmitQueue_;
  std::uint32_t errors_ = 0;
  std::uint32_t lastReceiveTime_ = 0;
  bool queuedSinceNotify_ = false;
  std::function<void()> receiveNotify_;
};

}  // namespace zelbus
