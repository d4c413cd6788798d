#pragma once

#include <string>
#include <string_view>

// Texts of the instrument database are Windows-1252 inside the model, as its files hold them;
// what a user reads and what tag 20 carries is UTF-8.
namespace zelbus::text1252 {

// Windows-1252 bytes from UTF-8; characters the code page lacks become '?'.
std::string fromUtf8(std::string_view utf8);
// UTF-8 from Windows-1252 bytes.
std::string toUtf8(std::string_view text1252);
// Windows-1252 bytes from UTF-16 code units.
std::string fromUtf16(std::u16string_view utf16);
// Upper and lower case of Windows-1252 text, accented letters included.
std::string toUpper(std::string_view text1252);
std::string toLower(std::string_view text1252);
char upperOf(char c);
// Whether every byte is ASCII: the UTF-8 and Windows-1252 forms are then the same.
bool isAscii(std::string_view text);

}  // namespace zelbus::text1252
