/*
 * Checks the conversions between raw bus values and display values that TDBSpy and TDBChannel run
 * as interpreter scripts. The conversion namespace builds the variable text these scripts see: the
 * raw value as x, the display units from ConversionContext, and r and s for the real and displayed
 * results. After a run, the spy records its result in LastConversion while the channel sets its
 * own fields. Failures give fallback values that depend on the value's length, and a non-numeric r
 * either throws ConversionError or is replaced, depending on the class.
 */
#include "formula/conversion.h"

#include <gtest/gtest.h>

#include "database/db_channel.h"
#include "database/db_spy.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

class ConversionTest : public testing::Test {
 protected:
  VirtualClock clock;
  // 1036 comes back to the scripts as l, and the four units as uvb, up, uvv and ut in this order.
  ConversionContext context{clock, DisplayUnits{1, 0, 1, 0}, 1036};

  // The text of the ConversionError the action throws, or empty when nothing is thrown.
  static std::string errorOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const ConversionError& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(ConversionTest, VariablesInTheirOrder) {
  // 0xFFFF as int16 shows as x=-1, while r takes the 65535 passed in, and s starts as "----".
  EXPECT_EQ(conversion::RawToDispVariables(static_cast<std::int16_t>(0xFFFF), context, 65535),
            "x=-1\r\nl=1036\r\nuvb=1\r\nup=0\r\nuvv=1\r\nut=0\r\nr=65535\r\ns=\"----\"\r\n");
  EXPECT_EQ(conversion::DispToRawVariables(12.5L, context, 4294967295u),
            "r=12.5\r\nl=1036\r\nuvb=1\r\nup=0\r\nuvv=1\r\nut=0\r\nx=4294967295\r\n");
  // Fifteen significant digits.
  EXPECT_EQ(conversion::RealText(1.0L / 3), "0.333333333333333");
}

TEST_F(ConversionTest, SpyRawToDisplay) {
  TDBSpy spy;
  spy.RawToDisp = "r:=x/10; s:=string(r)|\" \"|iff(uvb=1,\"kn\",\"km/h\"); END.";
  EXPECT_TRUE(spy.RawToReal(125, context));
  EXPECT_EQ(spy.LastConversion().DisplayText, "12.5 kn");
  EXPECT_EQ(spy.LastConversion().RealValue, 12.5L);
  EXPECT_EQ(spy.LastConversion().RawText, "007Dh");

  // With Length 2, raw values are 32 bits: eight hex digits in RawText, and 4294967295 as the
  // failure value of r.
  spy.Length = 2;
  spy.RawToDisp = "s:=string(x); END.";
  EXPECT_TRUE(spy.RawToReal(0xFFFFFFFF, context));
  EXPECT_EQ(spy.LastConversion().DisplayText, "-1") << "the raw value as a signed 32-bit number";
  EXPECT_EQ(spy.LastConversion().RealValue, 4294967295.0L) << "r as loaded";
  EXPECT_EQ(spy.LastConversion().RawText, "FFFFFFFFh");

  spy.RawToDisp = "s:=y; END.";
  EXPECT_FALSE(spy.RawToReal(1, context));
  EXPECT_EQ(spy.LastConversion().DisplayText, "----");
  EXPECT_EQ(spy.LastConversion().RealValue, 4294967295.0L);
  EXPECT_EQ(spy.LastConversion().ErrorText, "Unknown variable:y\r\n formula:s:=y;");
  EXPECT_EQ(spy.LastConversion().ErrorPos, 1);
  // With Length 1, the failure value of r is 65535.
  spy.Length = 1;
  EXPECT_FALSE(spy.RawToReal(1, context));
  EXPECT_EQ(spy.LastConversion().RealValue, 65535.0L);

  spy.RawToDisp = "r:=\"abc\"; END.";
  EXPECT_EQ(errorOf([&] { spy.RawToReal(1, context); }),
            "'\"abc\"' n'est pas une valeur en virgule flottante correcte");
  spy.RawToDisp = "s:=\"kept\"; END.";
  spy.RawToReal(1, context);
  // A script that removes s keeps the display text of the previous run.
  spy.RawToDisp = "freevar(\"s\"); END.";
  spy.RawToReal(1, context);
  EXPECT_EQ(spy.LastConversion().DisplayText, "kept") << "no s line leaves the text as it was";
}

TEST_F(ConversionTest, SpyDisplayToRaw) {
  TDBSpy spy;
  spy.DispToRaw = "x:=r*10; END.";
  EXPECT_EQ(spy.RealToRaw(12.5L, context), 125u);
  spy.DispToRaw = "x:=r; END.";
  // With r 2.5 the raw value is 2, and with 3.5 it is 4, so halves go to the even neighbour. A
  // negative value wraps to 0xFFFFFFFF.
  EXPECT_EQ(spy.RealToRaw(2.5L, context), 2u) << "ties to even";
  EXPECT_EQ(spy.RealToRaw(3.5L, context), 4u);
  EXPECT_EQ(spy.RealToRaw(-1, context), 0xFFFFFFFFu);
  spy.DispToRaw = "x:=y; END.";
  EXPECT_EQ(spy.RealToRaw(1, context), 65535u);
  spy.Length = 2;
  EXPECT_EQ(spy.RealToRaw(1, context), 4294967295u);
  spy.DispToRaw = "x:=\"n/a\"; END.";
  EXPECT_EQ(errorOf([&] { spy.RealToRaw(1, context); }),
            "'\"n/a\"' n'est pas une valeur en virgule flottante correcte");
}

TEST_F(ConversionTest, Channel) {
  TDBChannel channel;
  channel.RawToDisp = "r:=x/10; s:=string(r)|\" kn\"; END.";
  // 0xFFF6 read as signed 16 bits is -10, so r is -1.
  EXPECT_TRUE(channel.RawToReal(0xFFF6, context));
  EXPECT_EQ(channel.DisplayText, "-1 kn") << "the raw value as a signed 16-bit number";
  EXPECT_EQ(channel.RealValue, -1.0L);
  // Unlike the spy, a text r throws nothing here: RealValue becomes 65535.
  channel.RawToDisp = "r:=\"x\"; END.";
  EXPECT_TRUE(channel.RawToReal(1, context));
  EXPECT_EQ(channel.RealValue, 65535.0L);
  channel.RawToDisp = "IF THEN END.";
  EXPECT_FALSE(channel.RawToReal(1, context));
  EXPECT_EQ(channel.DisplayText, "----");
  EXPECT_FALSE(channel.ConversionErrorText().empty());

  channel.DispToRaw = "x:=r*10; END.";
  EXPECT_EQ(channel.RealToRaw(4.2L, context), 42);
  // 5/2 gives 2.5, and the channel throws because it wants an integer raw value; it does not
  // round.
  channel.DispToRaw = "x:=r/2; END.";
  EXPECT_EQ(errorOf([&] { channel.RealToRaw(5, context); }),
            "'2.5' n'est pas une valeur entière correcte");
  channel.DispToRaw = "x:=y; END.";
  EXPECT_EQ(channel.RealToRaw(5, context), -1);
}

}  // namespace
}  // namespace zelbus
