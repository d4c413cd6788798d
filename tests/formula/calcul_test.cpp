/*
 * Exercises the TCalcul expression evaluator against a virtual clock fixed at 2009/03/15
 * 14:07:33.250, as well as the date text and mask helpers it relies on. Each case builds a fresh
 * TCalcul, loads its variable text, sets Formula and calls Calculate on a result string preset to
 * "unchanged". That preset shows that a failing formula leaves the caller's result untouched.
 * After the run, the error flag, error text, result kind and the user variables are compared with
 * the case.
 */
#include "formula/calcul.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "formula/date_text.h"
#include "formula/mask_match.h"
#include "platform/virtual_clock.h"
#include "support/local_time.h"

namespace zelbus {
namespace {

// The variables but the clock's three, one line each separated by blanks.
std::string userVariables(const TCalcul& calcul) {
  std::string text;
  for (const std::string& line : calcul.VariableLines()) {
    // Calculate adds these three clock lines itself, so they are dropped and only the case's own
    // variables remain to compare.
    if (line.starts_with("date=") || line.starts_with("now=") || line.starts_with("time="))
      continue;
    text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

// One formula run: kind is a TCalcul result kind, or 0 when result holds the expected error text;
// a null variablesOut skips the variable check.
struct Case {
  const char* formula;
  const char* variablesIn;  // CR LF separated
  const char* result;       // or the error text
  int kind;                 // 0 for an error
  const char* variablesOut = nullptr;
};

class CalculTest : public testing::Test {
 protected:
  void run(const Case& c) {
    TCalcul calcul(clock);
    calcul.SetVariables(c.variablesIn);
    calcul.Formula = c.formula;
    // Preset so that a failure can be shown to leave the output as it was.
    std::string result = "unchanged";
    calcul.Calculate(result);
    if (c.kind == 0) {
      EXPECT_TRUE(calcul.Error) << c.formula;
      EXPECT_EQ(calcul.ErrorText, c.result) << c.formula;
      EXPECT_EQ(result, "unchanged") << c.formula;
    } else {
      EXPECT_FALSE(calcul.Error) << c.formula << ": " << calcul.ErrorText;
      EXPECT_EQ(result, c.result) << c.formula;
      EXPECT_EQ(calcul.ResultKind, c.kind) << c.formula;
    }
    if (c.variablesOut) {
      EXPECT_EQ(userVariables(calcul), c.variablesOut) << c.formula;
    }
  }

  // Fixed start time; sleepMs moves it forward, which the clock variables then follow.
  VirtualClock clock{test::localTime(2009, 3, 15, 14, 7, 33, 250)};
};

constexpr int N = TCalcul::kNumber;
constexpr int T = TCalcul::kText;

TEST_F(CalculTest, Language) {
  // Some results show the rules of the language. 2^3^2 gives 64, so powers group from the left. -7
  // mod 2 keeps the sign of the dividend. 1 shl 33 gives 2 and -1 shr 28 gives 15, so shifts work
  // on 32 bits. 2=2.0 is 0 while 12.0 in [12] is 1. iff takes 1.0000001 as true but 2 as false.
  // Division by zero gives 0. A literal such as 12.0 comes back as written until arithmetic
  // reformats it.
  const Case cases[] = {
      {"1+2", "", "3", N},
      {"1/3", "", "0.333333333333", N},
      {"10/4", "", "2.5", N},
      {"5/0", "", "0", N},
      {"12.0", "", "12.0", N},
      {"12.0+0", "", "12", N},
      {"\"abc\"", "", "\"abc\"", T},
      {"\"ab\"|\"cd\"", "", "\"abcd\"", T},
      {"\"say \"\"hi\"\"\"", "", "\"say \"hi\"\"", T},
      {"length(\"abc\")", "", "3", N},
      {"1+2=3", "", "1", N},
      {"2=2.0", "", "0", N},
      {"2*(-3)", "", "-6", N},
      {"-2*3", "", "-6", N},
      {"-(2)*3", "", "-6", N},
      {"2^3^2", "", "64", N},
      {"2^(3)", "", "8", N},
      {"7 div 2", "", "3", N},
      {"-7 mod 2", "", "-1", N},
      {"7 div 0", "", "0", N},
      {"\"abc\"<\"abd\"", "", "1", N},
      {"10<9", "", "0", N},
      {"1 and 0 or 1", "", "1", N},
      {"12 & 10", "", "8", N},
      {"1 shl 33", "", "2", N},
      {"-1 shr 28", "", "15", N},
      {"12 in [22,12,3]", "", "1", N},
      {"12.0 in [12]", "", "1", N},
      {"4 in [22,12,3]", "", "0", N},
      {"\"b\" in [\"a\", \"b\"]", "", "1", N},
      {"copy(\"abcdef\",2,3)", "", "\"bcd\"", T},
      {"copy(\"abc\",5)", "", "\"\"", T},
      {"copyto(\"abcdef\",2,4)", "", "\"bcd\"", T},
      {"delete(\"abcdef\",2,3)", "", "\"aef\"", T},
      {"insert(\"abc\",\"X\",2)", "", "\"aXbc\"", T},
      {"pos(\"c\",\"abc\")", "", "3", N},
      {"replace(\"aXbx\",\"x\",\"-\")", "", "\"a-b-\"", T},
      {"replace(\"aXbx\",\"x\",\"-\",0,0)", "", "\"aXb-\"", T},
      {"iff(2,\"a\",\"b\")", "", "\"b\"", T},
      {"iff(1.0000001,\"a\",\"b\")", "", "\"a\"", T},
      {"numbase(255,16)", "", "\"FF\"", T},
      {"numbase(-255,16)", "", "\"-FF\"", T},
      {"basenum(\"ff\",16)", "", "255", N},
      {"basenum(\"0\",16)", "", "", N},
      {"maxval(3,9,4)+minval(3,9,4)+sumval(1,2)+avgval(2,4)", "", "18", N},
      {"trim(\"  a b \")|upper(\"\xE9\")|lower(\"\xC0\x42\")", "", "\"a b\xC9\xE0\x62\"", T},
      {"char(65)|ascii(\"a\")", "", "\"A97\"", T},
      {"sign(-2)+sign(0)+heaviside(0)+frac(2.25)+trunc(-2.5)", "", "-1.75", N},
      {"numeric(\" 1 234,5 \")", "", "1234.5", N},
      {"\"ab\" like \"A_\"", "", "\"1\"", T},
      {"\"abc\" wildcard \"[a-c]*\"", "", "\"1\"", T},
      {"x:=2*3; x+1", "", "7", N, "x=6"},
      {"s:=\"kn\"", "", "\"kn\"", T, "s=\"kn\""},
      {"a:=1; b:=a+1", "a=0", "2", N, "a=1 b=2"},
      {"X+1", "x=4", "5", N},
      {"t", "t=\"12.5 kn\"", "\"12.5 kn\"", T},
      {"e", "e=", "\"\"", T},
      {"eval(\"[x*2]\")", "x=4", "8", N, "x=4"},
      {"eval(\"y:=1\")", "", "1", N, ""},
      // The right side of a concatenation is evaluated first.
      {"existvar(\"x\")|freevar(\"x\")|existvar(\"x\")", "x=1", "\"011\"", T, ""},
      {"year(date)*10000+month(date)*100+day(date)", "", "20090315", N},
      {"hour(now)|minute(time)|sec(time)|weekday(date)", "", "\"147337\"", T},
      {"lastday(strtostamp(\"2008/02/10\"))", "", "29", N},
      {"stamptostr(strtostamp(\"2009/13/32 25:61:00\"))", "", "\"2010/02/02 02:01:00.000\"", T},
      {"1 : 2", "", "1", N},
  };
  for (const Case& c : cases) run(c);
}

TEST_F(CalculTest, Errors) {
  // Some failures only show in context. 2^(3) works while 2^(1+1) fails. A failed assignment
  // leaves its pending "@@name=[formula]" line among the variables. An empty formula reports a
  // missing operand.
  const Case cases[] = {
      {"2*-3", "", "? operand ", 0},
      {"y", "", "Unknown variable:y", 0},
      {"(1+2", "", "Invalid formula (..)", 0},
      {"1+2)", "", "Invalid formula (..)", 0},
      {"\"abc", "", "String value end error", 0},
      {"1.+2", "", "Wrong number in 1.+2", 0},
      {"2e+", "", "Wrong number in 2e+", 0},
      {"x in [1,2", "x=1", "Invalid set parameter [..]", 0},
      {"foo(1)", "", "Invalid function foo...)", 0},
      {"2^(1+1)", "", "invalid formule", 0},
      {"2^-1", "", "Invalid values", 0},
      {"1 2", "", "Invalid expression", 0},
      {"1 \"x\" 2", "", "Invalid expression", 0},
      {"copy(\"abc\")", "", "Not enough params", 0},
      {"iff(1,2)", "", "Not enough params", 0},
      {"1 in 2", "", "Invalid parameter for operation in [..]", 0},
      {"5 mod 0", "", "invalid formule", 0},
      {"\"a\"+1", "", "Error, convert to numeric value:a", 0},
      {"sqrt(-1)", "", "invalid formule", 0},
      {"ln(0)", "", "invalid formule", 0},
      {"x:=y+1", "", "Unknown variable:y", 0, "@@x=[y+1]"},
      {"", "", "? operand ", 0},
  };
  for (const Case& c : cases) run(c);
}

// `count` operands joined by `op`, as "1+1+1".
std::string chain(const char* operand, const char* op, int count) {
  std::string formula = operand;
  for (int i = 1; i < count; ++i) formula.append(op).append(operand);
  return formula;
}

std::string nested(const char* open, const char* inner, const char* close, int depth) {
  std::string formula;
  for (int i = 0; i < depth; ++i) formula += open;
  formula += inner;
  for (int i = 0; i < depth; ++i) formula += close;
  return formula;
}

// Formulas far beyond what anyone writes: an error text or a result, never a crash.
TEST_F(CalculTest, ExtremeFormulas) {
  // Error texts for the formula depth and text length limits; the limits are 1000 and 65536.
  const std::string tooDeep = "Overflow formula depth limit (set max. 1000)";
  const std::string tooLong = "Overflow text length limit (set max. 65536)";
  // 40000 characters, so one copy of s fits the text limit and two do not.
  const std::string longText = "\"" + std::string(40000, 'x') + "\"";
  const std::string s = "s=" + longText;
  // Cases that 60000 chained operators must fail on depth, whichever operator they use.
  // Parentheses stop at a lower depth: 199 pairs work and 200 fail. For the nested eval, x holds
  // 300 ones joined by plus, and the outer formula adds 299 more, giving 599. At 600 and 600 the
  // depth limit is passed.
  const struct {
    std::string formula;
    std::string variablesIn;
    std::string result;  // or the error text
    int kind;
  } cases[] = {
      {chain("1", "+", 60000), "", tooDeep, 0},
      {chain("1", "+", 999), "", "999", N},
      {chain("2", "-", 60000), "", tooDeep, 0},
      {chain("1", "*", 60000), "", tooDeep, 0},
      {chain("1", "/", 60000), "", tooDeep, 0},
      {chain("1", "^", 60000), "", tooDeep, 0},
      {chain("1", " div ", 60000), "", tooDeep, 0},
      {chain("1", " and ", 60000), "", tooDeep, 0},
      {chain("0", " or ", 60000), "", tooDeep, 0},
      {chain("1", "<", 60000), "", tooDeep, 0},
      {chain("1", "=", 60000), "", tooDeep, 0},
      {chain("1", "&", 60000), "", tooDeep, 0},
      {chain("\"a\"", "|", 60000), "", tooDeep, 0},
      {chain("1", ";", 60000), "", tooDeep, 0},
      {"maxval(" + chain("1", ",", 60000) + ")", "", tooDeep, 0},
      {chain("x:=x+1", ";", 60000), "x=0", tooDeep, 0},
      {nested("(", "1", ")", 199), "", "1", N},
      {nested("(", "1", ")", 200), "", "invalid formule", 0},
      {nested("(", "1", ")", 100000), "", "invalid formule", 0},
      {nested("abs(", "1", ")", 100000), "", "invalid formule", 0},
      // A nested calculator counts its depth from the formula that made it.
      {"eval(x)" + chain("", "+1", 600), "x=[" + chain("1", "+", 600) + "]", tooDeep, 0},
      {"eval(x)" + chain("", "+1", 300), "x=[" + chain("1", "+", 300) + "]", "599", N},
      {"2^1023", "",
       "898846567431157953864652595394512366808988489471153286367150405788663379027504815663542386"
       "612037680105600569399356966788293948844072083112464237153197370621888839467124327426381511"
       "098006230470597265414760425028844190753411712314407369565552704136185816752553422931491199"
       "73622969239858152417678164812112068608",
       N},
      {"1e4000*1e4000", "", "invalid formule", 0},
      {"x+0", "x=nan", "Error, convert to numeric value:nan", 0},
      {"x+0", "x=inf", "Error, convert to numeric value:inf", 0},
      {"exp(1e6)", "", "invalid formule", 0},
      {"1e5000", "", "1e5000", N},
      {"1e5000+0", "", "Error, convert to numeric value:1e5000", 0},
      {"length(s|s)", s, tooLong, 0},
      {"length(s|copy(s,1,25536))", s, "65536", N},
      {"length(insert(s,s,2))", s, tooLong, 0},
      {"length(replace(s,\"x\",s))", s, tooLong, 0},
      {"length(replace(s,\"x\",\"yy\"))", s, tooLong, 0},
      {"length(s)", s, "40000", N},
  };
  // Same steps as CalculTest::run, with std::string cases so that the generated formulas can be
  // used.
  for (const auto& c : cases) {
    TCalcul calcul(clock);
    calcul.SetVariables(c.variablesIn);
    calcul.Formula = c.formula;
    std::string result = "unchanged";
    calcul.Calculate(result);
    // The formulas run to tens of thousands of characters, so failure messages show only their
    // first 40.
    const std::string shown = c.formula.substr(0, 40);
    if (c.kind == 0) {
      EXPECT_EQ(calcul.ErrorText, c.result) << shown;
      EXPECT_EQ(result, "unchanged") << shown;
    } else {
      EXPECT_EQ(calcul.ErrorText, "") << shown;
      EXPECT_EQ(result, c.result) << shown;
    }
  }
}

// 1e200 prints as a 1 followed by 200 zeros, 201 characters. The largest long double prints as
// 4933 characters. Both read back to exactly the same value.
TEST_F(CalculTest, LargeNumbersKeepAllTheirDigits) {
  TCalcul calcul(clock);
  calcul.Formula = "1e200+0";
  std::string result;
  calcul.Calculate(result);
  ASSERT_FALSE(calcul.Error) << calcul.ErrorText;
  EXPECT_EQ(result.size(), 201u);
  EXPECT_EQ(calcul.ToNumber(result), 1e200L);
  const std::string largest = TCalcul::NumberToText(std::numeric_limits<long double>::max());
  EXPECT_EQ(largest.size(), 4933u);
  EXPECT_EQ(calcul.ToNumber(largest), std::numeric_limits<long double>::max());
}

TEST_F(CalculTest, ClockVariablesAreSetThenUpdated) {
  TCalcul calcul(clock);
  std::string result;
  // Even with no formula set, Calculate writes the three clock variables in the shown order.
  calcul.Calculate(result);
  EXPECT_EQ(calcul.GetVariables(),
            "date=\"2009/03/15\"\r\nnow=\"2009/03/15 14:07:33.250\"\r\ntime=\"14:07:33.250\"\r\n");
  clock.sleepMs(1000);
  calcul.Formula = "time";
  // After a second of virtual time, time shows 14:07:34.250, and the variable count stays at
  // three, so the lines are replaced rather than added.
  calcul.Calculate(result);
  EXPECT_EQ(result, "\"14:07:34.250\"");
  EXPECT_EQ(calcul.VariableLines().size(), 3u);
}

TEST_F(CalculTest, RepeatedFormulaBehavesAsOnItsFirstRun) {
  TCalcul calcul(clock);
  calcul.SetVariables("n=0");
  std::string result;
  for (int i = 1; i <= 3; ++i) {
    // Each run sees the n left by the one before: 10, 20, 30.
    calcul.Formula = "n:=n+1; n*10";
    calcul.Calculate(result);
    EXPECT_EQ(result, std::to_string(i * 10));
  }
  EXPECT_EQ(userVariables(calcul), "n=3");
  // A failure before the assignment runs leaves its pending line, each time.
  for (int i = 0; i < 2; ++i) {
    calcul.Formula = "missing; m:=1";
    calcul.Calculate(result);
    EXPECT_EQ(calcul.ErrorText, "Unknown variable:missing");
  }
  // Two failed runs give two identical pending lines after n.
  EXPECT_EQ(userVariables(calcul), "n=3 @@m=[1] @@m=[1]");
}

TEST_F(CalculTest, NumbersAndIntegers) {
  TCalcul calcul(clock);
  // Blanks around the number are ignored, and a comma reads as the decimal point.
  EXPECT_EQ(calcul.ToNumber(" 1,5 "), 1.5L);
  EXPECT_EQ(calcul.ToNumber("-2.5e2"), -250.0L);
  EXPECT_FALSE(calcul.Error);
  EXPECT_EQ(calcul.ToNumber(" 12a"), 0);
  // The error text quotes the input as given, leading blank included.
  EXPECT_EQ(calcul.ErrorText, "Error, convert to numeric value: 12a");
  EXPECT_EQ(calcul.ToInteger("7"), 0) << "0 once an error is set";
  // Cleared by hand: while Error stays set, ToInteger returns 0 whatever its input.
  calcul.Error = false;
  // A value just below an integer goes up to it (2.9999999 gives 3, -2.99999999 gives -3), while
  // 2.5 and -2.5 go toward zero.
  const std::pair<const char*, std::int64_t> integers[] = {
      {"2.9999999", 3}, {"2.5", 2}, {"-2.5", -2}, {"-2.99999999", -3}};
  for (const auto& [text, value] : integers) EXPECT_EQ(calcul.ToInteger(text), value) << text;
  EXPECT_EQ(calcul.ToNumber(""), 0);
  EXPECT_TRUE(calcul.Error);
  // At most 12 decimals are shown, so -0.0000000000001 prints as 0, and 1e15 prints as plain
  // digits.
  const std::pair<long double, const char*> texts[] = {{12.5L, "12.5"},
                                                       {12, "12"},
                                                       {1.0L / 3, "0.333333333333"},
                                                       {-0.0000000000001L, "0"},
                                                       {1e15L, "1000000000000000"},
                                                       {0.1L, "0.1"}};
  for (const auto& [x, text] : texts) EXPECT_EQ(TCalcul::NumberToText(x), text);
}

TEST(DateText, ReadingAsTheLanguageSays) {
  using formula::ReadStamp;
  using formula::StampToText;
  // Months and days past their range roll into the next unit (2009/13/1 gives 2010/01/01,
  // 2009/02/30 gives 2009/03/02). Year 0 is raised to 0001/01/01. Text with only a time, or
  // nothing readable, falls on 1899/12/30.
  const std::pair<const char*, const char*> cases[] = {
      {"2009/03/15", "2009/03/15 00:00:00.000"},
      {"\"2009 / 3 / 15 12:30:05.5\"", "2009/03/15 12:30:05.500"},
      {"2009/15", "2009/01/15 00:00:00.000"},
      {"2009/13/1", "2010/01/01 00:00:00.000"},
      {"2009/0/1", "2008/12/01 00:00:00.000"},
      {"2009/02/30", "2009/03/02 00:00:00.000"},
      {"0/5/5", "0001/01/01 00:00:00.000"},
      {"2009", "2009/01/01 00:00:00.000"},
      {"12:90", "1899/12/30 13:30:00.000"},
      {"25:00:00", "1899/12/31 01:00:00.000"},
      {"abc", "1899/12/30 00:00:00.000"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(StampToText(ReadStamp(text)), expected) << text;
  // 2026/12/13 is a Sunday, which StampWeekday numbers 7.
  EXPECT_EQ(formula::StampWeekday(ReadStamp("2026/12/13")), 7);
}

TEST(MaskMatch, StarsSetsAndCase) {
  // "?" takes one character and "*" any run, even an empty one. [a-b] is a range and [!a] excludes
  // a character. Case is ignored, as "A?C" matching "abc" shows.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"abc", "a*", true},      {"abc", "A?C", true},
      {"abc", "a?", false},     {"abc", "*b*", true},
      {"abc", "[a-b]bc", true}, {"abc", "[!a]bc", false},
      {"", "*", true},          {"aaaaaaaaab", "*a*a*a*b", true},
      {"abc", "*d", false},
  };
  for (const auto& [text, mask, expected] : cases)
    EXPECT_EQ(formula::MaskMatches(text, mask), expected) << text << " / " << mask;
}

}  // namespace
}  // namespace zelbus
