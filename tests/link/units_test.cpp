/*
 * Checks the unit conversions of the channel catalogue: RawToValue and ValueToRaw on a
 * parameterised table of raw words per channel, unit and sub-channel, with the raw word each value
 * is written back as. Further tests cover units outside a channel's family, rounding and 16-bit
 * wrapping of written words, each channel's allowed and default units, channel names and unit
 * texts.
 */
#include "link/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

namespace zelbus {
namespace {

using enum TZelbusUnit;

// Passed as the sub-channel to mean the channel's main word; the rounding test passes the same -1
// directly.
constexpr int kMain = -1;

// A raw word in a unit, the value it reads as, and the raw word that value is written back as.
struct Conversion {
  int channel;
  TZelbusUnit unit;
  // Sub-channel index, or kMain.
  int k;
  std::uint16_t raw;
  long double value;
  // Differs from raw where the write path scales or offsets otherwise, as with channel 30 at 543,
  // channel 39 on sub-channel 1 and channel 64 at 1000.
  std::uint16_t back;
};

// Lets gtest name a failing row; the value fields are left out.
void PrintTo(const Conversion& c, std::ostream* os) {
  *os << "channel " << c.channel << " unit " << static_cast<int>(c.unit) << " k " << c.k << " raw "
      << c.raw;
}

class ConversionTest : public ::testing::TestWithParam<Conversion> {};

TEST_P(ConversionTest, ReadsAndWritesBack) {
  const Conversion& c = GetParam();
  const long double value = RawToValue(c.channel, c.unit, c.k, c.raw);
  // The tolerance is absolute below 1 and relative above, 1e-9 of the value: for 1852 it allows
  // about 1.9e-6.
  EXPECT_LE(std::fabs(value - c.value), 1e-9L * std::fmax(1.0L, std::fabs(c.value)))
      << static_cast<double>(value);
  // The written word is checked exactly, after rounding to 16 bits.
  EXPECT_EQ(ValueToRaw(c.channel, c.unit, c.k, c.value), c.back);
}

// Some rows traced: channel 21 in km/h reads (1999 - 999) / 100 = 10, and the same 10 km/h is 10 /
// 1.852 knots; channel 24 counts half-degrees, so 400 is 200° and reads as -160; channel 30 counts
// thirds, so 543 is 181° and reads -179, which writes back as -537 in 16 bits, 0xFDE7; channel 119
// reads 21325 as (21325 + 80000) / 100 = 1013.25 hP; channel 93 reads 15884 as (15884 - 16384) /
// 100 = -5 A.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, ConversionTest,
    ::testing::Values(
        // Speed, offset by 999 on the main word and sub-channel 0 only.
        Conversion{21, tuKmh, kMain, 1999, 10.0L, 1999},
        Conversion{21, tuNoeud, kMain, 1999, 5.399568034557235421L, 1999},
        Conversion{21, tuMs, kMain, 1999, 25.0L / 9, 1999},
        Conversion{21, tuKmh, 0, 999, 0.0L, 999}, Conversion{21, tuKmh, 1, 1999, 19.99L, 1999},
        Conversion{21, tuKmh, 2, 1999, 1999.0L, 1999},
        // Depth, in feet and metres, on the main word and offset on sub-channel 0.
        Conversion{22, tuPied, kMain, 100, 10.0L, 100},
        Conversion{22, tuMetre, kMain, 100, 3.047999902464003121L, 100},
        Conversion{22, tuPied, 0, 1099, 10.0L, 1099}, Conversion{22, tuPied, 0, 899, -10.0L, 899},
        // Distance in nautical miles.
        Conversion{31, tuMile, kMain, 100, 1.0L, 100},
        Conversion{31, tuMetre, kMain, 100, 1852.0L, 100},
        Conversion{31, tuPied, kMain, 100, 6076.11568L, 100},
        // Half-degrees and thirds of a degree, signed above 180.
        Conversion{24, tuDegre, kMain, 400, -160.0L, 400},
        Conversion{24, tuDegre, 5, 360, 180.0L, 360},
        Conversion{210, tuDegre, kMain, 362, -179.0L, 362},
        Conversion{30, tuDegre, kMain, 540, 180.0L, 540},
        Conversion{30, tuDegre, kMain, 543, -179.0L, 0xFDE7},  // R(-537) wraps
        // Compass headings stay 0..360; sub-channel 1 is in hundredths.
        Conversion{25, tuDegre, kMain, 350, 350.0L, 350},
        Conversion{61, tuDegre, 1, 12345, 123.45L, 12345},
        // Signed angles.
        Conversion{38, tuDegre, kMain, 350, -10.0L, 350},
        Conversion{38, tuDegre, 0, 180, 180.0L, 180},
        Conversion{229, tuDegre, kMain, 3550, -5.0L, 3550},
        Conversion{229, tuDegre, kMain, 50, 5.0L, 50},
        Conversion{229, tuRadian, kMain, 1800, 3.14159265358979323846L, 1800},
        // The true wind direction reads as is, even on sub-channel 1, written in hundredths.
        Conversion{39, tuDegre, kMain, 350, 350.0L, 350},
        Conversion{39, tuDegre, 1, 123, 123.0L, 12300},
        // True wind speed in tenths of a knot.
        Conversion{37, tuNoeud, 0, 1099, 10.0L, 1099}, Conversion{59, tuKmh, 0, 999, 0.0L, 999},
        Conversion{59, tuNoeud, kMain, 100, 10.0L, 100},
        Conversion{100, tuKmh, kMain, 1000, 18.52L, 1000},
        Conversion{40, tuKmh, 0, 123, 123.0L, 123},
        // Temperatures: sub-channel 0 has no 32 °F shift.
        Conversion{48, tuCelsius, kMain, 700, 21.1073L, 700},
        Conversion{48, tuFarenheit, kMain, 700, 70.0L, 700},
        Conversion{48, tuCelsius, 0, 1049, 2.7775L, 1049},
        // Cross-track error: raw 999 and 1000 both read 0.
        Conversion{64, tuMile, kMain, 998, -0.01L, 998},
        Conversion{64, tuMile, kMain, 999, 0.0L, 999},
        Conversion{64, tuMile, kMain, 1000, 0.0L, 999},
        Conversion{64, tuMile, kMain, 1100, 1.0L, 1099},
        // Currents around 16384.
        Conversion{93, tuAmpere, kMain, 16384, 0.0L, 16384},
        Conversion{93, tuAmpere, kMain, 15884, -5.0L, 15884},
        Conversion{181, tuAmpere, 3, 16509, 1.25L, 16509},
        Conversion{91, tuHertz, kMain, 160, 10.0L, 160}, Conversion{50, tuhP, 0, 1004, 5.0L, 1004},
        Conversion{50, tuhP, kMain, 1013, 1013.0L, 1013},
        Conversion{119, tuhP, kMain, 21325, 1013.25L, 21325},
        Conversion{119, tuhP, 0, 1004, 5.0L, 1004},
        // No family: the raw word passes through in any unit.
        Conversion{150, tuNone, kMain, 1234, 1234.0L, 1234},
        Conversion{150, tuKmh, 7, 1234, 1234.0L, 1234},
        Conversion{23, tuRadianS, kMain, 90, 90.0L, 90}));

TEST(Units, UnitOutsideTheFamilyReadsZeroAndWritesRawZero) {
  for (auto [channel, unit] :
       {std::pair{21, tuPied}, {22, tuMile}, {38, tuCelsius}, {48, tuDegre}, {64, tuNone}}) {
    // Each pair joins a channel with a unit outside its family; the read gives 0 and the write
    // gives raw 0 rather than an error.
    EXPECT_EQ(RawToValue(channel, unit, kMain, 1999), 0.0L) << channel;
    EXPECT_EQ(ValueToRaw(channel, unit, kMain, 10.0L), 0) << channel;
  }
}

TEST(Units, RawResultRoundsHalvesToEvenAndKeepsItsLow16Bits) {
  struct Case {
    int channel;
    TZelbusUnit unit;
    long double value;
    std::uint16_t raw;
  };
  // Rounding is half to even: 2.5 goes to 2 and 3.5 to 4. The result keeps its low 16 bits, so -1
  // becomes 0xFFFF and 65537 becomes 1; on channel 93, -200 A is -20000 + 16384 = -3616, or
  // 0xF1E0. NaN and infinity both write 0.
  const Case cases[] = {
      {150, tuNone, 2.5L, 2},
      {150, tuNone, 3.5L, 4},
      {150, tuNone, -0.5L, 0},
      {150, tuNone, -1.0L, 0xFFFF},
      {150, tuNone, 65537.0L, 1},
      {93, tuAmpere, -200.0L, 0xF1E0},  // R(-20000) + 16384
      {119, tuhP, 700.0L, 0xD8F0},      // R(70000 - 80000)
      // The cross-track error tests its base value against 1000 coming back.
      {64, tuMile, 999.99L, 0x8A86},  // R(99999) + 999
      {64, tuMile, 1000.0L, 0x8A88},  // R(100000) + 1000
      {150, tuNone, std::numeric_limits<long double>::quiet_NaN(), 0},
      {150, tuNone, std::numeric_limits<long double>::infinity(), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValueToRaw(c.channel, c.unit, -1, c.value), c.raw)
        << c.channel << " " << static_cast<double>(c.value);
}

TEST(Units, ChannelDefaults) {
  struct Case {
    int channel;
    TAllowedUnits allowed;
    // In every row this is one of the allowed units.
    TZelbusUnit current;
  };
  const Case cases[] = {
      {21, {tuNoeud, tuKmh, tuMs}, tuKmh},
      {186, {tuNoeud, tuKmh, tuMs}, tuKmh},
      {22, {tuPied, tuMetre}, tuPied},
      {64, {tuPied, tuMetre, tuMile}, tuMile},
      {39, {tuDegre, tuRadian}, tuDegre},
      {229, {tuDegre, tuRadian}, tuDegre},
      {82, {tuFarenheit, tuCelsius}, tuFarenheit},
      {23, {tuDegreS, tuRadianS}, tuDegreS},
      {119, {tuhP}, tuhP},
      {183, {tuPerCent}, tuPerCent},
      {187, {tuWord}, tuWord},
      {26, {tuNone}, tuNone},
      {150, {tuNone}, tuNone},
      {300, {tuNone}, tuNone},
  };
  for (const auto& c : cases) {
    // Channel 186 shares channel 21's speed units; 300 lies outside the catalogue and gets tuNone
    // alone, like channels without a family.
    const ChannelUnits units = ChannelDefaults(c.channel);
    EXPECT_EQ(units.AllowedUnits, c.allowed) << c.channel;
    EXPECT_EQ(units.CurrentUnit, c.current) << c.channel;
  }
}

TEST(Units, ChannelNames) {
  EXPECT_EQ(ChannelName(21), "SPEEDO RAPIDE");
  EXPECT_EQ(ChannelName(119), "BAROMETRE DE PRECISION");
  // Channels inside 21..238 without an entry read as CANAL followed by their number.
  EXPECT_EQ(ChannelName(120), "CANAL 120");
  EXPECT_EQ(ChannelName(176), "TENSION BATTTERIE 3");
  EXPECT_EQ(ChannelName(224), "CANAL 224");
  EXPECT_EQ(ChannelName(238), "DIRECTION DE VENT REEL ORIGINAL");
  // Outside 21..238 the name is empty.
  EXPECT_EQ(ChannelName(20), "");
  EXPECT_EQ(ChannelName(239), "");
  // Every channel from 21 to 238 has a name, placeholder or not.
  for (int channel = 21; channel <= 238; ++channel) EXPECT_FALSE(ChannelName(channel).empty());
}

TEST(Units, UnitTexts) {
  EXPECT_EQ(UnitText(tuNone), "");
  EXPECT_EQ(UnitText(tuMetre), "Mètres");
  EXPECT_EQ(UnitText(tuNoeud), "Noeuds");
  EXPECT_EQ(UnitText(tuFarenheit), "°F");
  EXPECT_EQ(UnitText(tuDegreS), "deg/s");
  EXPECT_EQ(UnitText(tuhP), "hP");
  EXPECT_EQ(UnitText(tuPerCent), "%");
  EXPECT_EQ(UnitText(tuMinSec), "");
}

}  // namespace
}  // namespace zelbus
