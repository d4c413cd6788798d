#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "database/db_instrument.h"
#include "database/db_spy.h"
#include "formula/conversion.h"

namespace zelbus {

class TZelbusComm;

// What a zone row shows instead of a value.
namespace zone_marker {
// Before the first reading, and while a zone is being read, written or reset.
inline constexpr const char* kUnread = "????";
// SpyException: the instrument did not confirm the address or the value.
inline constexpr const char* kSpyFailed = "!!!!";
// SubException: the sub-channel exchange failed (the instrument no longer answers).
inline constexpr const char* kSubFailed = "****";
}  // namespace zone_marker

// The memory words of one instrument, for the length of one operation. ReadWord and WriteWord
// are the endpoint's memory operations: they raise SpyException when the
// instrument does not confirm the address or the value written, SubException when a
// sub-channel exchange fails.
class ZoneMemory {
 public:
  virtual ~ZoneMemory() = default;
  virtual std::uint16_t ReadWord(std::uint16_t address) = 0;
  virtual void WriteWord(std::uint16_t address, std::uint16_t value) = 0;
};

// Opens an instrument's memory for one operation: what it creates for it (the endpoints) is
// freed with the object it returns.
class ZoneMemoryOpener {
 public:
  virtual ~ZoneMemoryOpener() = default;
  virtual std::unique_ptr<ZoneMemory> Open(const TDBInstrument& instrument) = 0;
};

// Which endpoint speaks for an instrument: above node number 20 a listener on its first
// declared channel (else on the node number's low byte); otherwise a display endpoint on the
// node number's low byte.
struct ZoneEndpointChoice {
  bool listener = false;
  int channel = 0;

  bool operator==(const ZoneEndpointChoice&) const = default;
};
ZoneEndpointChoice ChooseZoneEndpoint(const TDBInstrument& instrument);

// The memory through channel endpoints of a link engine (the active one: the master engine
// when the PC is master): each Open makes the endpoint of ChooseZoneEndpoint, attached to the
// engine with its sub-channel caching off, and the returned object detaches and frees it.
class BusZoneMemoryOpener final : public ZoneMemoryOpener {
 public:
  explicit BusZoneMemoryOpener(TZelbusComm& engine) : engine_(engine) {}
  std::unique_ptr<ZoneMemory> Open(const TDBInstrument& instrument) override;

 private:
  TZelbusComm& engine_;
};

// The order in which the words of a two-word zone go to the instrument. The memory holds the
// high word at Address and the low word at Address + 1 either way.
enum class ZoneWriteOrder {
  kHighFirst,  // editing and resetting a zone
  kLowFirst,   // WriteNamedSpy: from the last word down to Address
};

// The raw value of a zone: its Length words from Address on, the first word read the high one.
std::uint32_t ReadZoneRaw(ZoneMemory& memory, const TDBSpy& zone);
// Writes a raw value into a zone's words: word n (from Address) takes the low 16 bits of raw
// shifted right by 16 × (Length − n − 1).
void WriteZoneRaw(ZoneMemory& memory, const TDBSpy& zone, std::uint32_t raw,
                  ZoneWriteOrder order = ZoneWriteOrder::kHighFirst);
// The raw text of a value in the width of the zone: "0005h", "00010002h".
std::string ZoneRawText(const TDBSpy& zone, std::uint32_t raw);

// ReadZone: reads one zone of the instrument through a memory opened for it, and converts the
// value (RawValue, RawText, RealValue and DisplayText of the zone). Raises as ZoneMemory does.
void ReadZone(ZoneMemoryOpener& opener, const TDBInstrument& instrument, TDBSpy& zone,
              const ConversionContext& context);

// Editing the displayed value of a zone. Editing starts only for a zone with a DispToRaw
// formula whose current real value converts back to raw without error; the edit box then
// starts with that value in general format, "." as the decimal separator. None: refused.
std::optional<std::string> ZoneEditText(TDBSpy& zone, const ConversionContext& context);

// Ends an edit: the text read as a real ("." as the decimal separator; ConversionError
// "'%s' n'est pas une valeur en virgule flottante correcte" otherwise, and nothing is
// written), converted to raw, written high word first, and converted back to display. A
// display-to-raw script that fails for the value writes nothing either: ConversionError with
// the script's message and its line and column. Returns the raw value written. Raises as
// ZoneMemory does.
// The context of an operation's conversions: its scripts stop at the operation's cancel flag too,
// unless the context brings its own, so that a script that loops long is cut at the cancel.
ConversionContext CancellableContext(const ConversionContext& context,
                                     const std::function<bool()>& cancelled);

std::uint32_t WriteZoneValue(ZoneMemoryOpener& opener, const TDBInstrument& instrument,
                             TDBSpy& zone, std::string_view text, const ConversionContext& context);

}  // namespace zelbus
