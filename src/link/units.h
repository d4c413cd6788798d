#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zelbus {

// The units a channel's values can be shown in.
enum class TZelbusUnit : std::uint8_t {
  tuNone,
  tuPied,
  tuMetre,
  tuMile,
  tuNoeud,
  tuKmh,
  tuMs,
  tuFarenheit,
  tuCelsius,
  tuDegre,
  tuRadian,
  tuDegreS,
  tuRadianS,
  tuVolt,
  tuAmpere,
  tuWatt,
  tuAh,
  tuHertz,
  tuhP,
  tudaN,
  tuHeure,
  tuBits,
  tuWord,
  tuPerCent,
  tuAnneeMois,
  tuHeureJour,
  tuMinSec,
};
inline constexpr int kUnitCount = 27;

// A set of units.
class TAllowedUnits {
 public:
  TAllowedUnits() = default;
  TAllowedUnits(std::initializer_list<TZelbusUnit> units) {
    for (auto unit : units) insert(unit);
  }
  void insert(TZelbusUnit unit) { bits_.set(static_cast<std::size_t>(unit)); }
  bool contains(TZelbusUnit unit) const { return bits_.test(static_cast<std::size_t>(unit)); }
  bool empty() const { return bits_.none(); }
  std::size_t size() const { return bits_.count(); }
  bool operator==(const TAllowedUnits&) const = default;

 private:
  std::bitset<kUnitCount> bits_;
};

// The catalogue's text of a unit ("Noeuds", "°C"; empty for units without one).
std::string UnitText(TZelbusUnit unit);

struct ChannelUnits {
  TAllowedUnits AllowedUnits;
  TZelbusUnit CurrentUnit = TZelbusUnit::tuNone;
};

// The units a channel may be shown in and its default unit.
ChannelUnits ChannelDefaults(int channel);

// The catalogue's name of a channel 21..238 (French, upper case); empty outside.
std::string ChannelName(int channel);

// `k` is -1 for the main data word, else the sub-channel index 0..39; `raw` comes without
// bit 15. Extended precision throughout; only the raw result is rounded (halves to even) and
// keeps its low 16 bits.
long double RawToValue(int channel, TZelbusUnit unit, int k, std::uint16_t raw);
std::uint16_t ValueToRaw(int channel, TZelbusUnit unit, int k, long double value);

}  // namespace zelbus
