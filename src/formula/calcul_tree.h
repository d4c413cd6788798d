#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The parse tree of a formula. A tree depends only on the formula's text, so one parse serves
// every evaluation of the same text.
namespace zelbus::formula {

enum class Op : std::uint8_t {
  kNumber,
  kText,
  kName,
  kBracket,
  kAssignment,  // the reference to a pending assignment line
  kFunction,
  kNegate,
  kAdd,
  kSubtract,
  kMultiply,
  kDivide,
  kPower,
  kDiv,
  kMod,
  kConcat,
  kIn,
  kAnd,
  kOr,
  kEqual,
  kNotEqual,
  kLess,
  kLessEqual,
  kGreater,
  kGreaterEqual,
  kBitAnd,
  kShr,
  kShl,
  kLike,
  kWildcard,
  kComma,
  kSemicolon,
};

enum class Fn : std::uint8_t {
  kNone,
  kAbs,
  kSqrt,
  kExp,
  kLn,
  kSin,
  kCos,
  kTg,
  kCtg,
  kArcsin,
  kArccos,
  kArctg,
  kArcctg,
  kSh,
  kCh,
  kTh,
  kCth,
  kSign,
  kHeaviside,
  kFrac,
  kTrunc,
  kLogic,
  kNot,
  kNumeric,
  kString,
  kLength,
  kTrim,
  kTrimLeft,
  kTrimRight,
  kUpper,
  kLower,
  kChar,
  kAscii,
  kEval,
  kExistVar,
  kFreeVar,
  kLastDay,
  kYear,
  kMonth,
  kDay,
  kWeekday,
  kHour,
  kMinute,
  kSec,
  kStrToStamp,
  kStampToDateStr,
  kStampToTimeStr,
  kStampToStr,
  kCopy,
  kCopyTo,
  kDelete,
  kInsert,
  kPos,
  kReplace,
  kIff,
  kMaxVal,
  kMinVal,
  kSumVal,
  kAvgVal,
  kNumBase,
  kBaseNum,
};

// A node of the tree; every node records its own place in the tree's node array.
struct Node {
  Op op;
  Fn function = Fn::kNone;
  // The literal, the variable's or the function's name.
  std::string text;
  int left = -1;
  int right = -1;
  // Where its token starts in the formula: the failures of its evaluation are placed there.
  std::uint32_t at = 0;
  // No assignment, freevar, eval or argument separator below: evaluating it again gives the
  // same value and changes nothing.
  bool pure = true;
};

struct ParsedFormula {
  std::vector<Node> nodes;
  int root = -1;
  // The kind of literals and untyped results: text when the formula holds a double quote.
  int literalKind = 1;
  // Where the first parse failure lies in the formula; -1 when none, or none known.
  int errorAt = -1;
  // The assignments met while parsing: name and expression text, in their order. Each
  // evaluation adds their pending lines to the variables before it starts.
  std::vector<std::pair<std::string, std::string>> pending;
};

// The function of this name (any case), or kNone.
Fn FindFunction(std::string_view name);

}  // namespace zelbus::formula
