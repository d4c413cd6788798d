#pragma once

#include <string>
#include <string_view>

namespace zelbus::update {

// Whether a name given by the server may become a file of a local folder: not empty, not "." or
// "..", without a "/" or a control character, and not a name that the leftover clean-up would
// take for a partial download. Anything else could write outside the folder or be lost.
bool plainFileName(std::string_view name);

// A name as a message shows it: control characters as \xNN.
std::string shownName(std::string_view name);

// The partial download's name: "notice_tmp.pdf" for "notice.pdf", "notice_tmp" for "notice".
std::string temporaryName(std::string_view name);

// A file left by a download that did not finish: its name without extension ends in "_tmp".
bool leftoverName(std::string_view name);

}  // namespace zelbus::update
