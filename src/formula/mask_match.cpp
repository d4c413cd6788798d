/*
 * Matches text against a wildcard mask in two steps: compile turns the mask into a flat list of
 * elements, and MaskMatches walks the text and that list side by side, asking matchesOne and inSet
 * about each element that stands for a single character. Literal letters are folded to upper case
 * with text1252::upperOf when compiled, and every text character and set bound is folded the same
 * way when compared, which is what makes the match ignore case. Runs of stars are merged while
 * compiling, so the matcher only ever sees single stars.
 */
#include "formula/mask_match.h"

#include <vector>

#include "platform/text_1252.h"

namespace zelbus::formula {

namespace {

struct Element {
  enum Kind { kStar, kAny, kChar, kSet };

  explicit Element(Kind k, char ch = 0) : kind(k), c(ch) {}

  Kind kind;
  char c;
  std::string_view set;  // between "[" (or "[!") and "]"
  bool negated = false;
};

std::vector<Element> compile(std::string_view mask) {
  std::vector<Element> elements;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    if (c == '*') {
      // Consecutive stars collapse into one element, so "a**b" compiles to three elements; a run
      // of stars can match no more than a single star can.
      if (elements.empty() || elements.back().kind != Element::kStar)
        elements.emplace_back(Element::kStar);
    } else if (c == '?') {
      elements.emplace_back(Element::kAny);
    } else if (c == '[' && mask.find(']', i + 1) != std::string_view::npos) {
      const std::size_t close = mask.find(']', i + 1);
      Element set(Element::kSet);
      std::size_t start = i + 1;
      // The start < close test tells "[]" from "[!]": the first is an empty set that matches
      // nothing, the second a negated empty set that matches any one character.
      if (start < close && mask[start] == '!') {
        set.negated = true;
        ++start;
      }
      set.set = mask.substr(start, close - start);
      elements.push_back(set);
      // Jumps to the "]"; the loop's ++i then resumes just after it.
      i = close;
    } else {
      elements.emplace_back(Element::kChar, text1252::upperOf(c));
    }
  }
  return elements;
}

bool inSet(const Element& element, char c) {
  const auto upper = static_cast<unsigned char>(text1252::upperOf(c));
  bool found = false;
  const std::string_view set = element.set;
  for (std::size_t i = 0; i < set.size() && !found; ++i) {
    const auto low = static_cast<unsigned char>(text1252::upperOf(set[i]));
    // A "-" forms a range only with a character on each side: in "a-z" low is A and high is Z,
    // while in "-a" or "a-" the "-" is a literal.
    if (i + 2 < set.size() && set[i + 1] == '-') {
      const auto high = static_cast<unsigned char>(text1252::upperOf(set[i + 2]));
      found = upper >= low && upper <= high;
      i += 2;
    } else {
      found = upper == low;
    }
  }
  // Flips the result for a negated set, so "[!a-c]" accepts D and refuses B.
  return found != element.negated;
}

bool matchesOne(const Element& element, char c) {
  switch (element.kind) {
    case Element::kAny: return true;
    case Element::kChar: return text1252::upperOf(c) == element.c;
    case Element::kSet: return inSet(element, c);
    // Never reached for a star: MaskMatches handles stars itself before calling this.
    case Element::kStar: break;
  }
  return false;
}

}  // namespace

bool MaskMatches(std::string_view text, std::string_view mask) {
  const std::vector<Element> elements = compile(mask);
  // Greedy with one restart point: every element but "*" takes exactly one character, so the
  // last star is the only one worth moving back to.
  std::size_t t = 0, e = 0;
  std::size_t starElement = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (e < elements.size() && elements[e].kind == Element::kStar) {
      starElement = e++;
      starText = t;
    } else if (e < elements.size() && matchesOne(elements[e], text[t])) {
      ++e;
      ++t;
    } else if (starElement != std::string_view::npos) {
      // Retries the last star with one more character. With mask "*b" and text "ab", B fails
      // against "a", so starText becomes 1 and t restarts at 1, where B matches "b".
      e = starElement + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (e < elements.size() && elements[e].kind == Element::kStar) ++e;
  return e == elements.size();
}

}  // namespace zelbus::formula
