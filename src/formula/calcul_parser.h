#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formula/calcul_tree.h"

namespace zelbus::formula {

// Wraps every argument of a comma-separated argument list in its own parentheses, so that
// copy(s,2,3) reads as copy((s),(2),(3)); commas in quoted text and in brackets stay as they are.
// `origins`, when given and the formula changes, receives for each character of the result the
// place in `formula` it comes from.
std::string WrapArguments(std::string_view formula, std::vector<std::uint32_t>* origins = nullptr);

// Parses a formula whose argument lists are wrapped. Failures are handed to `fail` (the first
// one counts, its place in the tree's errorAt); the tree then has no root.
ParsedFormula ParseFormula(std::string_view formula, int literalKind,
                           const std::function<void(std::string_view)>& fail);

}  // namespace zelbus::formula
