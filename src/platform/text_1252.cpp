/*
 * Converts between Windows-1252 bytes, UTF-8 and UTF-16, and changes the case of Windows-1252
 * text. Bytes below 0x80 and from 0xA0 up are their own code points; bytes 0x80..0x9F go through
 * kHigh, which byteFor searches in reverse, so a byte turned into a code point by codePoint comes
 * back unchanged. Characters the code page lacks, and broken UTF-8, become '?'.
 */
#include "platform/text_1252.h"

#include <array>
#include <cstdint>

namespace zelbus::text1252 {

namespace {

// Code points of bytes 0x80..0x9F; 0 marks the five bytes the code page leaves undefined,
// read as the control character of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t codePoint(unsigned char byte) {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  // An undefined slot (0) yields the byte itself as a control code point.
  return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : byte;
}

char byteFor(char32_t point) {
  if (point < 0x80 || (point >= 0xA0 && point <= 0xFF)) return static_cast<char>(point);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == point || (kHigh[i] == 0 && point == 0x80 + i))
      return static_cast<char>(0x80 + i);
  return '?';
}

// At most three bytes are written, enough for codePoint's results, which stay below 0x10000.
void appendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

bool isAscii(std::string_view text) {
  for (unsigned char byte : text)
    if (byte >= 0x80) return false;
  return true;
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char byte : text) appendUtf8(out, codePoint(byte));
  return out;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Bytes that follow the lead: 0xC3 gives 1, 0xE2 gives 2; a continuation byte, or 0xF8 and up,
    // gives -1.
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // Truncated when the last expected byte lies past the end: a two-byte lead as the final byte
    // has i+1 equal to the size.
    const bool truncated = extra > 0 && i + static_cast<std::size_t>(extra) >= utf8.size();
    if (extra < 0 || truncated) {
      // A broken sequence: one replacement for its lead byte.
      out += '?';
      ++i;
      continue;
    }
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes and each continuation adds
    // 6: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      point = point << 6 | (next & 0x3F);
    }
    if (!valid) {
      out += '?';
      // Only the lead is skipped, so the bytes after it are read again as leads.
      ++i;
      continue;
    }
    out += byteFor(point);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string fromUtf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // A surrogate pair consumes two units and gives one '?'; a lone surrogate goes to byteFor,
    // which also gives '?'.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      ++i;  // a pair outside the basic plane: no Windows-1252 byte for it
      out += '?';
      continue;
    }
    out += byteFor(unit);
  }
  return out;
}

char upperOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'a' && byte <= 'z') return static_cast<char>(byte - 32);
  // à..þ except ÷; š, œ, ž; ÿ.
  if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return static_cast<char>(byte - 32);
  // 0x9A, 0x9C and 0x9E sit 16 above their capitals; 0xFF's capital is at 0x9F.
  if (byte == 0x9A || byte == 0x9C || byte == 0x9E) return static_cast<char>(byte - 16);
  if (byte == 0xFF) return static_cast<char>(0x9F);
  return c;
}

namespace {
char lowerOf(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 'A' && byte <= 'Z') return static_cast<char>(byte + 32);
  // The inverse of upperOf: 0xC0..0xDE except 0xD7 up by 32, 0x8A, 0x8C, 0x8E up by 16, 0x9F to
  // 0xFF.
  if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<char>(byte + 32);
  if (byte == 0x8A || byte == 0x8C || byte == 0x8E) return static_cast<char>(byte + 16);
  if (byte == 0x9F) return static_cast<char>(0xFF);
  return c;
}
}  // namespace

std::string toUpper(std::string_view text1252) {
  std::string out(text1252);
  for (char& c : out) c = upperOf(c);
  return out;
}

std::string toLower(std::string_view text1252) {
  std::string out(text1252);
  for (char& c : out) c = lowerOf(c);
  return out;
}

}  // namespace zelbus::text1252
