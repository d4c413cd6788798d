/*
 * Evaluates formula texts against a list of "name=value" variable lines. Calculate resets the
 * per-run limits for a top-level calculator, refreshes the date, now and time variables, and
 * parses through a per-thread cache. It then adds the pending assignments as "@@name=[expression]"
 * lines and lets Evaluation walk the node tree. Values travel as texts with a kind, numbers
 * passing through ToNumber and NumberToText. fail keeps only the first failure, and NodeLevel
 * places it. Assignments and eval run nested calculators on a copy of the variables, bounded by
 * thread-local counters.
 */
#include "formula/calcul.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <unordered_map>

#include "platform/text_1252.h"
#include "formula/calcul_parser.h"
#include "formula/calcul_tree.h"
#include "formula/date_text.h"
#include "formula/mask_match.h"
#include "platform/clock.h"

namespace zelbus {

namespace {

bool nameMatches(std::string_view line, std::string_view name) {
  // The line must be longer than the name and hold "=" right after it. Letters compare through
  // Windows-1252 upper case, so "Speed=3" matches the name "SPEED".
  if (line.size() <= name.size() || line[name.size()] != '=') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (line[i] != name[i] && text1252::upperOf(line[i]) != text1252::upperOf(name[i]))
      return false;
  return true;
}

bool isBlank(char c) {
  // Every byte up to the space counts as blank, control characters included. Bytes from 0x80 never
  // do.
  return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool quotedText(std::string_view text) {
  // A lone double quote is not quoted text: both ends must be distinct characters.
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

// One parse per formula text and thread: a script runs the same few formulas many times, and
// sub-calculators of assignments parse the same expressions again and again.
class ParseCache {
 public:
  std::shared_ptr<const formula::ParsedFormula> find(const std::string& formula) const {
    const auto it = entries_.find(formula);
    // Shared pointers let a tree in use outlive a cache that clears itself.
    return it == entries_.end() ? nullptr : it->second;
  }
  void add(const std::string& formula, std::shared_ptr<const formula::ParsedFormula> parsed) {
    // A full cache is emptied whole rather than trimmed, so it never holds more than 4096 entries.
    if (entries_.size() >= kCapacity) entries_.clear();
    entries_.emplace(formula, std::move(parsed));
  }

 private:
  static constexpr std::size_t kCapacity = 4096;
  std::unordered_map<std::string, std::shared_ptr<const formula::ParsedFormula>> entries_;
};

// thread_local gives each thread its own cache, with no locking, and a thread parses each formula
// once.
thread_local ParseCache parseCache;

// A plain decimal (sign, at most 18 digits, optional fraction, no exponent) read exactly: the
// digits are a whole number that long double holds exactly, and one division by an exact power of
// ten rounds as the general reader does.
bool fastDecimal(std::string_view text, long double& value) {
  std::size_t at = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
  std::int64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // The counter rises before the test, so a 19th digit rejects. So does any other character,
    // such as a second point, an exponent or a letter; ToNumber then falls back to from_chars. At
    // most 18 digits always fit the 64-bit mantissa.
    if (c < '0' || c > '9' || ++digits > 18) return false;
    mantissa = mantissa * 10 + (c - '0');
    if (point) ++decimals;
  }
  static constexpr long double kPowers[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                            1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                            1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
  // decimals can't exceed digits, so the table index stays within 0..18. For example, "-12.50"
  // gives mantissa 1250 and decimals 2, hence -12.5.
  value = static_cast<long double>(mantissa) / kPowers[decimals];
  if (negative) value = -value;
  return true;
}
// Calculators that assignments and eval create inside one another, and how many one top-level
// calculation has made: eval can call itself, and must not run away.
thread_local int nestedCalculators = 0;
thread_local int calculatorsInRun = 0;
constexpr int kMaxNestedCalculators = 32;
constexpr int kMaxCalculatorsInRun = 10000;
// Nodes evaluated by one top-level calculation, its nested calculators included. Far beyond any
// formula written by hand; a formula that re-evaluates side effects in nested comparisons could
// otherwise take exponential time.
thread_local std::int64_t stepsInRun = 0;
constexpr std::int64_t kMaxSteps = 1'000'000;
// Nodes being evaluated inside one another, through nested calculators too: a chain of operators
// makes a tree as deep as it is long, and each level takes a frame of the thread's stack.
thread_local int evaluationDepth = 0;

}  // namespace

namespace formula {

// One evaluation of a parsed formula: values are texts, each with its kind.
class Evaluation {
 public:
  struct Value {
    std::string text;
    int kind;
  };

  Evaluation(TCalcul& calcul, const ParsedFormula& tree) : calcul_(calcul), tree_(tree) {}

  Value evaluate(int index) {
    // After a failure, every further node returns an empty value without work, and a negative
    // index stands for an absent child.
    if (calcul_.Error || index < 0) return {{}, tree_.literalKind};
    // Each node counts one step before the depth test, nested calculators included, since the
    // counter is shared per thread.
    if (++stepsInRun > kMaxSteps) return failed("invalid formule");
    if (evaluationDepth >= TCalcul::kMaxDepth)
      return failed("Overflow formula depth limit (set max. " + std::to_string(TCalcul::kMaxDepth) +
                    ")");
    const Node& node = tree_.nodes[static_cast<std::size_t>(index)];
    // NodeLevel raises the depth here, and its destructor lowers it on every return path below.
    const NodeLevel level(calcul_, node);
    switch (node.op) {
      case Op::kNumber:
      case Op::kText: return {node.text, tree_.literalKind};
      // A bracket node's text is returned trimmed, not evaluated; "in" reads its list from it.
      case Op::kBracket: return {std::string(trimmed(node.text)), tree_.literalKind};
      case Op::kName: return variable(node.text);
      case Op::kAssignment: return assignment(node.text);
      case Op::kFunction: return function(node);
      case Op::kNegate: return number(-toNumber(evaluate(node.left).text));
      case Op::kAdd:
      case Op::kSubtract:
      case Op::kMultiply: {
        const long double a = toNumber(evaluate(node.left).text);
        const long double b = toNumber(evaluate(node.right).text);
        return number(node.op == Op::kAdd ? a + b : node.op == Op::kSubtract ? a - b : a * b);
      }
      case Op::kDivide: {
        // The right side is evaluated first, which orders any side effects. A divisor below 1e-8
        // in size gives 0 instead of a failure, so 1/0 gives 0.
        const long double b = toNumber(evaluate(node.right).text);
        const long double a = toNumber(evaluate(node.left).text);
        return number(std::fabs(b) < 0.00000001L ? 0 : a / b);
      }
      case Op::kPower: {
        const long double a = toNumber(evaluate(node.left).text);
        return number(std::pow(a, toNumber(evaluate(node.right).text)));
      }
      case Op::kDiv: {
        // Integer division truncates toward zero, and a zero divisor gives 0. The right side is
        // evaluated first, as for "/".
        const std::int64_t b = toInteger(evaluate(node.right).text);
        const std::int64_t a = toInteger(evaluate(node.left).text);
        return number(b == 0 ? 0 : static_cast<long double>(a / b));
      }
      case Op::kMod: {
        const std::int64_t a = toInteger(evaluate(node.left).text);
        const std::int64_t b = toInteger(evaluate(node.right).text);
        // Unlike integer division, a zero modulus is a failure.
        if (b == 0) return failed("invalid formule");
        return number(static_cast<long double>(a % b));
      }
      case Op::kConcat: {
        // The right side is evaluated before the left here too, and the joined text must stay
        // within kMaxTextLength.
        Value b = evaluate(node.right);
        Value a = evaluate(node.left);
        return joined(a.text + b.text);
      }
      case Op::kIn: return in(node);
      case Op::kAnd: {
        // The left side decides alone when it is below 1, and the right side is then never
        // evaluated. A value counts as true only from 1, so 0.5 is false.
        if (toNumber(evaluate(node.left).text) < 1) return truth(false);
        return truth(toNumber(evaluate(node.right).text) >= 1);
      }
      case Op::kOr: {
        // A true left side ends the evaluation here, with no side effects from the right.
        if (toNumber(evaluate(node.left).text) >= 1) return truth(true);
        return truth(toNumber(evaluate(node.right).text) >= 1);
      }
      case Op::kEqual:
      case Op::kNotEqual: {
        const Value a = evaluate(node.left);
        const Value b = evaluate(node.right);
        // Equality compares texts, not numbers, so "1" and "1.0" differ. The kinds are ignored.
        return truth((a.text == b.text) == (node.op == Op::kEqual));
      }
      case Op::kLess:
      case Op::kLessEqual:
      case Op::kGreater:
      case Op::kGreaterEqual: return compare(node);
      case Op::kBitAnd:
      case Op::kShr:
      case Op::kShl: {
        // The casts keep the low 32 bits of each integer, and shift counts are masked to 0..31.
        // The result is read as signed, so 1 shl 31 gives -2147483648.
        const auto a = static_cast<std::uint32_t>(toInteger(evaluate(node.left).text));
        const auto b = static_cast<std::uint32_t>(toInteger(evaluate(node.right).text));
        const std::uint32_t result = node.op == Op::kBitAnd ? a & b
                                     : node.op == Op::kShr  ? a >> (b & 31)
                                                            : a << (b & 31);
        return number(static_cast<long double>(static_cast<std::int32_t>(result)));
      }
      case Op::kLike:
      case Op::kWildcard: {
        const Value a = evaluate(node.left);
        std::string mask = evaluate(node.right).text;
        if (node.op == Op::kLike)
          for (char& c : mask) c = c == '%' ? '*' : c == '_' ? '?' : c;
        return {MaskMatches(a.text, mask) ? "1" : "0", tree_.literalKind};
      }
      case Op::kComma: {
        const Value b = evaluate(node.right);
        // The right value is pushed first, then the left side is evaluated, and only the innermost
        // left value is pushed. For a tree ((a,b),c) the stack ends as c, b, a, which function
        // reads back from the top as a, b, c.
        calcul_.stack_.push_back(b.text);
        Value a = evaluate(node.left);
        if (tree_.nodes[static_cast<std::size_t>(node.left)].op != Op::kComma)
          calcul_.stack_.push_back(a.text);
        return {std::move(a.text), tree_.literalKind};
      }
      case Op::kSemicolon: {
        // The left side runs only for its side effects; the right side's value is the result.
        evaluate(node.left);
        Value b = evaluate(node.right);
        return {std::move(b.text), tree_.literalKind};
      }
    }
    return {{}, tree_.literalKind};
  }

 private:
  // One level of the evaluation while a node is evaluated. On leaving it, a failure that no node
  // below has placed is placed at this node: the innermost node that failed gives its place.
  class NodeLevel {
   public:
    NodeLevel(TCalcul& calcul, const Node& node) : calcul_(calcul), node_(node) {
      ++evaluationDepth;
    }
    ~NodeLevel() {
      --evaluationDepth;
      // ErrorPos is 1-based, and 0 means not yet placed. A position already set by the parser is
      // kept.
      if (calcul_.Error && calcul_.ErrorPos == 0) calcul_.ErrorPos = static_cast<int>(node_.at) + 1;
    }
    NodeLevel(const NodeLevel&) = delete;
    NodeLevel& operator=(const NodeLevel&) = delete;

   private:
    TCalcul& calcul_;
    const Node& node_;
  };

  Value failed(std::string_view text) {
    // fail keeps only the first failure text; later texts are dropped.
    calcul_.fail(text);
    return {{}, tree_.literalKind};
  }

  long double toNumber(const std::string& text) { return calcul_.ToNumber(text); }
  std::int64_t toInteger(const std::string& text) { return calcul_.ToInteger(text); }

  Value number(long double x) {
    // NaN or infinity, such as sqrt(-1), ln(0) or an overflowing power, fails instead of becoming
    // text.
    if (!std::isfinite(x)) return failed("invalid formule");
    return {TCalcul::NumberToText(x), TCalcul::kNumber};
  }
  static Value truth(bool value) { return {value ? "1" : "0", TCalcul::kNumber}; }
  static Value text(std::string value) { return {std::move(value), TCalcul::kText}; }
  // A text that joining made longer: a script that doubles a text in a loop would otherwise
  // take all the memory.
  Value joined(std::string value) {
    // The length is checked on the finished text, against kMaxTextLength.
    if (value.size() > TCalcul::kMaxTextLength) return textTooLong();
    return text(std::move(value));
  }
  Value textTooLong() {
    return failed("Overflow text length limit (set max. " +
                  std::to_string(TCalcul::kMaxTextLength) + ")");
  }

  Value variable(const std::string& name) {
    const std::optional<std::string_view> value = calcul_.findValue(name);
    if (!value) {
      // The hint about an invalid character is added only when the name does not start with a
      // letter, an underscore or "@@".
      const bool nameStart = !name.empty() && (std::isalpha(static_cast<unsigned char>(name[0])) ||
                                               name[0] == '_' || name.starts_with("@@"));
      return failed("Unknown variable:" + name + (nameStart ? "" : ", invalid character in name"));
    }
    // A stored value in double quotes comes back as text without its quotes, and an empty value as
    // empty text. Any other value is taken as a number kind, unchecked.
    if (quotedText(*value)) return text(std::string(value->substr(1, value->size() - 2)));
    if (value->empty()) return text({});
    return {std::string(*value), TCalcul::kNumber};
  }

  // A formula run by a new calculator on a copy of the variables.
  bool calculateApart(const std::string& formula, Value& result) {
    // The nesting depth is tested before the run count is raised. Only a top-level Calculate
    // resets the run count.
    if (nestedCalculators >= kMaxNestedCalculators || ++calculatorsInRun > kMaxCalculatorsInRun) {
      calcul_.fail("invalid formule");
      return false;
    }
    ++nestedCalculators;
    TCalcul apart(calcul_.clock_);
    // The nested calculator works on a copy of the variables, so its own assignments don't come
    // back. Only its result does, and it shares this calculator's clock.
    apart.lines_ = calcul_.lines_;
    apart.Formula = formula;
    // nestedCalculators is above 0 here, so the nested Calculate keeps the run's counters running.
    apart.Calculate(result.text);
    --nestedCalculators;
    if (apart.Error) {
      // The nested failure's text is passed up, but not its position; NodeLevel places it at this
      // node.
      calcul_.fail(apart.ErrorText);
      return false;
    }
    // A text result comes back quoted from the nested Calculate. Stored by setValue, it reads back
    // as text through variable.
    result.kind = apart.ResultKind;
    return true;
  }

  Value assignment(const std::string& name) {
    const std::string pendingName = "@@" + name;
    const std::optional<std::string_view> pending = calcul_.findValue(pendingName);
    // Calculate adds the "@@" line for each pending assignment. Once it has run and been removed,
    // a later evaluation of the same assignment finds nothing and fails.
    if (!pending) return failed("Unknown variable:" + pendingName);
    std::string_view expression = *pending;
    if (expression.size() >= 2 && expression.front() == '[' && expression.back() == ']')
      expression = expression.substr(1, expression.size() - 2);
    Value result{{}, TCalcul::kNumber};
    const std::string formula(expression);  // before the variables change
    if (!calculateApart(formula, result)) return {{}, tree_.literalKind};
    // The pending line goes only after success, and the value is then set under the plain name.
    calcul_.removeVariable(pendingName);
    calcul_.setValue(name, result.text);
    return result;
  }

  Value in(const Node& node) {
    const Node& right = tree_.nodes[static_cast<std::size_t>(node.right)];
    // The list must be written as a bracket node; its text is used as written, without evaluating
    // it.
    if (right.op != Op::kBracket) return failed("Invalid parameter for operation in [..]");
    std::string value = evaluate(node.left).text;
    std::string list = evaluate(node.right).text;
    // The list is brought to the form ",item,item,". For example, the text "[1, 2.0]" becomes ",1,
    // 2.0," and then ",1,2,". Membership is then a search for "," + value + ",".
    for (char& c : list)
      if (c == '[' || c == ']') c = ',';
    const auto replaceAll = [&list](std::string_view from, std::string_view to) {
      for (std::size_t at; (at = list.find(from)) != std::string::npos;)
        list.replace(at, from.size(), to);
    };
    replaceAll(", ", ",");
    replaceAll(" ,", ",");
    replaceAll("\",", ",");
    replaceAll(",\"", ",");
    replaceAll(".00,", ",");
    replaceAll(".0,", ",");
    // Only one of these endings is cut, so a value "2.00" becomes "2" and is found in ",1,2,".
    // Other decimals match only as written.
    for (std::string_view suffix : {".00", ".0"})
      if (value.ends_with(suffix)) {
        value.resize(value.size() - suffix.size());
        break;
      }
    return truth(list.find("," + value + ",") != std::string::npos);
  }

  Value compare(const Node& node) {
    Value a = evaluate(node.left);
    Value b = evaluate(node.right);
    // A failure on either side stops the comparison before conversion.
    if (calcul_.Error) return {{}, tree_.literalKind};
    const long double x = toNumber(a.text);
    const long double y = toNumber(b.text);
    int order;
    if (calcul_.Error) {
      // Not numbers: the conversion failure is dropped and the texts compared.
      calcul_.Error = false;
      calcul_.ErrorText.clear();
      calcul_.ErrorPos = 0;
      // Both sides are evaluated again; without side effects that gives the same texts.
      if (!tree_.nodes[static_cast<std::size_t>(node.left)].pure ||
          !tree_.nodes[static_cast<std::size_t>(node.right)].pure) {
        a = evaluate(node.left);
        b = evaluate(node.right);
      }
      // std::string compares bytes as unsigned values, so bytes from 0x80 sort after ASCII.
      order = a.text.compare(b.text);
    } else {
      // Numeric order applies when both sides convert, so "10" is greater than "9".
      order = x < y ? -1 : x > y ? 1 : 0;
    }
    switch (node.op) {
      case Op::kLess: return truth(order < 0);
      case Op::kLessEqual: return truth(order <= 0);
      case Op::kGreater: return truth(order > 0);
      default: return truth(order >= 0);
    }
  }

  Value function(const Node& node);

  TCalcul& calcul_;
  const ParsedFormula& tree_;
};

namespace {

std::string numberBase(std::int64_t value, std::int64_t base) {
  // Bases are held to 2..16. Negative values are converted through unsigned negation, which also
  // covers INT64_MIN.
  base = std::clamp<std::int64_t>(base, 2, 16);
  const bool negative = value < 0;
  auto magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEF"[magnitude % static_cast<std::uint64_t>(base)]);
    magnitude /= static_cast<std::uint64_t>(base);
  } while (magnitude != 0 && digits.size() < 32);
  return negative ? "-" + digits : digits;
}

std::string baseNumber(std::string_view digits, std::int64_t base) {
  // An invalid digit, an overflow past 64 bits, or a value of zero gives empty text. For example,
  // "ff" in base 16 gives "255".
  base = std::clamp<std::int64_t>(base, 2, 16);
  std::uint64_t value = 0;
  for (const char c : digits) {
    const char upper = text1252::upperOf(c);
    const int digit = upper >= '0' && upper <= '9'   ? upper - '0'
                      : upper >= 'A' && upper <= 'F' ? upper - 'A' + 10
                                                     : 99;
    if (digit >= base) return {};
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base))
      return {};
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  if (value < 1) return {};
  return std::to_string(value);
}

// None when the result would be longer than `limit`.
std::optional<std::string> replaced(const std::string& s, const std::string& from,
                                    const std::string& to, bool all, bool ignoreCase,
                                    std::size_t limit) {
  // An empty pattern returns s unchanged; searching for an empty text would never advance.
  if (from.empty()) return s;
  // Matches found in the upper-case copies are copied out of s, which requires the copies to keep
  // s's length.
  const std::string haystack = ignoreCase ? text1252::toUpper(s) : s;
  const std::string needle = ignoreCase ? text1252::toUpper(from) : from;
  std::string out;
  std::size_t start = 0;
  for (std::size_t at; (at = haystack.find(needle, start)) != std::string::npos;) {
    out.append(s, start, at - start);
    out += to;
    // Length is checked after each replacement; the tail after the last match is checked later by
    // joined.
    if (out.size() > limit) return std::nullopt;
    // The search resumes after the match in the original, so the replacement text is never
    // searched again.
    start = at + from.size();
    if (!all) break;
  }
  out.append(s, start);
  return out;
}

}  // namespace

Evaluation::Value Evaluation::function(const Node& node) {
  // Arguments come back from the parameter stack first to last; one argument is the value.
  const std::size_t mark = calcul_.stack_.size();
  Value single = evaluate(node.left);
  std::vector<std::string> args;
  if (calcul_.stack_.size() > mark) {
    // Arguments are read from the top of the stack down, which gives them in written order. Only
    // five are taken, and resize drops the rest.
    for (std::size_t i = calcul_.stack_.size(); i > mark && args.size() < 5; --i)
      args.push_back(std::move(calcul_.stack_[i - 1]));
  } else {
    args.push_back(single.text);
  }
  // The arguments leave the stack even after a failure.
  calcul_.stack_.resize(mark);
  if (calcul_.Error) return {{}, tree_.literalKind};

  const auto need = [&](std::size_t count) {
    if (args.size() >= count) return true;
    calcul_.fail("Not enough params");
    return false;
  };
  // args always holds at least one entry: either the stack grew or the single value was added.
  const std::string& a = args[0];
  // integerArg gives `missing` for an argument that was not written.
  const auto integerArg = [&](std::size_t i, std::int64_t missing) {
    return i < args.size() ? toInteger(args[i]) : missing;
  };
  const auto length = [](const std::string& s) { return static_cast<std::int64_t>(s.size()); };
  constexpr long double kPi = 3.141592653589793238462643383279502884L;

  switch (node.function) {
    case Fn::kAbs: return number(std::fabs(toNumber(a)));
    case Fn::kSqrt: return number(std::sqrt(toNumber(a)));
    case Fn::kExp: return number(std::exp(toNumber(a)));
    case Fn::kLn: return number(std::log(toNumber(a)));
    case Fn::kSin: return number(std::sin(toNumber(a)));
    case Fn::kCos: return number(std::cos(toNumber(a)));
    case Fn::kTg: return number(std::tan(toNumber(a)));
    case Fn::kCtg: {
      const long double tangent = std::tan(toNumber(a));
      // A tangent below 1e-8 in size fails, instead of yielding a huge cotangent.
      if (std::fabs(tangent) < 0.00000001L) return failed("invalid formule");
      return number(1 / tangent);
    }
    case Fn::kArcsin: return number(std::asin(toNumber(a)));
    case Fn::kArccos: return number(std::acos(toNumber(a)));
    case Fn::kArctg: return number(std::atan(toNumber(a)));
    case Fn::kArcctg: return number(kPi / 2 - std::atan(toNumber(a)));
    case Fn::kSh: return number(std::sinh(toNumber(a)));
    case Fn::kCh: return number(std::cosh(toNumber(a)));
    case Fn::kTh: return number(std::tanh(toNumber(a)));
    // tanh(0) is 0, so 1/tanh(0) is infinite and number fails it.
    case Fn::kCth: return number(1 / std::tanh(toNumber(a)));
    case Fn::kSign: {
      const long double x = toNumber(a);
      return number(x < -0.0000001L ? -1 : x > 0.00000001L ? 1 : 0);
    }
    case Fn::kHeaviside: return truth(toNumber(a) >= 0);
    case Fn::kFrac: {
      const long double x = toNumber(a);
      return number(x - std::trunc(x));
    }
    case Fn::kTrunc: return number(std::trunc(toNumber(a)));
    case Fn::kLogic: return truth(toInteger(a) >= 1);
    case Fn::kNot: return truth(!(toNumber(a) >= 1));
    case Fn::kNumeric: {
      std::string digits;
      for (const char c : a)
        if (c != ' ') digits += c == ',' ? '.' : c;
      return number(toNumber(digits));
    }
    case Fn::kString: return text(a);
    case Fn::kLength: return number(static_cast<long double>(a.size()));
    case Fn::kTrim: return text(std::string(trimmed(a)));
    case Fn::kTrimLeft: {
      std::string_view s = a;
      while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
      return text(std::string(s));
    }
    case Fn::kTrimRight: {
      std::string_view s = a;
      while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
      return text(std::string(s));
    }
    case Fn::kUpper: return text(text1252::toUpper(a));
    case Fn::kLower: return text(text1252::toLower(a));
    // Only the low 8 bits count, so 321 gives the character 65, "A".
    case Fn::kChar: return text(std::string(1, static_cast<char>(toInteger(a) & 0xFF)));
    case Fn::kAscii:
      // The code of an empty text is an empty value of number kind.
      if (a.empty()) return {{}, TCalcul::kNumber};
      return number(static_cast<unsigned char>(a[0]));
    case Fn::kEval: {
      std::string_view formula = trimmed(a);
      // One outer bracket pair is taken off, as for pending assignments.
      if (formula.size() >= 2 && formula.front() == '[' && formula.back() == ']')
        formula = formula.substr(1, formula.size() - 2);
      Value result{{}, TCalcul::kNumber};
      if (!calculateApart(std::string(formula), result)) return {{}, tree_.literalKind};
      return result;
    }
    case Fn::kExistVar: return truth(calcul_.findValue(a).has_value());
    case Fn::kFreeVar: return truth(calcul_.removeVariable(a));
    case Fn::kLastDay: {
      // The argument is made an integer before the date is found, so any time of day is dropped.
      const CivilDate date = StampDate(static_cast<double>(toInteger(a)));
      return number(DaysInMonth(date.year, date.month));
    }
    case Fn::kYear: return number(StampDate(ReadStamp(a)).year);
    case Fn::kMonth: return number(StampDate(ReadStamp(a)).month);
    case Fn::kDay: return number(StampDate(ReadStamp(a)).day);
    case Fn::kWeekday: return number(StampWeekday(ReadStamp(a)));
    case Fn::kHour: return number(StampHour(ReadStamp(a)));
    case Fn::kMinute: return number(StampMinute(ReadStamp(a)));
    case Fn::kSec: return number(StampSecond(ReadStamp(a)));
    case Fn::kStrToStamp: return number(ReadStamp(a));
    case Fn::kStampToDateStr: return text(StampToDateText(static_cast<double>(toNumber(a))));
    case Fn::kStampToTimeStr: return text(StampToTimeText(static_cast<double>(toNumber(a))));
    case Fn::kStampToStr: return text(StampToText(static_cast<double>(toNumber(a))));
    case Fn::kCopy: {
      if (!need(2)) return {{}, tree_.literalKind};
      // need(2) has already required a start, so only the count can be missing; it defaults to the
      // whole text.
      const std::int64_t from = integerArg(1, 1);
      const std::int64_t count = integerArg(2, length(a));
      if (from > length(a) || count < 1) return text({});
      const std::int64_t start = std::max<std::int64_t>(from, 1) - 1;
      // A start of 0 or less counts from 1 without shortening the count, and substr cuts a count
      // that passes the end. For example, copy of "abcdef", 2, 3 gives "bcd".
      return text(a.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
    }
    case Fn::kCopyTo: {
      if (!need(2)) return {{}, tree_.literalKind};
      // The end position is inclusive and held to the length. For example, copyto of "abcdef", 2,
      // 4 gives "bcd".
      const std::int64_t from = std::max<std::int64_t>(integerArg(1, 1), 1);
      const std::int64_t to = std::min(integerArg(2, length(a)), length(a));
      if (from > length(a) || to < from) return text({});
      return text(
          a.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
    }
    case Fn::kDelete: {
      if (!need(2)) return {{}, tree_.literalKind};
      const std::int64_t from = integerArg(1, 1);
      const std::int64_t count = integerArg(2, length(a));
      // An out-of-range start or count returns the text unchanged. erase cuts an overlong count,
      // so delete of "abcdef", 2, 3 gives "aef".
      if (from > length(a) || from < 1 || count < 1) return {a, tree_.literalKind};
      std::string s = a;
      s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
      return {s, tree_.literalKind};
    }
    case Fn::kInsert: {
      if (!need(3)) return {{}, tree_.literalKind};
      // The second argument is inserted into the first at the third, which is held to 1..length+1.
      // For example, "abc", "X", 2 gives "aXbc".
      if (a.empty()) return text(args[1]);
      const std::int64_t at = std::clamp<std::int64_t>(integerArg(2, 1), 1, length(a) + 1);
      std::string s = a;
      s.insert(static_cast<std::size_t>(at - 1), args[1]);
      return joined(std::move(s));
    }
    case Fn::kPos: {
      if (!need(2)) return {{}, tree_.literalKind};
      // The first argument is searched for in the second, with a 1-based result and 0 when not
      // found. An empty first argument is found at 1.
      const std::size_t at = args[1].find(a);
      return number(at == std::string::npos ? 0 : static_cast<long double>(at + 1));
    }
    case Fn::kReplace: {
      if (!need(3)) return {{}, tree_.literalKind};
      // Both options default to 1 when missing; any value other than exactly 1 turns them off.
      const bool all = integerArg(3, 1) == 1;
      const bool ignoreCase = integerArg(4, 1) == 1;
      std::optional<std::string> result =
          replaced(a, args[1], args[2], all, ignoreCase, TCalcul::kMaxTextLength);
      return result ? joined(std::move(*result)) : textTooLong();
    }
    case Fn::kIff:
      if (!need(3)) return {{}, tree_.literalKind};
      // Only a condition of exactly 1 picks the second argument; 2 or 0 pick the third.
      return text(toInteger(a) == 1 ? args[1] : args[2]);
    case Fn::kMaxVal:
    case Fn::kMinVal:
    case Fn::kSumVal:
    case Fn::kAvgVal: {
      if (args.empty()) return failed("Error, not enough params");
      // The first argument starts the running maximum or minimum. Sum and average replace the
      // result afterwards.
      long double result = toNumber(args[0]);
      long double sum = 0;
      for (const std::string& arg : args) {
        const long double x = toNumber(arg);
        sum += x;
        result = node.function == Fn::kMaxVal ? std::max(result, x) : std::min(result, x);
      }
      if (node.function == Fn::kSumVal) result = sum;
      // The average divides by the arguments taken, which are at most five.
      if (node.function == Fn::kAvgVal) result = sum / static_cast<long double>(args.size());
      return number(result);
    }
    case Fn::kNumBase:
      if (!need(2)) return {{}, tree_.literalKind};
      return text(numberBase(toInteger(a), toInteger(args[1])));
    case Fn::kBaseNum: {
      if (!need(2)) return {{}, tree_.literalKind};
      std::string digits = baseNumber(trimmed(a), toInteger(args[1]));
      if (digits.empty()) return {{}, TCalcul::kNumber};
      return {std::move(digits), TCalcul::kNumber};
    }
    case Fn::kNone: break;
  }
  // kNone, or any function this switch does not handle, fails.
  return failed("invalid formule");
}

}  // namespace formula

TCalcul::TCalcul(Clock& clock) : clock_(clock) {}
TCalcul::~TCalcul() = default;

std::optional<std::string_view> TCalcul::findValue(std::string_view name) const {
  for (const std::string& line : lines_)
    if (nameMatches(line, name)) return std::string_view(line).substr(name.size() + 1);
  return std::nullopt;
}

void TCalcul::setValue(std::string_view name, std::string_view value) {
  for (std::string& existing : lines_)
    if (nameMatches(existing, name)) {
      // The line takes the name as written in the assignment.
      existing.replace(0, name.size(), name);
      // Everything after the "=" is replaced by the new value.
      existing.replace(name.size() + 1, std::string::npos, value);
      return;
    }
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append("=").append(value);
  lines_.push_back(std::move(line));
}

bool TCalcul::removeVariable(std::string_view name) {
  const auto it = std::find_if(lines_.begin(), lines_.end(),
                               [name](const std::string& line) { return nameMatches(line, name); });
  // Only the first matching line is removed.
  if (it == lines_.end()) return false;
  lines_.erase(it);
  return true;
}

void TCalcul::fail(std::string_view text) {
  // Once failed, later texts are ignored until Calculate resets the state.
  if (Error) return;
  Error = true;
  ErrorText = text;
}

void TCalcul::SetVariables(std::string_view text) {
  lines_.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Empty lines between breaks are kept as empty lines. Since the loop ends at the text's end, a
    // final break adds no line.
    lines_.emplace_back(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

std::string TCalcul::GetVariables() const {
  std::string text;
  // Each line, the last included, ends with CR LF, so SetVariables of this text gives back the
  // same lines.
  for (const std::string& line : lines_) text.append(line).append("\r\n");
  return text;
}

namespace {
// The texts of "date", "now" and "time", made again only when the millisecond changes.
struct ClockTexts {
  // INT64_MIN never equals a real millisecond count, so the first call always builds the texts.
  std::int64_t millisecond = INT64_MIN;
  std::string date, now, time;
};
// thread_local lets every calculator in the thread share the texts, since they depend only on the
// time.
thread_local ClockTexts clockTexts;
}  // namespace

void TCalcul::setClockVariables() {
  const auto now = clock_.wallNow();
  const std::int64_t millisecond =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (millisecond != clockTexts.millisecond) {
    const std::time_t seconds = Clock::WallTime::clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The remainder is brought to 0..999 even for times before the epoch, where % is negative.
    const std::int64_t ms = (millisecond % 1000 + 1000) % 1000;
    const double stamp =
        formula::MakeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                           ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
    // The values are stored in double quotes, so variable() reads them as text.
    clockTexts = {millisecond, "\"" + formula::StampToDateText(stamp) + "\"",
                  "\"" + formula::StampToText(stamp) + "\"",
                  "\"" + formula::StampToTimeText(stamp) + "\""};
  }
  // The three variables are set on every Calculate and overwrite any value a script gave those
  // names.
  setValue("date", clockTexts.date);
  setValue("now", clockTexts.now);
  setValue("time", clockTexts.time);
}

long double TCalcul::ToNumber(std::string_view text) {
  std::string_view number = trimmed(text);
  std::string withPoints;
  // A comma becomes a point, so "3,5" reads as 3.5 and "1,000" as 1.
  if (number.find(',') != std::string_view::npos) {
    withPoints = number;
    std::replace(withPoints.begin(), withPoints.end(), ',', '.');
    number = withPoints;
  }
  // sign, digits, optional fraction, optional exponent
  std::size_t at = 0;
  if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
  std::size_t digits = 0;
  while (at < number.size() && std::isdigit(static_cast<unsigned char>(number[at]))) ++at, ++digits;
  if (at < number.size() && number[at] == '.') {
    ++at;
    while (at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])))
      ++at, ++digits;
  }
  // At least one digit is needed, in the whole or the fraction part. So "." and "+" fail, as does
  // "1e", whose exponent has no digits.
  bool valid = digits > 0;
  if (valid && at < number.size() && (number[at] == 'e' || number[at] == 'E')) {
    ++at;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
    std::size_t exponentDigits = 0;
    while (at < number.size() && std::isdigit(static_cast<unsigned char>(number[at])))
      ++at, ++exponentDigits;
    valid = exponentDigits > 0;
  }
  long double value = 0;
  // The syntax must cover the whole trimmed text. The exact fast path is tried first, and
  // from_chars gets texts with exponents or more than 18 digits.
  if (valid && at == number.size() && fastDecimal(number, value)) return value;
  if (valid && at == number.size()) {
    // The "+" is skipped because from_chars does not accept a leading plus sign.
    const char* first = number.data() + (number.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
    // A value out of range, such as "1e99999", makes from_chars fail, and so does the text.
    valid = error == std::errc() && end == number.data() + number.size();
  } else {
    valid = false;
  }
  if (!valid) {
    // The failure text quotes the input as given, untrimmed, and the value is 0.
    fail("Error, convert to numeric value:" + std::string(text));
    return 0;
  }
  return value;
}

std::int64_t TCalcul::ToInteger(std::string_view text) {
  // Once failed, no conversion is tried and 0 is returned.
  if (Error) return 0;
  long double x = ToNumber(text);
  // Moving 1e-7 away from zero before truncating absorbs rounding: 2.99999995 becomes 3.00000005
  // and truncates to 3.
  x += x > 0 ? 0.0000001L : x < 0 ? -0.0000001L : 0;
  x = std::trunc(x);
  // Values beyond about ±9.2e18 saturate. NaN fails both tests and gives 0.
  if (!(x > -9.2e18L && x < 9.2e18L)) return x > 0 ? INT64_MAX : x < 0 ? INT64_MIN : 0;
  return static_cast<std::int64_t>(x);
}

std::string TCalcul::NumberToText(long double x) {
  // Whole numbers, the common case, print exactly without the general formatter.
  if (x == std::trunc(x) && std::fabs(x) < 1e18L) {
    char digits[24];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(x)).ptr;
    return std::string(digits, end);
  }
  const auto fixed = [x](char* first, char* last) {
    // Twelve decimals are written and then trimmed: 0.1 gives "0.100000000000", then "0.1".
    return std::to_chars(first, last, x, std::chars_format::fixed, 12);
  };
  std::string text;
  char buffer[128];
  if (const auto [end, error] = fixed(buffer, buffer + sizeof buffer); error == std::errc()) {
    text.assign(buffer, end);
  } else {
    // Beyond about 1e115 the digits need more room: up to the largest long double's integer
    // digits, a sign, a point and the decimals.
    text.resize(std::numeric_limits<long double>::max_exponent10 + 16);
    const auto written = fixed(text.data(), text.data() + text.size());
    if (written.ec != std::errc()) return "0";
    text.resize(static_cast<std::size_t>(written.ptr - text.data()));
  }
  const std::size_t point = text.find('.');
  if (point != std::string::npos) {
    std::size_t last = text.find_last_not_of('0');
    // A text whose decimals are all zeros keeps one: 2.5e18 gives "2500000000000000000.0", and the
    // next line drops the ".0".
    if (last == point) ++last;  // one decimal digit stays
    text.resize(last + 1);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
  }
  // A tiny negative such as -1e-13 prints "-0.000000000000" and trims to "-0", which becomes "0".
  if (text == "-0") text = "0";
  return text;
}

void TCalcul::Calculate(std::string& result) {
  // Only a top-level calculator resets the run's counters; nested ones share them.
  if (nestedCalculators == 0) {
    calculatorsInRun = 0;
    stepsInRun = 0;
  }
  stack_.clear();
  // The initial kind, text when the formula holds any double quote, is handed to the parser as the
  // literal kind.
  ResultKind = Formula.find('"') != std::string::npos ? kText : kNumber;
  while (!Formula.empty() && (Formula.back() == ' ' || Formula.back() == ';')) Formula.pop_back();
  try {
    Error = false;
    ErrorText.clear();
    ErrorPos = 0;
    setClockVariables();
    // Trailing spaces and semicolons are stripped first, so "a+1;" and "a+1" share one cache
    // entry.
    std::shared_ptr<const formula::ParsedFormula> parsed = parseCache.find(Formula);
    if (!parsed) {
      std::vector<std::uint32_t> origins;
      // origins maps each place in the wrapped text back to the formula as written; empty means no
      // change.
      const std::string wrapped = formula::WrapArguments(Formula, &origins);
      auto fresh = std::make_shared<formula::ParsedFormula>(formula::ParseFormula(
          wrapped, ResultKind, [this](std::string_view text) { fail(text); }));
      // Places in the formula as written, not as wrapped.
      const auto origin = [&](std::uint32_t at) {
        // A place beyond the map falls on the formula's end.
        return origins.empty() ? at : at < origins.size() ? origins[at] : Formula.size();
      };
      for (formula::Node& node : fresh->nodes)
        node.at = static_cast<std::uint32_t>(origin(node.at));
      if (fresh->errorAt >= 0)
        ErrorPos = static_cast<int>(origin(static_cast<std::uint32_t>(fresh->errorAt))) + 1;
      // The parser reports failures through fail, so only a formula parsed without failure enters
      // the cache.
      if (!Error) parseCache.add(Formula, fresh);
      parsed = std::move(fresh);
    }
    parsed_ = parsed;
    // Each pending assignment adds an "@@name=[expression]" line. An assignment removes its line
    // once it has run, and lines of assignments never evaluated stay.
    for (const auto& [name, expression] : parsed->pending)
      lines_.push_back("@@" + name + "=[" + expression + "]");
    // A negative root means the parse produced no tree to evaluate.
    if (parsed->root < 0) {
      fail("Invalid formula (..)");
      return;
    }
    formula::Evaluation evaluation(*this, *parsed);
    formula::Evaluation::Value value = evaluation.evaluate(parsed->root);
    if (Error) return;
    ResultKind = value.kind;
    // A text result is wrapped in double quotes unless, once trimmed, it already is quoted. A
    // nested calculator's text result therefore reads back as text.
    if (ResultKind == kText && !quotedText(trimmed(value.text)))
      value.text = "\"" + value.text + "\"";
    result = std::move(value.text);
  } catch (const std::exception&) {
    // Any standard exception, such as a failed allocation, becomes this failure, unless an earlier
    // failure was already kept.
    fail("invalid formule");
  }
}

}  // namespace zelbus
