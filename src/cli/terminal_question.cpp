/*
 * Asks on stderr, flushed before reading, and takes one line of standard input as the answer.
 */
#include "cli/terminal_question.h"

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace zelbus::cli {

bool AskYes(std::string_view question) {
  fmt::print(stderr, "{} [o/N] ", question);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "o" || answer == "O" || answer == "oui" || answer == "y" || answer == "yes";
}

}  // namespace zelbus::cli
