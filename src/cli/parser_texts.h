#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zelbus::cli {

// The command-line parser speaks French like the rest of the tool: its help (headings, labels,
// the help flag) and its errors. Call it on the application before adding the commands, which
// take its formatter, help flag and failure message over.
void useFrenchParserTexts(CLI::App& app);

// The French text of one of the parser's own error texts; a text it does not know is kept.
std::string frenchParserError(const std::string& text);

}  // namespace zelbus::cli
