#pragma once

#include <string_view>

namespace zelbus::cli {

// Asks a Yes/No question on the terminal; only "o", "oui", "y" or "yes" answer Yes, and no answer
// at all (the end of the input) is No.
bool AskYes(std::string_view question);

}  // namespace zelbus::cli
