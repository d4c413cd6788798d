/*
 * Reads and writes an instrument's zones as 16-bit memory words through a link engine's channel
 * endpoints, and converts between raw and displayed values. ChooseZoneEndpoint picks the endpoint
 * kind and channel, and BusZoneMemoryOpener wraps that endpoint in an EndpointMemory that lasts
 * for one operation. ReadZoneRaw and WriteZoneRaw join a zone's words into one raw value, or split
 * it, with the high word at Address. ReadZone and WriteZoneValue free the memory before running
 * the zone's conversion scripts, so the endpoint is detached while a script runs.
 */
#include "diagnosis/zone_access.h"

#include <fmt/format.h>

#include "formula/interpreter.h"
#include "link/zelbus_comm.h"
#include "link/zelbus_socket.h"
#include "platform/text_1252.h"
#include "platform/text_format.h"

namespace zelbus {

namespace {

// The endpoint of one operation: attached on creation, detached and freed with it.
class EndpointMemory final : public ZoneMemory {
 public:
  // The endpoint gets its channel before it is attached to the engine. Only the listener kind has
  // ReadOnce turned off.
  EndpointMemory(TZelbusComm& engine, const ZoneEndpointChoice& choice) {
    if (choice.listener) {
      auto listener = std::make_unique<TZelbusListener>();
      listener->ReadOnce = false;
      endpoint_ = std::move(listener);
    } else {
      endpoint_ = std::make_unique<TZelbusDisplay>();
    }
    endpoint_->SetChannel(choice.channel);
    endpoint_->setZelbusComm(&engine);
  }
  // Detaching in the body runs before endpoint_ is destroyed, so the endpoint leaves the engine
  // while it still exists.
  ~EndpointMemory() override { endpoint_->setZelbusComm(nullptr); }

  // The zone's name stays empty in the endpoint's texts.
  std::uint16_t ReadWord(std::uint16_t address) override {
    return endpoint_->ReadMemory(address, std::string());
  }
  void WriteWord(std::uint16_t address, std::uint16_t value) override {
    endpoint_->WriteMemory(address, value, std::string());
  }

 private:
  std::unique_ptr<TZelbusSocket> endpoint_;
};

// The script's message on one line, in UTF-8 as the texts of the conversion errors.
std::string oneLine(const std::string& message) {
  std::string line;
  // Converts from the 1252 text first, then drops each CR and turns each LF into a space, so
  // "a\r\nb" becomes "a b".
  for (const char c : text1252::toUtf8(message))
    if (c != '\r') line.push_back(c == '\n' ? ' ' : c);
  return line;
}

int wordCount(const TDBSpy& zone) {
  // A zero or negative Length counts as no words: a read then returns 0 and a write writes
  // nothing.
  return zone.Length > 0 ? zone.Length : 0;
}

std::uint16_t wordAddress(const TDBSpy& zone, int n) {
  // The address wraps at 16 bits: for a two-word zone at FFFFh, the second word is at 0000h.
  return static_cast<std::uint16_t>(zone.Address + n);
}

}  // namespace

ZoneEndpointChoice ChooseZoneEndpoint(const TDBInstrument& instrument) {
  // Only the low byte of the node number serves as a channel: node 1234h gives 34h.
  const int node = instrument.NodeNumber & 0xFF;
  // Node 25 with first channel 130h gives a listener on 30h, and with a negative first channel a
  // listener on 25. Node 12 gives a display on 12.
  if (instrument.NodeNumber > 20) {
    const std::int32_t first = instrument.FirstChannel();
    return {true, first >= 0 ? (first & 0xFF) : node};
  }
  return {false, node};
}

std::unique_ptr<ZoneMemory> BusZoneMemoryOpener::Open(const TDBInstrument& instrument) {
  return std::make_unique<EndpointMemory>(engine_, ChooseZoneEndpoint(instrument));
}

std::uint32_t ReadZoneRaw(ZoneMemory& memory, const TDBSpy& zone) {
  std::uint32_t value = 0;
  for (int n = 0; n < wordCount(zone); ++n)
    value = (value << 16) | memory.ReadWord(wordAddress(zone, n));
  return value;
}

void WriteZoneRaw(ZoneMemory& memory, const TDBSpy& zone, std::uint32_t raw, ZoneWriteOrder order) {
  const int length = wordCount(zone);
  const auto word = [&](int n) {
    // For Length 2 and raw 00010002h, word 0 has shift 16 and takes 0001h, and word 1 has shift 0
    // and takes 0002h. The check keeps a shift of 32 or more from being applied; such words get 0.
    const int shift = 16 * (length - n - 1);
    return static_cast<std::uint16_t>(shift < 32 ? (raw >> shift) & 0xFFFF : 0);
  };
  if (order == ZoneWriteOrder::kHighFirst) {
    for (int n = 0; n < length; ++n) memory.WriteWord(wordAddress(zone, n), word(n));
  } else {
    // kLowFirst writes Address + 1 before Address. The words and their values are the same as with
    // kHighFirst.
    for (int n = length - 1; n >= 0; --n) memory.WriteWord(wordAddress(zone, n), word(n));
  }
}

std::string ZoneRawText(const TDBSpy& zone, std::uint32_t raw) {
  // Length 2 pads to 8 hex digits and any other length to 4: raw 5 in a one-word zone gives
  // "0005h". A wider value still prints whole.
  return fmt::format("{:0{}X}h", raw, zone.Length == 2 ? 8 : 4);
}

void ReadZone(ZoneMemoryOpener& opener, const TDBInstrument& instrument, TDBSpy& zone,
              const ConversionContext& context) {
  std::uint32_t raw;
  {
    const std::unique_ptr<ZoneMemory> memory = opener.Open(instrument);
    raw = ReadZoneRaw(*memory, zone);
  }
  zone.RawToReal(raw, context);
}

std::optional<std::string> ZoneEditText(TDBSpy& zone, const ConversionContext& context) {
  // A zone without a display-to-raw formula cannot be edited.
  if (zone.DispToRaw.empty()) return std::nullopt;
  const long double real = zone.LastConversion().RealValue;
  try {
    // Runs only as a test that the current value converts back: the raw result is dropped, and any
    // exception refuses the edit.
    zone.RealToRaw(real, context);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return conversion::RealText(real);
}

ConversionContext CancellableContext(const ConversionContext& context,
                                     const std::function<bool()>& cancelled) {
  ConversionContext scripts = context;
  // A cancel flag that the caller's context already carries wins over the operation's flag.
  if (!scripts.cancelled) scripts.cancelled = cancelled;
  return scripts;
}

std::uint32_t WriteZoneValue(ZoneMemoryOpener& opener, const TDBInstrument& instrument,
                             TDBSpy& zone, std::string_view text,
                             const ConversionContext& context) {
  const std::optional<long double> real = conversion::ReadReal(text);
  // Text that is not a real number fails here, before any memory is opened.
  if (!real) throw ConversionError(formatText(ConversionError::kNotReal, {std::string(text)}));
  const std::uint32_t raw = zone.RealToRaw(*real, context);
  // A failed script leaves the zone's "no value" raw, which is no value the user asked for.
  const TDBSpy::Conversion& conversion = zone.LastConversion();
  // A non-empty error text means the script failed. Its failure position is turned into a line and
  // column of the DispToRaw text for the message.
  if (!conversion.ErrorText.empty()) {
    const TextPlace place = PlaceOf(zone.DispToRaw, conversion.Engine->FailurePos);
    throw ConversionError(formatText(ConversionError::kNoRawValue,
                                     {std::string(text), oneLine(conversion.ErrorText),
                                      std::int64_t{place.line}, std::int64_t{place.column}}));
  }
  {
    const std::unique_ptr<ZoneMemory> memory = opener.Open(instrument);
    WriteZoneRaw(*memory, zone, raw, ZoneWriteOrder::kHighFirst);
  }
  // Converting the written raw value back makes the zone's display match what is now in memory.
  zone.RawToReal(raw, context);
  return raw;
}

}  // namespace zelbus
