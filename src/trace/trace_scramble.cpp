/*
 * Chains each byte to the one before it: a byte is XORed with doubled() of the previous plain
 * byte, starting from a fixed seed. Scrambler also rewrites line breaks as CR LF. Unscrambler
 * holds back a trailing CR or CR LF until a later piece or End shows whether it closed the file.
 */
#include "trace/trace_scramble.h"

#include "platform/scrambling.h"

namespace zelbus::trace {

namespace {
// Shifts left one bit, and XORs in the polynomial when the top bit falls off.
std::uint8_t doubled(std::uint8_t p) {
  const bool carry = (p & 0x80) != 0;
  p = static_cast<std::uint8_t>(p << 1);
  return carry ? static_cast<std::uint8_t>(p ^ scrambling::kTracePolynomial) : p;
}
}  // namespace

Scrambler::Scrambler() : previous_(scrambling::kTraceStart) {}

void Scrambler::Add(std::string_view text, std::string& file) {
  file.reserve(file.size() + text.size());
  for (const char c : text) {
    const auto plain = static_cast<std::uint8_t>(c);
    const auto scrambled = static_cast<char>(plain ^ doubled(previous_));
    // The chain runs on plain bytes, which are the bytes the Unscrambler recovers, so both
    // directions key on the same value.
    previous_ = plain;
    if (ended_) continue;
    const bool afterReturn = skipLineFeed_;
    skipLineFeed_ = false;
    if (scrambled == '\0') {
      ended_ = true;
    } else if (scrambled == '\r' || scrambled == '\n') {
      // An LF right after a written CR belongs to the same break, even when it comes in the next
      // piece.
      if (scrambled == '\n' && afterReturn) continue;
      file += "\r\n";
      lineOpen_ = false;
      skipLineFeed_ = scrambled == '\r';
    } else {
      file += scrambled;
      lineOpen_ = true;
    }
  }
}

void Scrambler::End(std::string& file) {
  if (lineOpen_) file += "\r\n";
  lineOpen_ = false;
}

Unscrambler::Unscrambler() : previous_(scrambling::kTraceStart) {}

void Unscrambler::unscramble(std::string_view bytes, std::string& text) {
  for (const char c : bytes) {
    if (c == '\0') {
      ended_ = true;
      return;
    }
    const auto plain = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ doubled(previous_));
    text += static_cast<char>(plain);
    previous_ = plain;
  }
}

void Unscrambler::Add(std::string_view bytes, std::string& text) {
  if (ended_ || bytes.empty()) return;
  // A piece that is a lone LF after a held CR completes a possible closing CR LF, which stays
  // held.
  if (held_ == "\r" && bytes == "\n") {
    held_ = "\r\n";
    return;
  }
  text.reserve(text.size() + held_.size() + bytes.size());
  unscramble(held_, text);
  held_.clear();
  // The line break written after the last line is the file's, not the text's.
  const std::size_t keep = bytes.ends_with("\r\n") ? 2 : bytes.ends_with('\r') ? 1 : 0;
  // For example, bytes a b CR LF unscramble a and b and hold CR LF. The next piece unscrambles the
  // held bytes first as text, while End drops them.
  unscramble(bytes.substr(0, bytes.size() - keep), text);
  if (!ended_) held_ = bytes.substr(bytes.size() - keep);
}

void Unscrambler::End(std::string& text) {
  // A lone held CR was no closing CR LF, so it is still text.
  if (!ended_ && held_ != "\r\n") unscramble(held_, text);
  held_.clear();
  ended_ = true;
}

std::string ScrambleText(std::string_view text) {
  Scrambler scrambler;
  std::string file;
  scrambler.Add(text, file);
  scrambler.End(file);
  return file;
}

std::string UnscrambleText(std::string_view bytes) {
  Unscrambler unscrambler;
  std::string text;
  unscrambler.Add(bytes, text);
  unscrambler.End(text);
  return text;
}

}  // namespace zelbus::trace
