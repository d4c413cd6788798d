/*
 * Converts between a channel's raw 16-bit bus word and a value in a display unit, in two stages. A
 * raw table, searched in order with the first match winning, picks a row by channel and by k (the
 * main word or a sub-channel index). Its forward function gives a base value, and its inverse
 * rounds back to a raw word. A family table then scales the base value to the unit chosen: km/h
 * for speed, miles for distance, degrees for angle and °F for temperature, with depth going
 * through kDepthScale. Channels in no family keep the base value. ChannelDefaults reports each
 * channel's allowed and default units from the same tables.
 */
#include "link/units.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/texts.h"

namespace zelbus {
namespace {

using enum TZelbusUnit;
using Channels = std::vector<int>;

// A plain linear search; each lookup runs it on every row it tries until one matches.
bool Contains(const Channels& channels, int channel) {
  return std::ranges::find(channels, channel) != channels.end();
}

// A depth's base value times kDepthScale is feet; kD is its inverse.
constexpr long double kDepthScale = 564.4895819L;
// kD times kDepthScale is 1, so a depth row's raw word is in tenths of feet. Main-word raw 250
// gives 25 × kD, and 25 × kD × kDepthScale is 25 ft.
constexpr long double kD = 0.0017715118791636994L;

// The speed base is km/h and the distance base is the 1852 m mile; each pair below converts one
// way and back.
constexpr long double kKnotsPerKmh = 0.5399568034557235421L;
constexpr long double kKmhPerKnot = 1.852L;
constexpr long double kFeetPerMetre = 3.28084L;
constexpr long double kMetresPerFoot = 0.3047999902464003121L;
constexpr long double kMetresPerMile = 1852.0L;
constexpr long double kRadiansPerDegree = 0.017453292519943295769L;
constexpr long double kDegreesPerRadian = 57.295779513082320877L;

// Nearest integer, halves to even: the default rounding mode.
long double R(long double y) {
  // nearbyint follows the current rounding mode, so halves go to even only while that mode stays
  // at its default: R(2.5) is 2 and R(3.5) is 4.
  return std::nearbyint(y);
}

// The raw word keeps the low 16 bits of the rounded result, so a negative one wraps as a 16-bit
// two's complement would (-1 -> 0xFFFF). A NaN or an infinity gives 0.
std::uint16_t Low16(long double rounded) {
  if (!std::isfinite(rounded)) return 0;
  // fmod keeps the sign before the narrowing casts. A rounded -1 stays -1, then becomes int64 -1,
  // then 0xFFFF. 70000 becomes 4464.
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(std::fmod(rounded, 65536.0L)));
}

// The selectors test k, where -1 is the main word and 0 and up a sub-channel index. Main34 and
// Sub134 also accept sub-channels 3 and 4, so those share a row with the main word or with
// sub-channel 1.
bool Main(int k) {
  return k == -1;
}
bool MainOr0(int k) {
  return k == -1 || k == 0;
}
bool Main34(int k) {
  return k == -1 || k == 3 || k == 4;
}
bool Sub0(int k) {
  return k == 0;
}
bool Sub1(int k) {
  return k == 1;
}
bool Sub134(int k) {
  return k == 1 || k == 3 || k == 4;
}
bool Any(int) {
  return true;
}

// Angles sent as 0..360 and shown as -180..180.
long double Signed(long double degrees) {
  // Only values above 180 shift: 350 gives -10, and 180 itself stays 180.
  return degrees > 180 ? degrees - 360 : degrees;
}
long double Unsigned(long double v) {
  // Negative angles are lifted by 360 before rounding: -10.4 gives 349.6, which rounds to 350.
  return v < 0 ? R(v + 360) : R(v);
}

// One row of the raw <-> base table: the first row naming the channel whose `when` holds for
// k converts; the inverse gives the raw word before it keeps its low 16 bits.
struct RawRow {
  Channels channels;
  // Tested before the channel list. A row whose selector fails for k is skipped even if it names
  // the channel.
  bool (*when)(int k);
  long double (*forward)(long double r);
  long double (*inverse)(long double v);
};

// Channel groups used by several raw rows, each split by k.
const Channels kCompassLike = {25, 46, 61, 71, 101};
const Channels kSignedAngles = {34, 36, 38,  42,  43,  44,  54,  60,  63,  66,  72,  77,
                                78, 79, 102, 105, 106, 109, 110, 115, 116, 208, 209, 211};
const Channels kTrueWindSpeed = {37, 59};
const Channels kTemperatures = {48, 49, 82};

// Order matters, since FindRawRow returns the first row whose selector and channel list both
// match, and a channel may sit in several rows with different selectors. For channel 21, main-word
// raw 1999 gives (1999 - 999) / 100 = 10, while sub-channel 3 raw 1999 gives 19.99. For channel
// 24, base -10 is sent as R(-20 + 720) = 700, and 700 reads back as Signed(350) = -10. For channel
// 119, 1013 goes to 101300 - 80000 = 21300 and back to (21300 + 80000) / 100 = 1013.
const std::vector<RawRow> kRawRows = {
    {{21, 58, 68, 120, 185, 186},
     MainOr0,
     [](long double r) { return (r - 999) / 100; },
     [](long double v) { return R(100 * v) + 999; }},
    {{21, 58, 68, 120, 185, 186},
     Sub134,
     [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {{22},
     Sub0,
     [](long double r) { return (r - 999) / 10 * kD; },
     [](long double v) { return R(5644.895819L * v) + 999; }},
    {{22},
     Main34,
     [](long double r) { return r / 10 * kD; },
     [](long double v) { return R(5644.895819L * v); }},
    {{24, 210},
     Any,
     [](long double r) { return Signed(r / 2); },
     [](long double v) { return v >= 0 ? R(2 * v) : R(2 * v + 720); }},
    {kCompassLike, Sub1, [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {kCompassLike, MainOr0, [](long double r) { return r; }, Unsigned},
    {{30},
     Any,
     [](long double r) { return Signed(r / 3); },
     [](long double v) { return R(3 * v); }},
    {{31, 33, 35, 53},
     Any,
     [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {kSignedAngles, MainOr0, Signed, Unsigned},
    {kSignedAngles, Sub1, [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {{39}, MainOr0, [](long double r) { return r; }, Unsigned},
    // Sub-channel 1 of the true wind direction is read as is but written in hundredths.
    {{39}, Sub1, [](long double r) { return r; }, [](long double v) { return R(100 * v); }},
    {kTrueWindSpeed, Sub0, [](long double r) { return (r - 999) / 10 * kKmhPerKnot; },
     [](long double v) { return R(5.3995680345572354213L * v) + 999; }},
    {kTrueWindSpeed, Sub1, [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {kTrueWindSpeed, Main34, [](long double r) { return r / 10 * kKmhPerKnot; },
     [](long double v) { return R(5.3995680345572354213L * v); }},
    {{40, 41, 65, 67, 76},
     Main,
     [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {kTemperatures, Sub0, [](long double r) { return (r - 999) / 10; },
     [](long double v) { return R(10 * v) + 999; }},
    {kTemperatures, Main34, [](long double r) { return r / 10; },
     [](long double v) { return R(10 * v); }},
    {{50, 75},
     Sub0,
     [](long double r) { return r - 999; },
     [](long double v) { return R(v) + 999; }},
    {{51, 52, 62, 80, 81, 85, 92, 96, 176, 180},
     Any,
     [](long double r) { return r / 10; },
     [](long double v) { return R(10 * v); }},
    // The cross-track error tests the raw word going forward and the base value coming back.
    {{64},
     Any,
     [](long double r) { return r >= 1000 ? (r - 1000) / 100 : (r - 999) / 100; },
     [](long double v) { return v >= 1000 ? R(100 * v) + 1000 : R(100 * v) + 999; }},
    {{91}, Any, [](long double r) { return r / 16; }, [](long double v) { return R(16 * v); }},
    {{93, 97, 177, 181},
     Any,
     [](long double r) { return (r - 16384) / 100; },
     [](long double v) { return R(100 * v) + 16384; }},
    {{94, 98, 178, 182},
     Sub1,
     [](long double r) { return r / 100; },
     [](long double v) { return R(100 * v); }},
    {{100, 117},
     Main,
     [](long double r) { return r / 100 * kKmhPerKnot; },
     [](long double v) { return R(53.99568034557235421L * v); }},
    {{119}, Sub0, [](long double r) { return r - 999; }, [](long double v) { return R(v) + 999; }},
    {{119},
     Main34,
     [](long double r) { return (r + 80000) / 100; },
     [](long double v) { return R(100 * v - 80000); }},
    {{229},
     Any,
     [](long double r) { return Signed(r / 10); },
     [](long double v) { return v >= 0 ? R(10 * v) : R(10 * v + 3600); }},
};

// Null when no row fits the channel and k; both callers then pass the value through.
const RawRow* FindRawRow(int channel, int k) {
  for (const auto& row : kRawRows)
    if (row.when(k) && Contains(row.channels, channel)) return &row;
  return nullptr;
}

// A channel or k with no row reads its raw word unchanged as the base value.
long double RawToBase(int channel, int k, long double r) {
  const RawRow* row = FindRawRow(channel, k);
  return row ? row->forward(r) : r;
}

long double BaseToRaw(int channel, int k, long double v) {
  const RawRow* row = FindRawRow(channel, k);
  // The fallback still rounds, so an unlisted channel gives a whole raw word: 12.5 gives 12 and
  // 13.5 gives 14.
  return row ? row->inverse(v) : R(v);
}

enum class Family { kSpeed, kDepth, kDistance, kAngle, kTemperature };

// A family's channels, the units they may be shown in, and the unit they start in.
struct FamilyRow {
  Family family;
  Channels channels;
  TAllowedUnits allowed;
  TZelbusUnit byDefault;
};

// Channel 23 is in no family: ChannelDefaults gives it its two units itself, and its values
// convert as plain values.
const std::vector<FamilyRow> kFamilies = {
    {Family::kSpeed,
     {21, 37, 40, 41, 58, 59, 65, 67, 68, 76, 100, 117, 120, 185, 186},
     {tuNoeud, tuKmh, tuMs},
     tuKmh},
    {Family::kDepth, {22}, {tuPied, tuMetre}, tuPied},
    {Family::kDistance, {31, 32, 33, 35, 53, 62, 64}, {tuPied, tuMetre, tuMile}, tuMile},
    {Family::kAngle,
     {24, 25, 30, 34,  36,  38,  39,  42,  43,  44,  46,  54,  60,  61,  63,  66,  71,  72,
      77, 78, 79, 101, 102, 105, 106, 109, 110, 115, 116, 208, 209, 210, 211, 222, 223, 229},
     {tuDegre, tuRadian},
     tuDegre},
    {Family::kTemperature, {48, 49, 82}, {tuFarenheit, tuCelsius}, tuFarenheit},
};

struct SingleUnitRow {
  TZelbusUnit unit;
  Channels channels;
};

// Each of these channels has exactly one unit, which is both allowed and default.
const std::vector<SingleUnitRow> kSingleUnits = {
    {tuDegreS, {23}},
    {tuMinSec, {27}},
    {tuBits, {28, 55, 70, 83, 84, 90}},
    {tudaN, {45}},
    {tuHeureJour, {47}},
    {tuhP, {50, 75, 119}},
    {tuHeure, {51}},
    {tuVolt, {52, 85, 92, 96, 176, 180}},
    {tuWord, {56, 57, 73, 74, 187}},
    {tuAnneeMois, {69}},
    {tuAmpere, {80, 93, 97, 177, 181}},
    {tuWatt, {81}},
    {tuHertz, {91}},
    {tuAh, {94, 98, 178, 182}},
    {tuPerCent, {95, 99, 179, 183}},
};

// First family listing the channel, or null for channels converted only by the raw table.
const FamilyRow* FindFamily(int channel) {
  for (const auto& row : kFamilies)
    if (Contains(row.channels, channel)) return &row;
  return nullptr;
}

// Base value to the unit; the unit is one the family allows.
long double BaseToUnit(Family family, TZelbusUnit unit, int k, long double v) {
  // The unit must be one the family allows; anything else falls to the base unit. For speed, 36
  // km/h gives 10 m/s or about 19.44 knots. For distance, 1 mile gives 1852 m or about 6076 ft.
  switch (family) {
    case Family::kSpeed:
      if (unit == tuNoeud) return v * kKnotsPerKmh;
      if (unit == tuMs) return v * 1000 / 3600;
      return v;
    case Family::kDepth:
      if (unit == tuMetre) return v * kDepthScale * kMetresPerFoot;
      return v * kDepthScale;
    case Family::kDistance:
      if (unit == tuPied) return v * kMetresPerMile * kFeetPerMetre;
      if (unit == tuMetre) return v * kMetresPerMile;
      return v;
    case Family::kAngle:
      if (unit == tuRadian) return v * kRadiansPerDegree;
      return v;
    case Family::kTemperature:
      // Sub-channel 0 carries a signed difference of degrees (raw - 999): no 32 °F shift.
      if (unit == tuCelsius) return k == 0 ? v * 0.5555L : v * 0.5555L - 17.7777L;
      return v;
  }
  return v;
}

// Inverse of BaseToUnit. For temperature, 20 °C gives 68 °F on the main word but 36 on sub-channel
// 0, which holds a difference and so takes no 32 offset.
long double UnitToBase(Family family, TZelbusUnit unit, int k, long double x) {
  switch (family) {
    case Family::kSpeed:
      if (unit == tuNoeud) return x * kKmhPerKnot;
      if (unit == tuMs) return x * 3600 / 1000;
      return x;
    case Family::kDepth:
      if (unit == tuMetre) return x * kD * kFeetPerMetre;
      return x * kD;
    case Family::kDistance:
      if (unit == tuPied) return x / (kMetresPerMile * kFeetPerMetre);
      if (unit == tuMetre) return x / kMetresPerMile;
      return x;
    case Family::kAngle:
      if (unit == tuRadian) return x * kDegreesPerRadian;
      return x;
    case Family::kTemperature:
      if (unit == tuCelsius) return k == 0 ? x * 1.8L : x * 1.8L + 32;
      return x;
  }
  return x;
}

}  // namespace

// Texts passed through ZT come from the catalogue. The others are fixed strings, and the units
// listed last have no text.
std::string UnitText(TZelbusUnit unit) {
  switch (unit) {
    case tuPied: return ZT("Pieds");
    case tuMetre: return ZT("Mètres");
    case tuMile: return "Miles";
    case tuNoeud: return ZT("Noeuds");
    case tuKmh: return "Km/h";
    case tuMs: return "m/s";
    case tuFarenheit: return "°F";
    case tuCelsius: return "°C";
    case tuDegre: return "deg";
    case tuRadian: return "rad";
    case tuDegreS: return "deg/s";
    case tuRadianS: return "rad/s";
    case tuVolt: return "V";
    case tuAmpere: return "A";
    case tuWatt: return "W";
    case tuAh: return "Ah";
    case tuHertz: return "Hz";
    case tuhP: return "hP";
    case tudaN: return "daN";
    case tuHeure: return "h";
    case tuPerCent: return "%";
    case tuNone:
    case tuBits:
    case tuWord:
    case tuAnneeMois:
    case tuHeureJour:
    case tuMinSec: return {};
  }
  return {};
}

// Lookup order: families first, then the gyroscope rate on channel 23, then the single-unit list.
// A channel found nowhere allows only tuNone.
ChannelUnits ChannelDefaults(int channel) {
  if (const FamilyRow* row = FindFamily(channel)) return {row->allowed, row->byDefault};
  // The gyroscope's rate may also be shown in rad/s, though it converts as a plain value.
  if (channel == 23) return {{tuDegreS, tuRadianS}, tuDegreS};
  for (const auto& row : kSingleUnits)
    if (Contains(row.channels, channel)) return {{row.unit}, row.unit};
  return {{tuNone}, tuNone};
}

// For channel 37's main word, raw 100 gives 10 × 1.852 = 18.52 km/h, or about 10 knots. A unit
// outside the family's set gives 0. A channel with no family returns the base value whatever unit
// is asked.
long double RawToValue(int channel, TZelbusUnit unit, int k, std::uint16_t raw) {
  const long double v = RawToBase(channel, k, raw);
  const FamilyRow* row = FindFamily(channel);
  if (!row) return v;
  if (!row->allowed.contains(unit)) return 0;
  return BaseToUnit(row->family, unit, k, v);
}

// Reverse path: a disallowed unit gives 0. Channel 48's main word at 20 °C goes to 68 °F, then to
// raw R(680) = 680.
std::uint16_t ValueToRaw(int channel, TZelbusUnit unit, int k, long double value) {
  const FamilyRow* row = FindFamily(channel);
  if (row && !row->allowed.contains(unit)) return 0;
  const long double v = row ? UnitToBase(row->family, unit, k, value) : value;
  return Low16(BaseToRaw(channel, k, v));
}

}  // namespace zelbus
