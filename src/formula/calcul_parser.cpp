/*
 * Turns formula text into a flat node array in a ParsedFormula. The Parser keeps one token of
 * lookahead and builds nodes bottom-up by recursive descent, so each child sits at a lower index
 * than its parent. An expression joins terms with + and -. A term joins factors with every other
 * binary operator at one shared precedence. A factor is a parenthesis, literal, name or function
 * call, followed by any ^ chain. After the first failure every scan returns an end token, so the
 * descent unwinds. ParseFormula then checks parenthesis balance and marks pure nodes, and
 * WrapArguments is a separate text rewrite done beforehand.
 */
#include "formula/calcul_parser.h"

#include <array>
#include <cctype>
#include <vector>

#include "platform/text_1252.h"

namespace zelbus::formula {

namespace {

// The cast to unsigned char keeps bytes above 127 from reaching the classifier as negative values,
// which it does not accept.
bool isLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Case is folded through text1252::upperOf one byte at a time, so only texts of equal length can
// match.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (text1252::upperOf(a[i]) != text1252::upperOf(b[i])) return false;
  return true;
}

struct FunctionName {
  std::string_view name;
  Fn function;
};

// FindFunction searches this table linearly and in any case; "h" is a second name for heaviside,
// so two entries map to one Fn.
constexpr std::array<FunctionName, 61> kFunctions = {{
    {"abs", Fn::kAbs},
    {"sqrt", Fn::kSqrt},
    {"exp", Fn::kExp},
    {"ln", Fn::kLn},
    {"sin", Fn::kSin},
    {"cos", Fn::kCos},
    {"tg", Fn::kTg},
    {"ctg", Fn::kCtg},
    {"arcsin", Fn::kArcsin},
    {"arccos", Fn::kArccos},
    {"arctg", Fn::kArctg},
    {"arcctg", Fn::kArcctg},
    {"sh", Fn::kSh},
    {"ch", Fn::kCh},
    {"th", Fn::kTh},
    {"cth", Fn::kCth},
    {"sign", Fn::kSign},
    {"heaviside", Fn::kHeaviside},
    {"h", Fn::kHeaviside},
    {"frac", Fn::kFrac},
    {"trunc", Fn::kTrunc},
    {"logic", Fn::kLogic},
    {"not", Fn::kNot},
    {"numeric", Fn::kNumeric},
    {"string", Fn::kString},
    {"length", Fn::kLength},
    {"trim", Fn::kTrim},
    {"trimleft", Fn::kTrimLeft},
    {"trimright", Fn::kTrimRight},
    {"upper", Fn::kUpper},
    {"lower", Fn::kLower},
    {"char", Fn::kChar},
    {"ascii", Fn::kAscii},
    {"eval", Fn::kEval},
    {"existvar", Fn::kExistVar},
    {"freevar", Fn::kFreeVar},
    {"lastday", Fn::kLastDay},
    {"year", Fn::kYear},
    {"month", Fn::kMonth},
    {"day", Fn::kDay},
    {"weekday", Fn::kWeekday},
    {"hour", Fn::kHour},
    {"minute", Fn::kMinute},
    {"sec", Fn::kSec},
    {"strtostamp", Fn::kStrToStamp},
    {"stamptodatestr", Fn::kStampToDateStr},
    {"stamptotimestr", Fn::kStampToTimeStr},
    {"stamptostr", Fn::kStampToStr},
    {"copy", Fn::kCopy},
    {"copyto", Fn::kCopyTo},
    {"delete", Fn::kDelete},
    {"insert", Fn::kInsert},
    {"pos", Fn::kPos},
    {"replace", Fn::kReplace},
    {"iff", Fn::kIff},
    {"maxval", Fn::kMaxVal},
    {"minval", Fn::kMinVal},
    {"sumval", Fn::kSumVal},
    {"avgval", Fn::kAvgVal},
    {"numbase", Fn::kNumBase},
    {"basenum", Fn::kBaseNum},
}};

enum class Tok {
  kEnd,
  kNumber,
  kText,
  kName,
  kFunction,
  kAssignment,
  kBracket,
  kLeftParen,
  kRightParen,
  kPlus,
  kMinus,
  kCaret,
  kOperator,  // an operator of the term level; its Op is in the token
  kOther,     // any other character: ends an expression
};

// op is read only for kOperator tokens and function only for kFunction tokens, while text holds
// the literal, name or bracket text.
struct Token {
  Tok kind = Tok::kEnd;
  std::uint32_t at = 0;  // where it starts in the formula
  Op op = Op::kAdd;
  Fn function = Fn::kNone;
  std::string text;
};

struct WordOperator {
  std::string_view word;
  Op op;
};
// A word becomes one of these operators only when neither "(" nor ":=" follows it directly, and it
// matches in any case, so "AND" and "and" both join terms and neither can serve as a variable
// name.
constexpr std::array<WordOperator, 9> kWordOperators = {{{"and", Op::kAnd},
                                                         {"or", Op::kOr},
                                                         {"div", Op::kDiv},
                                                         {"mod", Op::kMod},
                                                         {"in", Op::kIn},
                                                         {"shr", Op::kShr},
                                                         {"shl", Op::kShl},
                                                         {"like", Op::kLike},
                                                         {"wildcard", Op::kWildcard}}};

// Nesting deeper than this is no formula anyone writes; refusing it keeps the recursion bounded.
constexpr int kMaxDepth = 200;

// One Parser serves one parse, and it writes nodes, pending assignments and errorAt straight into
// the tree it was given.
class Parser {
 public:
  Parser(std::string_view formula, ParsedFormula& tree,
         const std::function<void(std::string_view)>& fail)
      : formula_(formula), tree_(tree), fail_(fail) {}

  // The first advance loads the lookahead that every parse method expects in current_. After a
  // failure the partly built root is discarded.
  int parseTop() {
    advance();
    const int root = parseExpression();
    return failed_ ? -1 : root;
  }

 private:
  // Only the first failure reaches the callback and sets errorAt, placed at the start of the last
  // scanned token. failed_ then stops every loop and makes scan return end tokens.
  void fail(std::string_view text) {
    if (!failed_) {
      tree_.errorAt = static_cast<int>(tokenStart_);
      fail_(text);
    }
    failed_ = true;
  }

  // --- tokens ---

  void advance() {
    // previous_ records the kind of the token just consumed, which scan needs to tell a negative
    // number from a minus. at is set afterwards because scan moves tokenStart_.
    previous_ = current_.kind;
    current_ = scan();
    current_.at = static_cast<std::uint32_t>(tokenStart_);
  }

  Token scan() {
    // Bytes 0 to 13 (tab, line feed and carriage return among them), blanks and curly braces all
    // separate tokens and are skipped.
    while (at_ < formula_.size()) {
      const auto c = static_cast<unsigned char>(formula_[at_]);
      if (c > 13 && c != ' ' && c != '{' && c != '}') break;
      ++at_;
    }
    tokenStart_ = at_;
    Token token;
    if (at_ >= formula_.size() || failed_) return token;
    const bool first = atStart_;
    atStart_ = false;
    const char c = formula_[at_];
    if (c == '"') return textLiteral();
    // A "-" joins the digits after it only at the very start or straight after "(". So "(-3)"
    // scans one number "-3", while "a-3" scans a minus and then 3.
    const bool negativeNumber = c == '-' && at_ + 1 < formula_.size() &&
                                isDigit(formula_[at_ + 1]) &&
                                (first || previous_ == Tok::kLeftParen);
    if (isDigit(c) || negativeNumber) return number();
    if (isLetter(c) || c == '_') return name();
    if (c == '[') return bracket();
    // The character is consumed before the switch, and the default case puts it back, so an
    // unknown character stays at the same place as an end of input.
    ++at_;
    switch (c) {
      case '(': token.kind = Tok::kLeftParen; return token;
      case ')': token.kind = Tok::kRightParen; return token;
      case '+': token.kind = Tok::kPlus; return token;
      case '-': token.kind = Tok::kMinus; return token;
      case '^': token.kind = Tok::kCaret; return token;
      case '*': return op(Op::kMultiply);
      case '/': return op(Op::kDivide);
      case ',': return op(Op::kComma);
      case ';': return op(Op::kSemicolon);
      case '&': return op(Op::kBitAnd);
      case '=': return op(Op::kEqual);
      case '|':
        // Both "|" and "||" are the concatenation operator.
        if (at_ < formula_.size() && formula_[at_] == '|') ++at_;
        return op(Op::kConcat);
      case '<':
        // Two-character operators are tried first, so "<=" and "<>" are not read as "<" followed
        // by another token.
        if (at_ < formula_.size() && formula_[at_] == '=') return ++at_, op(Op::kLessEqual);
        if (at_ < formula_.size() && formula_[at_] == '>') return ++at_, op(Op::kNotEqual);
        return op(Op::kLess);
      case '>':
        if (at_ < formula_.size() && formula_[at_] == '=') return ++at_, op(Op::kGreaterEqual);
        return op(Op::kGreater);
      default:
        --at_;  // an end token stays where it is
        token.kind = Tok::kOther;
        return token;
    }
  }

  static Token op(Op which) {
    Token token;
    token.kind = Tok::kOperator;
    token.op = which;
    return token;
  }

  // The opening quote is skipped, and inside the text a doubled quote stands for one, so "a""b"
  // yields a"b. A formula that ends inside the text fails and gives an end token.
  Token textLiteral() {
    Token token;
    token.kind = Tok::kText;
    ++at_;
    for (;;) {
      if (at_ >= formula_.size()) {
        fail("String value end error");
        return Token{};
      }
      const char c = formula_[at_++];
      if (c != '"') {
        token.text += c;
      } else if (at_ < formula_.size() && formula_[at_] == '"') {
        token.text += '"';
        ++at_;
      } else {
        return token;
      }
    }
  }

  // The text is kept as written, not converted. It takes an optional "-", then digits, then a "."
  // that must have digits after it, then an exponent mark with an optional sign that must have
  // digits too. "1.5e-3" passes, while "1." and "2e" fail.
  Token number() {
    Token token;
    token.kind = Tok::kNumber;
    const std::size_t start = at_;
    if (formula_[at_] == '-') ++at_;
    const auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < formula_.size() && isDigit(formula_[at_])) ++at_;
      return at_ > from;
    };
    digits();
    bool wrong = false;
    if (at_ < formula_.size() && formula_[at_] == '.') {
      ++at_;
      wrong = !digits();
    }
    // The exponent is looked at only when the fraction was well formed, so the first fault
    // decides.
    if (!wrong && at_ < formula_.size() && (formula_[at_] == 'e' || formula_[at_] == 'E')) {
      ++at_;
      if (at_ < formula_.size() && (formula_[at_] == '+' || formula_[at_] == '-')) ++at_;
      wrong = !digits();
    }
    if (wrong) {
      fail("Wrong number in " + std::string(formula_));
      return Token{};
    }
    token.text = std::string(formula_.substr(start, at_ - start));
    return token;
  }

  // Dots count as name characters, so "a.b" is one name. The order of checks decides the kind. A
  // "(" directly after makes a function call, so "sin (x)" is a name followed by a parenthesis.
  // Next, ":=" makes an assignment, then a word operator is matched, and anything else is a
  // variable name.
  Token name() {
    Token token;
    const std::size_t start = at_;
    while (at_ < formula_.size() && (isLetter(formula_[at_]) || isDigit(formula_[at_]) ||
                                     formula_[at_] == '_' || formula_[at_] == '.'))
      ++at_;
    token.text = std::string(formula_.substr(start, at_ - start));
    if (at_ < formula_.size() && formula_[at_] == '(') {
      token.function = FindFunction(token.text);
      if (token.function == Fn::kNone) {
        fail("Invalid function " + token.text + "...)");
        return Token{};
      }
      token.kind = Tok::kFunction;
      return token;
    }
    // substr gets a position no greater than the size, so near the end it returns a shorter text
    // rather than throwing.
    if (formula_.substr(at_, 2) == ":=") return assignment(std::move(token.text));
    for (const WordOperator& word : kWordOperators)
      if (equalsNoCase(token.text, word.word)) return op(word.op);
    token.kind = Tok::kName;
    return token;
  }

  // name:= takes the text up to the first ";" outside quotes as a pending assignment.
  Token assignment(std::string name) {
    // The ";" itself is left for the next scan, which makes it a semicolon operator. The
    // right-hand text goes unparsed into pending, in the order met with duplicates included, and
    // the node keeps only the name.
    at_ += 2;
    const std::size_t start = at_;
    bool quoted = false;
    while (at_ < formula_.size() && (quoted || formula_[at_] != ';')) {
      if (formula_[at_] == '"') quoted = !quoted;
      ++at_;
    }
    tree_.pending.emplace_back(name, std::string(formula_.substr(start, at_ - start)));
    Token token;
    token.kind = Tok::kAssignment;
    token.text = std::move(name);
    return token;
  }

  // The closing "]" is the first one followed by a blank or ";", or else the formula's last
  // character when that is "]". A "]" followed by anything else stays inside, so "[a]b] ;" gives
  // the token "[a]b]", and the token keeps both brackets.
  Token bracket() {
    const std::size_t start = at_;
    std::size_t close = std::string_view::npos;
    for (std::size_t i = at_ + 1; i + 1 < formula_.size(); ++i)
      if (formula_[i] == ']' && (formula_[i + 1] == ' ' || formula_[i + 1] == ';')) {
        close = i;
        break;
      }
    if (close == std::string_view::npos && formula_.size() > at_ + 1 && formula_.back() == ']')
      close = formula_.size() - 1;
    if (close == std::string_view::npos) {
      fail("Invalid set parameter [..]");
      return Token{};
    }
    at_ = close + 1;
    Token token;
    token.kind = Tok::kBracket;
    token.text = std::string(formula_.substr(start, at_ - start));
    return token;
  }

  // --- grammar ---

  int add(Op op, std::uint32_t at, int left = -1, int right = -1, std::string text = {},
          Fn function = Fn::kNone) {
    // Returns the new node's index. Each node is appended after the nodes of its operands, which
    // lets ParseFormula compute purity in one forward pass.
    tree_.nodes.push_back(Node{op, function, std::move(text), left, right, at});
    return static_cast<int>(tree_.nodes.size()) - 1;
  }

  // Expression: term { (+|-) term }; it ends at the end, at ")" or at an end token.
  int parseExpression() {
    // Each nesting of parentheses or function arguments passes through here, so this count bounds
    // the recursion. Once past the limit, failed_ makes parseFactor return at once and the calls
    // unwind.
    if (++depth_ > kMaxDepth) fail("invalid formule");
    int left = parseTerm();
    while (!failed_) {
      // + and - bind looser than every term operator and build left to right. So "a-b+c" gives
      // Add(Subtract(a,b),c), and "a=b+1" gives Add(Equal(a,b),1).
      if (current_.kind == Tok::kPlus || current_.kind == Tok::kMinus) {
        const Op op = current_.kind == Tok::kPlus ? Op::kAdd : Op::kSubtract;
        const std::uint32_t at = current_.at;
        advance();
        const int right = parseTerm();
        left = add(op, at, left, right);
      } else if (current_.kind == Tok::kEnd || current_.kind == Tok::kRightParen ||
                 current_.kind == Tok::kOther) {
        // The end, ")" and an unknown character end the expression and are left for the caller;
        // closeParenthesis or the balance check in ParseFormula judges them.
        break;
      } else {
        // This is reached when two operands meet with no operator between them, as in "a b" or "a
        // (b)".
        fail("Invalid expression");
      }
    }
    --depth_;
    return left;
  }

  // Term: [-|+] factor { op factor }, every operator of the level binding equally.
  int parseTerm() {
    // A leading sign covers the whole term, not just its first factor, so "-a*b" gives
    // Negate(Multiply(a,b)). Comparisons, and, or, comma and semicolon all share this level, so
    // "a<b*c" gives Multiply(Less(a,b),c).
    bool negate = false;
    const std::uint32_t sign = current_.at;
    if (current_.kind == Tok::kMinus || current_.kind == Tok::kPlus) {
      negate = current_.kind == Tok::kMinus;
      advance();
    }
    int left = parseFactor();
    // With wrapped arguments, "copy((s),(2),(3))" yields a function node whose argument is
    // Comma(Comma(s,2),3).
    while (!failed_ && current_.kind == Tok::kOperator) {
      const Op op = current_.op;
      const std::uint32_t at = current_.at;
      advance();
      const int right = parseFactor();
      left = add(op, at, left, right);
    }
    return negate ? add(Op::kNegate, sign, left) : left;
  }

  // Any other token where ")" belongs, such as an unknown character, is a failure.
  void closeParenthesis() {
    if (current_.kind == Tok::kRightParen)
      advance();
    else if (current_.kind != Tok::kEnd)  // at the end, the balance check speaks
      fail("Invalid expression");
  }

  // The token is moved out of current_, which stays empty until the next advance refills it.
  int parseFactor() {
    if (failed_) return -1;
    Token token = std::move(current_);
    int node = -1;
    switch (token.kind) {
      case Tok::kLeftParen:
        advance();
        node = parseExpression();
        closeParenthesis();
        break;
      case Tok::kNumber:
      case Tok::kText:
      case Tok::kName:
      case Tok::kBracket:
      case Tok::kAssignment:
        node = add(leafOp(token.kind), token.at, -1, -1, std::move(token.text));
        advance();
        break;
      case Tok::kFunction: {
        // name() makes a function token only when "(" comes right after the name, so this advance
        // always skips that parenthesis.
        advance();  // the "(" that follows the name
        advance();
        const int argument = parseExpression();
        closeParenthesis();
        // The whole argument list becomes the function's left child, and right stays -1.
        node = add(Op::kFunction, token.at, argument, -1, std::move(token.text), token.function);
        break;
      }
      // An operator, ")" or the end where an operand belongs lands here, as in "1+" or "*2".
      default: fail("? operand "); return -1;
    }
    // Powers chain left to right, so "2^3^2" gives Power(Power(2,3),2). Each exponent is a single
    // operand, bare or in one pair of parentheses, so "2^(3)" parses and "2^(a+1)" fails.
    while (!failed_ && current_.kind == Tok::kCaret) {
      const std::uint32_t at = current_.at;
      advance();
      int exponent = -1;
      if (current_.kind == Tok::kLeftParen) {
        advance();
        exponent = operand();
        if (!failed_ && current_.kind != Tok::kRightParen) fail("invalid formule");
        advance();
      } else {
        exponent = operand();
      }
      node = add(Op::kPower, at, node, exponent);
    }
    return node;
  }

  // A power's exponent: one number, text or name.
  int operand() {
    // A sign, a function call or a bracket is refused here, so "2^-1" fails with "Invalid values".
    if (failed_) return -1;
    if (current_.kind != Tok::kNumber && current_.kind != Tok::kText &&
        current_.kind != Tok::kName) {
      fail("Invalid values");
      return -1;
    }
    const int node = add(leafOp(current_.kind), current_.at, -1, -1, std::move(current_.text));
    advance();
    return node;
  }

  // Every kind without a leaf of its own, kName included, maps to Op::kName.
  static Op leafOp(Tok kind) {
    switch (kind) {
      case Tok::kNumber: return Op::kNumber;
      case Tok::kText: return Op::kText;
      case Tok::kBracket: return Op::kBracket;
      case Tok::kAssignment: return Op::kAssignment;
      default: return Op::kName;
    }
  }

  // The formula is viewed, not copied, so its text must outlive the parse.
  std::string_view formula_;
  ParsedFormula& tree_;
  // The callback is held by reference, as the caller passed it.
  const std::function<void(std::string_view)>& fail_;
  // at_ is the scan position, and tokenStart_ is where the last scanned token began, which is the
  // place fail reports.
  std::size_t at_ = 0;
  std::size_t tokenStart_ = 0;
  // atStart_ is true only until the first token is scanned.
  bool atStart_ = true;
  // current_ is the one-token lookahead that every parse method reads.
  Token current_;
  Tok previous_ = Tok::kEnd;
  bool failed_ = false;
  // depth_ counts the parseExpression calls now active.
  int depth_ = 0;
};

// Whether the parentheses outside quoted text and brackets balance.
bool balanced(std::string_view formula) {
  // Quotes toggle only outside brackets, and any "]" ends a bracket here. Inside quotes or
  // brackets, parentheses are not counted. A ")" with no open "(" fails at once, so ")(" is
  // refused even though its counts match.
  int depth = 0;
  bool quoted = false;
  bool inBracket = false;
  for (const char c : formula) {
    if (c == '"' && !inBracket) quoted = !quoted;
    if (quoted) continue;
    if (c == '[') inBracket = true;
    if (c == ']') inBracket = false;
    if (inBracket) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
  }
  return depth == 0;
}

}  // namespace

// Returns the first entry whose name matches in any case, or Fn::kNone.
Fn FindFunction(std::string_view name) {
  for (const FunctionName& entry : kFunctions)
    if (equalsNoCase(entry.name, name)) return entry.function;
  return Fn::kNone;
}

// A formula without any comma comes back unchanged, and origins is left as it was.
std::string WrapArguments(std::string_view formula, std::vector<std::uint32_t>* origins) {
  if (formula.find(',') == std::string_view::npos) return std::string(formula);
  // The commas that separate the arguments of each parenthesis, found in one pass.
  struct Open {
    // open is a stack of the "(" not yet closed, each holding the commas seen directly at its
    // level; commas inside a nested pair go to that pair.
    std::size_t at;
    std::vector<std::size_t> commas;
  };
  std::vector<Open> open;
  std::vector<std::size_t> insertOpen, insertClose, separators;
  bool quoted = false;
  bool inBracket = false;
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const char c = formula[i];
    if (c == '"' && !inBracket) quoted = !quoted;
    if (quoted) continue;
    if (c == '[') inBracket = true;
    if (c == ']') inBracket = false;
    if (inBracket) continue;
    if (c == '(') {
      open.push_back({i, {}});
    } else if (c == ',' && !open.empty()) {
      // A comma with no "(" open, at the top level, is left untouched.
      open.back().commas.push_back(i);
    } else if (c == ')' && !open.empty()) {
      // On ")" a pair that held commas is marked for wrapping. A pair without commas is not, and
      // neither is a "(" that is never closed.
      if (!open.back().commas.empty()) {
        insertOpen.push_back(open.back().at);
        insertClose.push_back(i);
        separators.insert(separators.end(), open.back().commas.begin(), open.back().commas.end());
      }
      open.pop_back();
    }
  }
  // All commas were at the top level or in unclosed pairs, so nothing changes.
  if (separators.empty()) return std::string(formula);
  // Each position holds exactly one of "(", ")" or ",", so at most one bit is ever set and the
  // order of the tests below does not matter.
  std::vector<char> mark(formula.size(), 0);
  for (std::size_t at : insertOpen) mark[at] |= 1;   // "(" becomes "(("
  for (std::size_t at : insertClose) mark[at] |= 2;  // ")" becomes "))"
  for (std::size_t at : separators) mark[at] |= 4;   // "," becomes "),("
  std::string out;
  // Each comma adds two characters and each wrapped pair adds two, and every wrapped pair holds at
  // least one comma, so four per comma bounds the growth.
  out.reserve(formula.size() + 4 * separators.size());
  for (std::size_t i = 0; i < formula.size(); ++i) {
    if (mark[i] & 4)
      out += "),(";
    else if (mark[i] & 2)
      out += "))";
    else if (mark[i] & 1)
      out += "((";
    else
      out += formula[i];
    // After each source character, the newly added output characters take its index. So "f(a,b)"
    // becomes "f((a),(b))", where both "(" come from 1, all of "),(" come from 3, and both ")"
    // come from 5.
    if (origins) origins->resize(out.size(), static_cast<std::uint32_t>(i));
  }
  return out;
}

ParsedFormula ParseFormula(std::string_view formula, int literalKind,
                           const std::function<void(std::string_view)>& fail) {
  ParsedFormula tree;
  tree.literalKind = literalKind;
  bool failed = false;
  // The wrapper notes whether any failure happened, which the Parser's own flag cannot tell once
  // it has returned.
  const std::function<void(std::string_view)> record = [&](std::string_view text) {
    failed = true;
    fail(text);
  };
  Parser parser(formula, tree, record);
  const int root = parser.parseTop();
  // The balance check runs only after a clean parse, so at most one failure is reported. This one
  // leaves errorAt as the parser left it.
  if (!failed && !balanced(formula)) {
    fail("Invalid formula (..)");
    failed = true;
  }
  tree.root = failed ? -1 : root;
  // Children come before their parents in the node array.
  for (Node& node : tree.nodes) {
    // An assignment, a comma, or a call of freevar or eval has an effect, and impurity spreads
    // upward, while a missing child (-1) counts as pure. Children always precede parents, so both
    // child flags are final when a node is reached.
    const bool effect = node.op == Op::kAssignment || node.op == Op::kComma ||
                        node.function == Fn::kFreeVar || node.function == Fn::kEval;
    node.pure = !effect &&
                (node.left < 0 || tree.nodes[static_cast<std::size_t>(node.left)].pure) &&
                (node.right < 0 || tree.nodes[static_cast<std::size_t>(node.right)].pure);
  }
  return tree;
}

}  // namespace zelbus::formula
