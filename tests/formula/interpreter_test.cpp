/*
 * Runs TInterpreter scripts over a TCalcul that holds the variables, covering IF, WHILE, BREAK,
 * CONTINUE, EXEC, PROCEDURE, EXIT, BEEP and END. The fixture attaches the calculator once, and
 * each execute loads fresh variable text, sets Script and calls Execute. Checks compare Error,
 * ErrorText, ErrorPos and the variables left, without the clock lines. ErrorPos is a one-based
 * offset into the script, at the start of the calculation that failed. FailurePos, mapped to a
 * line and column by PlaceOf, marks the token itself.
 */
#include "formula/interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "formula/calcul.h"
#include "platform/virtual_clock.h"

namespace zelbus {
namespace {

// Blank-separated lines name=value as the calculator's variable text, lines ending in CR LF.
std::string variableText(std::string_view lines) {
  std::string text;
  // Every blank becomes a line break, so the values in a case's variable text contain no blanks.
  for (char c : lines) text += c == ' ' ? std::string("\r\n") : std::string(1, c);
  return lines.empty() ? text : text + "\r\n";
}

struct Case {
  const char* script;
  const char* variablesIn;   // blank separated
  const char* variablesOut;  // blank separated, without the clock's three
  const char* errorText = "";
  int errorPos = 0;
};

class InterpreterTest : public testing::Test {
 protected:
  InterpreterTest() { interpreter.Calcul = &calcul; }

  void execute(std::string_view script, std::string_view variables = "") {
    calcul.SetVariables(variableText(variables));
    interpreter.Script = script;
    interpreter.Execute();
  }

  // The variables a run left, blank separated, without "date", "now" and "time".
  std::string variablesOut() const {
    std::string out;
    const std::string text = calcul.GetVariables();
    for (std::size_t at = 0; at < text.size();) {
      // Relies on each line ending in CR LF, as GetVariables gives them.
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      at = end + 2;
      if (line.starts_with("date=") || line.starts_with("now=") || line.starts_with("time="))
        continue;
      out += (out.empty() ? "" : " ") + line;
    }
    return out;
  }

  void check(const Case& c) {
    execute(c.script, c.variablesIn);
    // A case without error text expects no error flag.
    EXPECT_EQ(interpreter.Error, *c.errorText != '\0') << c.script;
    EXPECT_EQ(interpreter.ErrorText, c.errorText) << c.script;
    EXPECT_EQ(interpreter.ErrorPos, c.errorPos) << c.script;
    EXPECT_EQ(variablesOut(), c.variablesOut) << c.script;
  }

  VirtualClock clock;
  TCalcul calcul{clock};
  TInterpreter interpreter;
};

TEST_F(InterpreterTest, Language) {
  // Error positions count from 1: in "a:=1; } {" the stray brace is the seventh character. In the
  // pending-line cases, the batch of statements before the failure was handed to the calculator as
  // one formula, which the error text repeats.
  const Case cases[] = {
      {"", "a=0", "a=0"},
      {"a:=1; b:=a+1; END.", "a=0", "a=1 b=2"},
      // Statements still pending at the end of the script do not run.
      {"a:=1; b:=a+1;", "a=0", "a=0"},
      {"IF a>1 THEN { s:=1; } ELSE { s:=2; } END.", "a=0", "a=0 s=2"},
      {"IF a>1 THEN { s:=1; } ELSE { s:=2; } END.", "a=5", "a=5 s=1"},
      {"if a>1 then {s:=1} else {s:=2} end.", "a=5", "a=5 s=1"},
      {"IF a>1 THEN\r\n{\r\n  s:=1;\r\n}\r\nELSE\r\n{\r\n  s:=2;\r\n}\r\nEND.", "a=0", "a=0 s=2"},
      {"IF (a>1)THEN{s:=1;}END.", "a=5", "a=5 s=1"},
      {"i:=0; WHILE i<3 DO { i:=i+1; } END.", "", "i=3"},
      {"i:=5; WHILE i<3 DO { i:=i+1; } j:=i; END.", "", "i=5 j=5"},
      {"i:=0; WHILE 1 DO { i:=i+1; IF i>=5 THEN { BREAK } } END.", "", "i=5"},
      {"r:=x/10; s:=string(r)|\" kn\"; END.", "x=125", "x=125 r=12.5 s=\"12.5 kn\""},
      {"EXEC P END. PROCEDURE P { x:=7; }", "", "x=7"},
      {"EXEC p; EXEC P END. PROCEDURE P { x:=x+1; }", "x=0", "x=2"},
      // A bare block is no block of the language: braces only group.
      {"{ a:=1; } b:=2; END.", "", "a=1 b=2"},
      {"IF 1 THEN { { a:=1; } b:=2; } END.", "", "a=1 b=2"},
      // A keyword inside a quoted text is text.
      {"s:=\"IF x THEN { END. }\"; END.", "", "s=\"IF x THEN { END. }\""},
      {"s:=\"a/*b\"; END.", "", "s=\"a/*b\""},
      {"s:=\"it's\"; IF 1 THEN { t:=\"'\"; } END.", "", "s=\"it's\" t=\"'\""},
      {"IF pos(\"b\",s)=2 THEN { a:=1; } END.", "s=\"abc\"", "s=\"abc\" a=1"},
      // Keywords are known at the end of a longer name, and only there.
      {"xif 1 THEN { a:=2; } END.", "x=0", "x=0 a=2"},
      {"beeper:=1; endx:=2; e:=3; END.; e:=4; END.", "", "beeper=1 endx=2 e=3"},
      // A comment ends the pending statements, which run; comments may stand in conditions.
      {"a:=1; /* b:=2; */ c:=3; END.", "", "a=1 c=3"},
      {"IF a>1 /* big; } */ THEN { s:=1; } END.", "a=5", "a=5 s=1"},
      {"i:=0; WHILE i<2 /* DO */ DO { i:=i+1; } END.", "", "i=2"},
      // EXIT without a procedure ends the script; BREAK and CONTINUE without a loop do nothing.
      {"a:=1; EXIT a:=2; END.", "", "a=1"},
      {"BREAK; CONTINUE a:=1; END.", "", "a=1"},

      {"a:=1; } {", "", "", "Invalid syntax: count of angle brackets, from 7", 7},
      {"{ a:=1;", "", "", "Invalid syntax: count of angle brackets, from 7", 7},
      {"s:=\"}\"; /* } */ END.", "", "s=\"}\""},
      {"PROCEDURE 1x { }", "", "", "Invalid first character in procedure name (1) from 11", 11},
      {"PROCEDURE P x:=1;", "", "", "Invalid procedure definitions from 17", 17},
      {"PROCEDURE ", "", "", "Invalid procedure definitions from 10", 10},
      // The procedure scan goes on after a bad definition; the last message stays.
      {"PROCEDURE #a { } PROCEDURE $b { }", "", "",
       "Invalid first character in procedure name ($) from 28", 28},
      {"EXEC Q END.", "", "", "Invalid EXEC procedure name from 6", 6},
      {"EXEC P(1) END. PROCEDURE P { }", "", "", "Invalid EXEC procedure name from 6", 6},
      {"EXEC END.", "", "", "Invalid EXEC procedure name from 6", 6},
      {"a:=1; ELSE { }", "", "a=1", "Incorrect syntax:  lack \"}\" before ELSE from 7", 7},
      {"IF 1 THEN { } ELSE a:=1; END.", "", "", "Incorrect syntax: lack \"{\" after ELSE from 15",
       15},
      {"i:=0; WHILE i<1 DO { i:=1; } ELSE { i:=2; } END.", "", "i=1",
       "Incorrect syntax ?ELSE from 30", 30},
      {"{ } ELSE { a:=1; } END.", "", "", "Incorrect syntax ?ELSE from 5", 5},
      {"IF THEN { } END.", "", "", "Incorrect syntax IF ... THEN from 1", 1},
      {"IF a>1 { } END.", "a=0", "a=0", "Syntax error from 8", 8},
      {"IF a>1; THEN { } END.", "a=0", "a=0", "Syntax error from 7", 7},
      {"IF a>1 END.", "a=0", "a=0", "Incorrect syntax: lack \"THEN\" key word from 1", 1},
      {"IF a>1 THEN s:=1; END.", "a=0", "a=0", "Incorrect syntax:THEN lack \"{\" form 8", 8},
      {"IF a>1 THENs THEN { } END.", "a=0", "a=0", "Invalid expression\r\nFormula:a>1 THENs", 4},
      {"WHILE  DO { } END.", "", "", "Incorrect syntax WHILE ?... DO from 1", 1},
      {"WHILE 1 { } END.", "", "", "Syntax error from 9", 9},
      {"x:=1; WHILE 1 DO x:=2; END.", "", "x=1", "Incorrect syntax:DO lack \"{\" form 15", 15},
      {"IF y>1 THEN { } END.", "", "", "Unknown variable:y\r\nFormula:y>1", 4},
      {"a:=1;\r\n  b:=y; END.", "", "@@b=[y] a=1",
       "Unknown variable:y\r\n formula:a:=1;\r\n  b:=y;", 1},
      {"IF 1 THEN { a:=1; b:=(2; }", "", "@@a=[1] @@b=[(2]",
       "Invalid formula (..)\r\n formula:a:=1; b:=(2;", 13},
      // A procedure definition in the normal flow of the script fails as a statement.
      {"PROCEDURE P { x:=7; } END.", "", "", "Invalid expression\r\n formula:PROCEDURE P { x:=7;",
       1},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(InterpreterTest, NoCalculator) {
  TInterpreter alone;
  alone.Script = "a:=1; END.";
  alone.Execute();
  EXPECT_TRUE(alone.Error);
  EXPECT_EQ(alone.ErrorText, "Errro, CALCUL object is nil");
  EXPECT_EQ(alone.ErrorPos, 0);
}

TEST_F(InterpreterTest, ProceduresCallEachOtherAndReturnAfterTheirName) {
  const char* script =
      "EXEC Outer; trace:=trace|\"m\"; END.\n"
      "PROCEDURE Outer { trace:=trace|\"o\"; EXEC inner trace:=trace|\"O\"; }\n"
      "PROCEDURE Inner { trace:=trace|\"i\"; IF 1 THEN { EXIT } trace:=trace|\"x\"; }";
  // EXEC resumes just after the procedure name. Names are matched regardless of case, since
  // "inner" calls Inner. EXIT leaves Inner only, so its "x" is never added.
  execute(script, "trace=\"\"");
  EXPECT_FALSE(interpreter.Error) << interpreter.ErrorText;
  EXPECT_EQ(variablesOut(), "trace=\"oiOm\"");
}

TEST_F(InterpreterTest, FirstDefinitionOfANameWins) {
  execute("EXEC P END. PROCEDURE P { x:=1; } PROCEDURE p { x:=2; }");
  EXPECT_EQ(variablesOut(), "x=1");
}

TEST_F(InterpreterTest, RecursionEndsWithItsCondition) {
  execute("EXEC Down END. PROCEDURE Down { IF n>0 THEN { n:=n-1; EXEC Down } }", "n=30");
  EXPECT_FALSE(interpreter.Error) << interpreter.ErrorText;
  EXPECT_EQ(variablesOut(), "n=0");
}

TEST_F(InterpreterTest, RunawayRecursionIsBounded) {
  // Each call adds 1 before going deeper, so n stops at the depth limit of 1000. ErrorPos 35 is
  // the EXEC inside the procedure.
  execute("EXEC P END. PROCEDURE P { n:=n+1; EXEC P }", "n=0");
  EXPECT_EQ(interpreter.ErrorText, "Overflow EXEC call depth limit (set max. 1000)");
  EXPECT_EQ(interpreter.ErrorPos, 35);
  EXPECT_EQ(variablesOut(), "n=1000");
}

TEST_F(InterpreterTest, BreakAndContinue) {
  // Cases for one loop, nested loops, and a BREAK made inside a called procedure.
  const Case cases[] = {
      {"i:=0; n:=0; WHILE i<5 DO { i:=i+1; IF i>2 THEN { CONTINUE } n:=n+1; } END.", "", "i=5 n=2"},
      // CONTINUE re-tests the condition: a false one leaves the loop.
      {"i:=0; WHILE i<3 DO { i:=i+1; CONTINUE i:=9; } END.", "", "i=3"},
      // The innermost loop only.
      {"i:=0; n:=0; WHILE i<3 DO { i:=i+1; WHILE 1 DO { n:=n+1; BREAK } } END.", "", "i=3 n=3"},
      // A procedure called in a loop may leave it.
      {"i:=0; WHILE 1 DO { i:=i+1; EXEC Stop } END. PROCEDURE Stop { IF i=4 THEN { BREAK } }", "",
       "i=4"},
      {"WHILE 1 DO { CONTINUE } END.", "", "", "Overflow WHILE count limit (set max. 65000)", 7},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(InterpreterTest, NestedIfElse) {
  const char* script =
      "IF a>0 THEN { IF a>5 THEN { s:=\"big\"; } ELSE { s:=\"small\"; } } "
      "ELSE { IF a<0 THEN { s:=\"negative\"; } ELSE { s:=\"zero\"; } } END.";
  const Case cases[] = {
      {script, "a=9", "a=9 s=\"big\""},
      {script, "a=3", "a=3 s=\"small\""},
      {script, "a=-1", "a=-1 s=\"negative\""},
      {script, "a=0", "a=0 s=\"zero\""},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(InterpreterTest, WhileRunsAtMost65001Times) {
  const Case cases[] = {
      {"i:=0; WHILE i<65001 DO { i:=i+1; } END.", "", "i=65001"},
      {"i:=0; WHILE i<65002 DO { i:=i+1; } END.", "", "i=65001",
       "Overflow WHILE count limit (set max. 65000)", 13},
      {"WHILE 1 DO { } END.", "", "", "Overflow WHILE count limit (set max. 65000)", 7},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(InterpreterTest, LoopConditionFailingOnItsRetest) {
  // The loop's second condition test finds i removed, and the error points at that condition.
  execute("i:=0; WHILE i<2 DO { i:=i+1; IF i=2 THEN { freevar(\"i\") } } END.");
  EXPECT_EQ(interpreter.ErrorText, "Unknown variable:i");
  EXPECT_EQ(interpreter.ErrorPos, 13);
}

TEST_F(InterpreterTest, BeepCallsBack) {
  int beeps = 0;
  interpreter.OnBeep = [&] { ++beeps; };
  // Three beeps: the one under IF 0 is skipped, while the bare block and the lowercase beep both
  // sound.
  execute("BEEP; IF 0 THEN { BEEP } { beep}BEEP END.");
  EXPECT_EQ(beeps, 3);
  // At the end of the script too; the statements before it run.
  execute("a:=1; BEEP");
  EXPECT_EQ(beeps, 4);
  EXPECT_EQ(variablesOut(), "a=1");
  interpreter.OnBeep = nullptr;
  // Without a callback, BEEP does nothing and raises no error.
  execute("BEEP END.");
  EXPECT_FALSE(interpreter.Error);
}

TEST_F(InterpreterTest, EachRunStartsAfresh) {
  execute("a:=1; } {");
  EXPECT_TRUE(interpreter.Error);
  // The same script fails the same way without being scanned again.
  execute("a:=1; } {");
  EXPECT_EQ(interpreter.ErrorText, "Invalid syntax: count of angle brackets, from 7");
  execute("EXEC P END. PROCEDURE P { a:=2; }");
  EXPECT_FALSE(interpreter.Error);
  EXPECT_EQ(interpreter.ErrorText, "");
  EXPECT_EQ(interpreter.ErrorPos, 0);
  EXPECT_EQ(variablesOut(), "a=2");
  // A changed script is scanned again: P moved.
  execute("EXEC P END.     PROCEDURE P { a:=3; }");
  EXPECT_EQ(variablesOut(), "a=3");
  execute("EXEC P END.");
  EXPECT_EQ(interpreter.ErrorText, "Invalid EXEC procedure name from 6");
}

// Scripts that would run for hours, take all the memory or crash: each ends with its message.
TEST_F(InterpreterTest, ExtremeScripts) {
  std::string chain = "x:=1";
  for (int i = 1; i < 60000; ++i) chain += "+1";
  // The nested loops would run 65000 times 65000 statements. The doubling text passes 65536
  // characters. The bare recursion goes deeper and deeper. Each case must stop at its own limit.
  const Case cases[] = {
      {"i:=0; WHILE i<65000 DO { i:=i+1; j:=0; WHILE j<65000 DO { j:=j+1; } } END.", "", "",
       "Overflow step limit (set max. 1000000)", 46},
      {"s:=\"ab\"; WHILE 1 DO { s:=s|s; } END.", "", "",
       "Overflow text length limit (set max. 65536)\r\n formula:s:=s|s;", 23},
      {"EXEC P END. PROCEDURE P { EXEC P }", "", "",
       "Overflow EXEC call depth limit (set max. 1000)", 27},
  };
  for (const Case& c : cases) {
    execute(c.script, c.variablesIn);
    EXPECT_EQ(interpreter.ErrorText, c.errorText) << c.script;
    EXPECT_EQ(interpreter.ErrorPos, c.errorPos) << c.script;
  }
  execute(chain + "; END.");
  EXPECT_TRUE(interpreter.ErrorText.starts_with(
      "Overflow formula depth limit (set max. 1000)\r\n formula:x:=1+1"));
}

TEST_F(InterpreterTest, CancelStopsTheRunAtItsNextCalculation) {
  int asked = 0;
  // If Cancelled is asked once before each calculation, calls 1 to 10 cover "i:=0;" and four
  // condition and body pairs. Call 11 then stops the body that follows, leaving i at 4. ErrorPos
  // 20 is the start of that body.
  interpreter.Cancelled = [&asked] { return ++asked > 10; };
  execute("i:=0; WHILE 1 DO { i:=i+1; } END.");
  EXPECT_EQ(interpreter.ErrorText, "Script cancelled");
  EXPECT_EQ(interpreter.ErrorPos, 20);
  EXPECT_EQ(variablesOut(), "i=4");
  interpreter.Cancelled = [] { return false; };
  execute("i:=0; WHILE i<3 DO { i:=i+1; } END.");
  EXPECT_FALSE(interpreter.Error);
}

TEST_F(InterpreterTest, StatementsLeftPendingAtTheEndAreShown) {
  const std::pair<const char*, int> cases[] = {
      {"a:=1; b:=a+1;", 1},
      {"a:=1; END.", 0},
      {"IF 1 THEN { a:=1; }\r\n  b:=2;\r\n", 24},
      {"IF 1 THEN { a:=1; } ;; \r\n", 0},
      {"a:=1; /* comment */", 0},
      {"", 0},
  };
  for (const auto& [script, unrun] : cases) {
    execute(script);
    EXPECT_FALSE(interpreter.Error) << script;
    EXPECT_EQ(interpreter.UnrunPos, unrun) << script;
  }
}

// A statement run or a condition spread over lines: the failure is placed at its token, while
// the error position stays at the start of the calculation.
TEST_F(InterpreterTest, FailuresArePlacedAtTheirToken) {
  const struct {
    const char* script;
    int errorPos;
    TextPlace failure;
  } cases[] = {
      {"a:=1;\nb:=2;\nc:=y;\nEND.", 1, {3, 1}},
      {"a:=1;\r\n  b:=a mod 0; END.", 1, {2, 3}},
      {"a:=1;\n 1 2; END.", 1, {2, 4}},
      {"a:=1;\nIF a>0 and  y THEN { }", 10, {2, 13}},
      {"a:=1;\nIF a>0 /* y */ and y THEN { }", 10, {2, 4}},
      {"a:=1;\nWHILE a>0\n  and y DO { }", 13, {3, 7}},
  };
  for (const auto& c : cases) {
    execute(c.script);
    EXPECT_TRUE(interpreter.Error) << c.script;
    EXPECT_EQ(interpreter.ErrorPos, c.errorPos) << c.script;
    const TextPlace place = PlaceOf(c.script, interpreter.FailurePos);
    EXPECT_EQ(place.line, c.failure.line) << c.script;
    EXPECT_EQ(place.column, c.failure.column) << c.script;
  }
}

TEST(TextPlace, LinesAndColumnsOfAPosition) {
  const std::string_view text = "ab\r\ncd\nef";
  // CR LF and LF each end one line. Position 0 maps to the first column, and a position past the
  // end maps to just after the last character.
  const std::pair<int, TextPlace> cases[] = {{1, {1, 1}}, {2, {1, 2}}, {5, {2, 1}}, {8, {3, 1}},
                                             {9, {3, 2}}, {0, {1, 1}}, {99, {3, 3}}};
  for (const auto& [position, place] : cases) {
    EXPECT_EQ(PlaceOf(text, position).line, place.line) << position;
    EXPECT_EQ(PlaceOf(text, position).column, place.column) << position;
  }
}

TEST_F(InterpreterTest, StepLimitBoundsNestedLoops) {
  // The step limit can be set per interpreter; the next run sets it to 0, which removes the limit
  // and lets 100 by 100 passes finish.
  interpreter.StepLimit = 1000;
  execute("i:=0; WHILE i<100 DO { i:=i+1; j:=0; WHILE j<100 DO { j:=j+1; } } END.");
  EXPECT_EQ(interpreter.ErrorText, "Overflow step limit (set max. 1000)");
  interpreter.StepLimit = 0;
  execute("i:=0; WHILE i<100 DO { i:=i+1; j:=0; WHILE j<100 DO { j:=j+1; } } END.");
  EXPECT_FALSE(interpreter.Error) << interpreter.ErrorText;
  EXPECT_EQ(variablesOut(), "i=100 j=100");
}

}  // namespace
}  // namespace zelbus
