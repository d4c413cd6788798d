#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelbus {

class TCalcul;

// Runs a script above a TCalcul: statements are formulas of the calculator, grouped in braces and
// controlled by IF ... THEN, ELSE, WHILE ... DO, BREAK, CONTINUE, PROCEDURE and EXEC, EXIT, BEEP
// and END. All variables are the calculator's, and so global. The script is scanned character by
// character, once; loops and procedure calls move the scan back or forth.
// The line and column (both from 1) of a 1-based position in a text whose lines end with LF or
// CR LF.
struct TextPlace {
  int line = 1;
  int column = 1;
};
TextPlace PlaceOf(std::string_view text, int position);

class TInterpreter {
 public:
  // Repetitions of one loop before the run fails.
  static constexpr std::int32_t kMaxWhileCount = 65000;
  // Procedure calls in progress at once: bounds runaway recursion.
  static constexpr std::int32_t kMaxCallDepth = 1000;

  // Runs Script from its beginning; Error, ErrorText and ErrorPos tell the outcome.
  void Execute();

  std::string Script;
  // Evaluates statements and conditions; set by the owner, not owned.
  TCalcul* Calcul = nullptr;
  bool Error = false;
  std::string ErrorText;
  // 1-based position in Script that ErrorText refers to; 0 when none.
  int ErrorPos = 0;
  // 1-based position in Script where the failure lies: for a calculation of several statements,
  // or of a condition, the token the calculator failed at; ErrorPos otherwise.
  int FailurePos = 0;
  // BEEP: the system sound is the front end's business.
  std::function<void()> OnBeep;
  // Calculations and procedure calls allowed in one run, 0 for no limit. The largest conversion
  // script of the demonstration database makes about twenty; nested loops could otherwise run
  // for hours (65000 rounds each).
  static constexpr std::int64_t kDefaultStepLimit = 1'000'000;
  std::int64_t StepLimit = kDefaultStepLimit;
  // Asked before each calculation and procedure call; when it answers true the run fails with
  // "Script cancelled".
  std::function<bool()> Cancelled;
  // 1-based position of statement text that the end of the script left pending, and so never
  // ran (the last statements of a script must be followed by END., a keyword or a closing
  // brace); 0 when none.
  int UnrunPos = 0;

 private:
  class Run;

  struct Procedure {
    std::string name;  // upper case
    // Index of the opening brace, which is the 1-based position of the character before it.
    std::size_t brace;
  };

  // The state of a block: 0 while it is skipped.
  static constexpr std::int32_t kSkipped = 0;
  static constexpr std::int32_t kExecuting = 1;
  // The kind of a block: the main, IF and ELSE blocks; a procedure call; a positive kind is the
  // position of DO of a loop.
  static constexpr std::int32_t kPlainBlock = 0;
  static constexpr std::int32_t kCallBlock = -1;

  struct Block {
    std::int32_t depth = 0;  // brace depth at which the block was opened
    // kSkipped, or executing: kExecuting, a loop's condition position, a call's return position.
    std::int32_t state = kSkipped;
    std::int32_t kind = kPlainBlock;
    std::int32_t counter = 0;  // repetitions of a loop
  };

  // Fills the procedure table and the scan's error from Script.
  void scanProcedures();

  // The procedure scan of scannedScript_, kept while Script stays the same.
  bool scanned_ = false;
  std::string scannedScript_;
  std::vector<Procedure> procedures_;
  bool scanError_ = false;
  std::string scanErrorText_;
  int scanErrorPos_ = 0;

  // Kept between runs for their capacity.
  std::vector<Block> blocks_;
  std::string condition_;
  std::string result_;
  std::string name_;
};

}  // namespace zelbus
