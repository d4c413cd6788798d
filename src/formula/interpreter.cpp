#include "formula/interpreter.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>

#include "formula/calcul.h"

namespace zelbus {

namespace {

// The block stack starts with room for this many blocks and grows by as many.
constexpr std::size_t kBlockChunk = 20;
constexpr std::string_view kProcedure = "PROCEDURE ";
constexpr std::size_t npos = std::string_view::npos;

bool isControl(char c) {
  return static_cast<unsigned char>(c) < 14;
}
bool isGap(char c) {
  return isControl(c) || c == ' ';
}
bool isNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNameChar(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9');
}
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` holds `word` (written in upper case) at `at`, in any case.
bool hasWordAt(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upper(text[at + i]) != word[i]) return false;
  }
  return true;
}

// What may follow a keyword; the end of the script reads as a control character.
bool endsElse(char c) {
  return isGap(c) || c == '{';
}
bool endsAction(char c) {
  return isGap(c) || c == ';' || c == '{' || c == '}';
}
bool endsEnd(char c) {
  return isGap(c) || c == ';';
}
bool opensConditionKeyword(char c) {
  return isGap(c) || c == ')' || c == ';';
}
bool endsConditionKeyword(char c) {
  return isGap(c) || c == '{';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isGap(text.front())) text.remove_prefix(1);
  while (!text.empty() && isGap(text.back())) text.remove_suffix(1);
  return text;
}

std::int32_t positionOf(std::size_t index) {
  return static_cast<std::int32_t>(index + 1);
}
std::size_t indexOf(std::int32_t position) {
  return static_cast<std::size_t>(position) - 1;
}

}  // namespace

// One execution of the script: the scan position, the brace depth, the pending statement run and
// the block stack.
class TInterpreter::Run {
 public:
  explicit Run(TInterpreter& owner)
      : owner_(owner),
        script_(owner.scannedScript_),
        calcul_(*owner.Calcul),
        blocks_(owner.blocks_) {}

  void execute();

 private:
  enum class Step {
    kPassOver,
    kQuote,
    kComment,
    kOpenBrace,
    kCloseBrace,
    kInSkippedBlock,
    kKeyword,
    kStatementText,
  };
  enum class Keyword { kIf, kElse, kWhile, kBreak, kContinue, kExec, kExit, kBeep, kEnd };

  Step stepAt();
  std::optional<Keyword> keywordAt(std::size_t at) const;
  char charAt(std::size_t at) const { return at < script_.size() ? script_[at] : '\0'; }
  std::size_t skipGaps(std::size_t at) const {
    while (at < script_.size() && isGap(script_[at])) ++at;
    return at;
  }
  bool executing() const { return blocks_[current_].state != kSkipped; }
  void resumeAt(std::size_t at) { pos_ = stmtStart_ = at; }

  std::size_t pendingStatement() const;
  bool runStatements();
  void placeFailure(std::size_t at, std::string_view text, int within);
  bool calculate(std::string_view shown, std::size_t at);
  bool countStep(std::size_t at);
  bool findConditionEnd(std::size_t from, std::string_view word, std::size_t keyword,
                        std::size_t& end);
  void takeCondition(std::size_t from, std::size_t to);
  bool testCondition(std::size_t at, bool withFormula);

  void closeBrace();
  void startIf();
  void startElse();
  void startWhile();
  void repeatLoop(Block& loop, bool withFormula);
  void breakLoop();
  void continueLoop();
  void callProcedure();
  void exitProcedure();

  void push(const Block& block);
  int innermostLoop() const;
  void dropAbove(int index);

  bool fail(std::string text, std::size_t at);
  bool failAt(std::string_view text, std::size_t at) {
    return fail(std::string(text) + std::to_string(at + 1), at);
  }

  TInterpreter& owner_;
  std::string_view script_;
  TCalcul& calcul_;
  std::vector<Block>& blocks_;
  int current_ = 0;
  int calls_ = 0;
  std::size_t pos_ = 0;
  std::size_t stmtStart_ = 0;
  int depth_ = 0;
  char quote_ = 0;
  Keyword keyword_ = Keyword::kEnd;
  // The last closing brace ended an IF or ELSE block, whose record an ELSE may take up again.
  bool elseAllowed_ = false;
  bool stopped_ = false;
  std::int64_t steps_ = 0;
};

void TInterpreter::Run::execute() {
  blocks_.assign(kBlockChunk, Block{});
  blocks_[0].state = kExecuting;
  while (!stopped_ && pos_ < script_.size()) {
    switch (stepAt()) {
      case Step::kPassOver: ++pos_; break;
      case Step::kQuote: {
        const char c = script_[pos_++];
        if (quote_ == 0) {
          quote_ = c;
        } else if (c == quote_) {
          quote_ = 0;
        }
        break;
      }
      case Step::kComment: {
        // A comment ends the pending statement run, so the statements before it do run.
        if (executing() && !runStatements()) break;
        const std::size_t close = script_.find("*/", pos_ + 2);
        resumeAt(close == npos ? script_.size() : close + 2);
        break;
      }
      case Step::kOpenBrace:
        ++depth_;
        ++pos_;
        break;
      case Step::kCloseBrace: closeBrace(); break;
      case Step::kInSkippedBlock: stmtStart_ = ++pos_; break;
      case Step::kKeyword:
        if (!runStatements()) break;
        switch (keyword_) {
          case Keyword::kIf: startIf(); break;
          case Keyword::kElse: startElse(); break;
          case Keyword::kWhile: startWhile(); break;
          case Keyword::kBreak: breakLoop(); break;
          case Keyword::kContinue: continueLoop(); break;
          case Keyword::kExec: callProcedure(); break;
          case Keyword::kExit: exitProcedure(); break;
          case Keyword::kBeep:
            if (owner_.OnBeep) owner_.OnBeep();
            resumeAt(pos_ + 4);
            break;
          case Keyword::kEnd: stopped_ = true; break;
        }
        break;
      case Step::kStatementText: ++pos_; break;
    }
  }
  if (!stopped_ && executing()) {
    const std::size_t pending = pendingStatement();
    if (pending < script_.size()) owner_.UnrunPos = positionOf(pending);
  }
}

// Where the pending statement run starts once the characters a run skips are passed over; the
// end of the script when it holds nothing to run.
std::size_t TInterpreter::Run::pendingStatement() const {
  std::size_t at = stmtStart_;
  while (at < pos_ && (isGap(script_[at]) || script_[at] == ';' || script_[at] == '{')) ++at;
  return at < pos_ ? at : script_.size();
}

TInterpreter::Run::Step TInterpreter::Run::stepAt() {
  const char c = script_[pos_];
  if (quote_ != 0 || c == '"' || c == '\'') return Step::kQuote;
  if (isGap(c) || c == ';') return Step::kPassOver;
  if (c == '/' && charAt(pos_ + 1) == '*') return Step::kComment;
  if (c == '{') return Step::kOpenBrace;
  if (c == '}') return Step::kCloseBrace;
  if (!executing()) return Step::kInSkippedBlock;
  if (const auto keyword = keywordAt(pos_)) {
    keyword_ = *keyword;
    return Step::kKeyword;
  }
  return Step::kStatementText;
}

// Keywords are known by their letters wherever they stand, also at the end of a longer name.
std::optional<TInterpreter::Run::Keyword> TInterpreter::Run::keywordAt(std::size_t at) const {
  const auto word = [&](std::string_view w) { return hasWordAt(script_, at, w); };
  switch (upper(script_[at])) {
    case 'I':
      if (word("IF ")) return Keyword::kIf;
      break;
    case 'W':
      if (word("WHILE ")) return Keyword::kWhile;
      break;
    case 'E':
      if (word("ELSE") && endsElse(charAt(at + 4))) return Keyword::kElse;
      if (word("END.") && endsEnd(charAt(at + 4))) return Keyword::kEnd;
      if (word("EXEC ")) return Keyword::kExec;
      if (word("EXIT") && endsAction(charAt(at + 4))) return Keyword::kExit;
      break;
    case 'B':
      if (word("BREAK") && endsAction(charAt(at + 5))) return Keyword::kBreak;
      if (word("BEEP") && endsAction(charAt(at + 4))) return Keyword::kBeep;
      break;
    case 'C':
      if (word("CONTINUE") && endsAction(charAt(at + 8))) return Keyword::kContinue;
      break;
    default: break;
  }
  return std::nullopt;
}

// Runs the pending statement run, from the statement start up to the scan position.
bool TInterpreter::Run::runStatements() {
  std::string_view text = trimmed(script_.substr(stmtStart_, pos_ - stmtStart_));
  while (!text.empty() && (text.front() == ';' || text.front() == '{' || isGap(text.front()))) {
    text.remove_prefix(1);
  }
  stmtStart_ = pos_;
  if (text.empty()) return true;
  const auto start = static_cast<std::size_t>(text.data() - script_.data());
  calcul_.Formula.assign(text);
  if (!calculate(text, start)) return false;
  if (calcul_.Error) {
    fail(calcul_.ErrorText + "\r\n formula:" + std::string(text), start);
    placeFailure(start, text, calcul_.ErrorPos);
    return false;
  }
  return true;
}

// The failure of a calculation of `text`, which stands at `at` in the script, placed at the
// calculator's token: `within` is its 1-based position in `text`, 0 when unknown.
void TInterpreter::Run::placeFailure(std::size_t at, std::string_view text, int within) {
  if (within > 0 && static_cast<std::size_t>(within) <= text.size())
    owner_.FailurePos = positionOf(at + static_cast<std::size_t>(within) - 1);
}

// Calculates the calculator's Formula into result_; `shown` names it in an unexpected failure.
bool TInterpreter::Run::calculate(std::string_view shown, std::size_t at) {
  if (!countStep(at)) return false;
  owner_.result_.clear();
  try {
    calcul_.Calculate(owner_.result_);
  } catch (const std::exception&) {
    return fail("Invalid formula:" + std::string(shown), at);
  }
  return true;
}

bool TInterpreter::Run::countStep(std::size_t at) {
  if (owner_.Cancelled && owner_.Cancelled()) return fail("Script cancelled", at);
  if (owner_.StepLimit <= 0 || ++steps_ <= owner_.StepLimit) return true;
  return fail("Overflow step limit (set max. " + std::to_string(owner_.StepLimit) + ")", at);
}

// Finds THEN or DO after a condition starting at `from`, outside quotes and comments, and checks
// that a brace follows it.
bool TInterpreter::Run::findConditionEnd(std::size_t from, std::string_view word,
                                         std::size_t keyword, std::size_t& end) {
  char quote = 0;
  for (std::size_t at = from; at < script_.size(); ++at) {
    const char c = script_[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && charAt(at + 1) == '*') {
      const std::size_t close = script_.find("*/", at + 2);
      if (close == npos) break;
      at = close + 1;
    } else if (c == ';' || c == '{' || c == '}') {
      return failAt("Syntax error from ", at);
    } else if (hasWordAt(script_, at, word) && opensConditionKeyword(script_[at - 1]) &&
               endsConditionKeyword(charAt(at + word.size()))) {
      if (charAt(skipGaps(at + word.size())) != '{') {
        return failAt("Incorrect syntax:" + std::string(word) + " lack \"{\" form ", at);
      }
      end = at;
      return true;
    }
  }
  return failAt("Incorrect syntax: lack \"" + std::string(word) + "\" key word from ", keyword);
}

// The condition between `from` and its THEN or DO, trimmed, each comment read as a blank.
void TInterpreter::Run::takeCondition(std::size_t from, std::size_t to) {
  const std::string_view text = script_.substr(from, to - from);
  std::string& condition = owner_.condition_;
  condition.clear();
  std::size_t piece = 0;
  if (text.find("/*") != npos) {
    char quote = 0;
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
      const char c = text[at];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '/' && text[at + 1] == '*') {
        condition.append(text.substr(piece, at - piece)).push_back(' ');
        // The search for THEN or DO went past this comment, so it closes before them.
        at = text.find("*/", at + 2) + 1;
        piece = at + 1;
      }
    }
  }
  condition.append(text.substr(piece));
  const std::string_view kept = trimmed(condition);
  const auto first = static_cast<std::size_t>(kept.data() - condition.data());
  condition.erase(first + kept.size()).erase(0, first);
}

// Calculates logic(condition) into result_.
bool TInterpreter::Run::testCondition(std::size_t at, bool withFormula) {
  const std::string& condition = owner_.condition_;
  constexpr std::string_view kLogic = "logic(";
  calcul_.Formula.assign(kLogic).append(condition).push_back(')');
  if (!calculate(condition, at)) return false;
  if (!calcul_.Error) return true;
  fail(withFormula ? calcul_.ErrorText + "\r\nFormula:" + condition : calcul_.ErrorText, at);
  // A condition with a comment is no longer the script's text.
  const std::size_t start = skipGaps(at);
  if (script_.substr(start, condition.size()) == condition)
    placeFailure(start, condition, calcul_.ErrorPos - static_cast<int>(kLogic.size()));
  return false;
}

// A closing brace ends the pending statement run, and the current block when the depth falls back
// to the one it was opened at. The main block never ends.
void TInterpreter::Run::closeBrace() {
  if (executing() && !runStatements()) return;
  stmtStart_ = ++pos_;
  if (--depth_ < 0) {
    failAt("Incorrect syntax ?} from ", pos_ - 1);
    return;
  }
  elseAllowed_ = false;
  Block& block = blocks_[current_];
  if (current_ == 0 || depth_ != block.depth) return;
  if (block.state == kSkipped || block.kind == kPlainBlock) {
    elseAllowed_ = block.kind == kPlainBlock;
    --current_;
  } else if (block.kind == kCallBlock) {
    --current_;
    --calls_;
    resumeAt(indexOf(block.state));
  } else {
    repeatLoop(block, false);
  }
}

void TInterpreter::Run::startIf() {
  const std::size_t keyword = pos_;
  const std::size_t from = keyword + 3;
  std::size_t then = 0;
  if (!findConditionEnd(from, "THEN", keyword, then)) return;
  takeCondition(from, then);
  if (owner_.condition_.empty()) {
    failAt("Incorrect syntax IF ... THEN from ", keyword);
    return;
  }
  if (!testCondition(from, true)) return;
  push({depth_, owner_.result_ == "1" ? kExecuting : kSkipped, kPlainBlock, 0});
  resumeAt(then + 4);
}

// ELSE takes up the record of the IF or ELSE block its closing brace has just ended, with the
// state inverted.
void TInterpreter::Run::startElse() {
  const std::size_t keyword = pos_;
  std::size_t before = keyword;
  while (before > 0 && isGap(script_[before - 1])) --before;
  if (before == 0 || script_[before - 1] != '}') {
    failAt("Incorrect syntax:  lack \"}\" before ELSE from ", keyword);
    return;
  }
  if (charAt(skipGaps(keyword + 4)) != '{') {
    failAt("Incorrect syntax: lack \"{\" after ELSE from ", keyword);
    return;
  }
  if (!elseAllowed_) {
    failAt("Incorrect syntax ?ELSE from ", keyword);
    return;
  }
  Block& block = blocks_[++current_];
  block.state = block.state == kSkipped ? kExecuting : kSkipped;
  resumeAt(keyword + 4);
}

// A loop block records the position of its condition as its state and that of its DO as its kind.
void TInterpreter::Run::startWhile() {
  const std::size_t keyword = pos_;
  const std::size_t from = keyword + 6;
  std::size_t doAt = 0;
  if (!findConditionEnd(from, "DO", keyword, doAt)) return;
  takeCondition(from, doAt);
  if (owner_.condition_.empty()) {
    failAt("Incorrect syntax WHILE ?... DO from ", keyword);
    return;
  }
  if (!testCondition(from, true)) return;
  push({depth_, owner_.result_ == "0" ? kSkipped : positionOf(from), positionOf(doAt), 0});
  resumeAt(doAt + 2);
}

// Tests the loop's condition again: the scan goes back to the loop's body, which runs once more or,
// when the condition gave 0, is passed over as a skipped block.
void TInterpreter::Run::repeatLoop(Block& loop, bool withFormula) {
  const std::size_t from = indexOf(loop.state);
  const std::size_t doAt = indexOf(loop.kind);
  takeCondition(from, doAt);
  if (!testCondition(from, withFormula)) return;
  if (owner_.result_ == "0") {
    loop.state = kSkipped;
  } else if (++loop.counter > kMaxWhileCount) {
    fail("Overflow WHILE count limit (set max. " + std::to_string(kMaxWhileCount) + ")", from);
    return;
  }
  depth_ = loop.depth;
  resumeAt(doAt + 2);
}

void TInterpreter::Run::breakLoop() {
  const int loop = innermostLoop();
  if (loop == 0) {
    resumeAt(pos_ + 5);
    return;
  }
  dropAbove(loop);
  Block& block = blocks_[loop];
  block.state = kSkipped;
  depth_ = block.depth;
  resumeAt(indexOf(block.kind) + 2);
}

// CONTINUE starts a repetition like the loop's closing brace does, and counts as one.
void TInterpreter::Run::continueLoop() {
  const int loop = innermostLoop();
  if (loop == 0) {
    resumeAt(pos_ + 8);
    return;
  }
  dropAbove(loop);
  repeatLoop(blocks_[loop], true);
}

// A call block records the position after the procedure's name as its state.
void TInterpreter::Run::callProcedure() {
  const std::size_t keyword = pos_;
  const std::size_t name = skipGaps(keyword + 5);
  std::size_t end = name;
  while (end < script_.size() && isNameChar(script_[end])) ++end;
  const Procedure* procedure = nullptr;
  if (end > name && isNameStart(script_[name]) && endsAction(charAt(end))) {
    std::string& wanted = owner_.name_;
    wanted.clear();
    for (std::size_t at = name; at < end; ++at) wanted.push_back(upper(script_[at]));
    for (const Procedure& candidate : owner_.procedures_) {
      if (candidate.name == wanted) {
        procedure = &candidate;
        break;
      }
    }
  }
  if (procedure == nullptr) {
    failAt("Invalid EXEC procedure name from ", name);
    return;
  }
  if (calls_ == kMaxCallDepth) {
    fail("Overflow EXEC call depth limit (set max. " + std::to_string(kMaxCallDepth) + ")",
         keyword);
    return;
  }
  if (!countStep(keyword)) return;
  push({depth_, positionOf(end), kCallBlock, 0});
  ++calls_;
  resumeAt(procedure->brace);
}

void TInterpreter::Run::exitProcedure() {
  int call = current_;
  while (call > 0 && blocks_[call].kind != kCallBlock) --call;
  if (call == 0) {
    stopped_ = true;
    return;
  }
  dropAbove(call - 1);
  depth_ = blocks_[call].depth;
  resumeAt(indexOf(blocks_[call].state));
}

void TInterpreter::Run::push(const Block& block) {
  if (++current_ == static_cast<int>(blocks_.size())) blocks_.resize(blocks_.size() + kBlockChunk);
  blocks_[current_] = block;
}

// The innermost running loop, 0 when there is none.
int TInterpreter::Run::innermostLoop() const {
  int loop = current_;
  while (loop > 0 && blocks_[loop].kind <= 0) --loop;
  return loop;
}

// Drops the blocks above `index`; their records stay in the array.
void TInterpreter::Run::dropAbove(int index) {
  for (; current_ > index; --current_) {
    if (blocks_[current_].kind == kCallBlock) --calls_;
  }
}

bool TInterpreter::Run::fail(std::string text, std::size_t at) {
  owner_.Error = true;
  owner_.ErrorText = std::move(text);
  owner_.ErrorPos = owner_.FailurePos = positionOf(at);
  stopped_ = true;
  return false;
}

TextPlace PlaceOf(std::string_view text, int position) {
  TextPlace place;
  const std::size_t end =
      std::min(static_cast<std::size_t>(std::max(position, 1)) - 1, text.size());
  for (std::size_t at = 0; at < end; ++at) {
    if (text[at] == '\n') {
      ++place.line;
      place.column = 1;
    } else if (text[at] != '\r') {
      ++place.column;
    }
  }
  return place;
}

void TInterpreter::Execute() {
  Error = false;
  ErrorText.clear();
  ErrorPos = 0;
  FailurePos = 0;
  UnrunPos = 0;
  if (Calcul == nullptr) {
    Error = true;
    ErrorText = "Errro, CALCUL object is nil";
    return;
  }
  if (!scanned_ || scannedScript_ != Script) {
    scannedScript_ = Script;
    scanProcedures();
    scanned_ = true;
  }
  if (scanError_) {
    Error = true;
    ErrorText = scanErrorText_;
    ErrorPos = FailurePos = scanErrorPos_;
    return;
  }
  Run(*this).execute();
}

// Before a run: the procedure table, and whether the braces balance, outside quotes and comments.
// A bad procedure definition does not stop the scan; the last message stays.
void TInterpreter::scanProcedures() {
  const std::string_view script = scannedScript_;
  procedures_.clear();
  scanError_ = false;
  scanErrorText_.clear();
  scanErrorPos_ = 0;
  const auto fail = [&](std::string text, std::size_t position) {
    scanError_ = true;
    scanErrorText_ = std::move(text) + std::to_string(position);
    scanErrorPos_ = static_cast<int>(position);
  };
  // Reads a definition after "PROCEDURE "; gives where the scan goes on.
  const auto define = [&](std::size_t from) {
    std::size_t name = from;
    while (name < script.size() && isGap(script[name])) ++name;
    if (name == script.size()) {
      fail("Invalid procedure definitions from ", script.size());
      return name;
    }
    if (!isNameStart(script[name])) {
      fail(std::string("Invalid first character in procedure name (") + script[name] + ") from ",
           name + 1);
      return name;
    }
    std::size_t end = name;
    while (end < script.size() && isNameChar(script[end])) ++end;
    std::size_t brace = end;
    while (brace < script.size() && isGap(script[brace])) ++brace;
    if (brace == script.size() || script[brace] != '{') {
      fail("Invalid procedure definitions from ", script.size());
      return brace;
    }
    std::string upperName;
    for (std::size_t at = name; at < end; ++at) upperName.push_back(upper(script[at]));
    procedures_.push_back({std::move(upperName), brace});
    return brace;
  };

  int count = 0;
  char quote = 0;
  for (std::size_t at = 0; at < script.size(); ++at) {
    const char c = script[at];
    if (quote != 0) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '"':
      case '\'': quote = c; break;
      case '/':
        if (at + 1 < script.size() && script[at + 1] == '*') {
          const std::size_t close = script.find("*/", at + 2);
          at = close == npos ? script.size() : close + 1;
        }
        break;
      case '{': ++count; break;
      case '}':
        if (--count < 0) {
          fail("Invalid syntax: count of angle brackets, from ", at + 1);
          return;
        }
        break;
      case 'P':
      case 'p':
        if (hasWordAt(script, at, kProcedure)) at = define(at + kProcedure.size()) - 1;
        break;
      default: break;
    }
  }
  if (count != 0) fail("Invalid syntax: count of angle brackets, from ", script.size());
}

}  // namespace zelbus
