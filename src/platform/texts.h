#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zelbus {

// The system's texts are written in French; a front end that shows another language installs
// a translator once at start, and every text marked ZT comes back translated (the French text is
// its key in the translation files, which collect the marked texts). A text with fields is
// translated before they are filled: fmt::format(fmt::runtime(ZT("... {} ...")), ...).
using TextTranslator = std::function<std::string(const char* french)>;
void setTextTranslator(TextTranslator translator);
// The translation of `french`, or `french` itself when none is installed. The result lives as
// long as the program.
const char* translatedText(const char* french);

// A file's name between double quotes, as the texts show it. The quotes stay out of the marked
// texts: the translation files take their ids as they stand.
inline std::string quoted(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

}  // namespace zelbus

#define ZT(text) ::zelbus::translatedText(text)
