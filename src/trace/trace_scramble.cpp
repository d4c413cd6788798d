#include "trace/trace_scramble.h"

#include <cstdint>

#include "platform/scrambling.h"

namespace zelbus::trace {

namespace {
std::uint8_t doubled(std::uint8_t p) {
  const bool carry = (p & 0x80) != 0;
  p = static_cast<std::uint8_t>(p << 1);
  return carry ? static_cast<std::uint8_t>(p ^ scrambling::kTracePolynomial) : p;
}
}  // namespace

std::string ScrambleText(std::string_view text) {
  std::string scrambled;
  scrambled.reserve(text.size());
  std::uint8_t previous = scrambling::kTraceStart;
  for (const char c : text) {
    const auto plain = static_cast<std::uint8_t>(c);
    scrambled += static_cast<char>(plain ^ doubled(previous));
    previous = plain;
  }
  // Written as lines: a zero ends the text, every line break becomes CR LF.
  std::string file;
  file.reserve(scrambled.size() + 2);
  std::size_t i = 0;
  bool lineOpen = false;
  for (; i < scrambled.size() && scrambled[i] != '\0'; ++i) {
    const char c = scrambled[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < scrambled.size() && scrambled[i + 1] == '\n') ++i;
      file += "\r\n";
      lineOpen = false;
    } else {
      file += c;
      lineOpen = true;
    }
  }
  if (lineOpen) file += "\r\n";
  return file;
}

std::string UnscrambleText(std::string_view bytes) {
  // The line break written after the last line is the file's, not the text's.
  if (bytes.ends_with("\r\n")) bytes.remove_suffix(2);
  std::string text;
  text.reserve(bytes.size());
  std::uint8_t previous = scrambling::kTraceStart;
  for (const char c : bytes) {
    if (c == '\0') break;
    const auto plain = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ doubled(previous));
    text += static_cast<char>(plain);
    previous = plain;
  }
  return text;
}

}  // namespace zelbus::trace
