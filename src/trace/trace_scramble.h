#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The chained scrambling of ".ctc" trace files.
namespace zelbus::trace {

// Scrambles a text given in pieces into a file's bytes: the text scrambled byte by byte, then
// split into lines at CR, LF or CR LF, each written back with CR LF. A scrambled byte that is a
// line break or a zero is changed by that split, as the format has always done: such a text does
// not read back whole.
class Scrambler {
 public:
  Scrambler();
  // Appends the file bytes of the next piece of text to `file`.
  void Add(std::string_view text, std::string& file);
  // Appends the line break that ends the file.
  void End(std::string& file);

 private:
  std::uint8_t previous_;
  bool skipLineFeed_ = false;  // a scrambled CR was written as CR LF; an LF after it is the same
  bool lineOpen_ = false;
  bool ended_ = false;  // a scrambled zero ends the text
};

// Unscrambles a file given in pieces: the text without the line break written after the last
// line; a zero byte ends it.
class Unscrambler {
 public:
  Unscrambler();
  // Appends the text of the next bytes to `text`.
  void Add(std::string_view bytes, std::string& text);
  // The end of the file: appends the rest of the text.
  void End(std::string& text);

 private:
  void unscramble(std::string_view bytes, std::string& text);

  std::uint8_t previous_;
  // The file's last bytes while they may be its closing CR LF.
  std::string held_;
  bool ended_ = false;
};

// The same for a whole text or file.
std::string ScrambleText(std::string_view text);
std::string UnscrambleText(std::string_view bytes);

}  // namespace zelbus::trace
