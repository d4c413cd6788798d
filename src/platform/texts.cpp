#include "platform/texts.h"

#include <map>
#include <mutex>

namespace zelbus {

namespace {

std::mutex mutex;
TextTranslator translator;
// Translations by the address of their French literal, kept for the program's life.
std::map<const char*, std::string> translations;

}  // namespace

void setTextTranslator(TextTranslator next) {
  std::lock_guard lock(mutex);
  translator = std::move(next);
}

const char* translatedText(const char* french) {
  std::lock_guard lock(mutex);
  if (!translator) return french;
  auto it = translations.find(french);
  if (it == translations.end()) it = translations.emplace(french, translator(french)).first;
  return it->second.c_str();
}

}  // namespace zelbus
