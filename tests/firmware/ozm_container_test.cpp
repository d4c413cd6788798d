/*
 * Checks the OZM firmware container, a text file with a CONFIGURATION section of header keys, a
 * PROGRAM section of scrambled record lines and a CONTROL section, guarded by a header checksum
 * and a file checksum. Containers built by OzmContainerText or WriteOzmFile are read back by two
 * readers, TOZMFlashFile and TFileNav. They are then damaged line by line to compare the error
 * each reader gives. Helpers compute byte sums over line text, reseal damaged lines so that only
 * the intended fault remains, and find lines by prefix.
 */
#include <gtest/gtest.h>

#include <functional>

#include "firmware/file_nav.h"
#include "firmware/firmware_error.h"
#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_keystream.h"
#include "firmware/ozm_writer.h"
#include "firmware/text_lines.h"
#include "firmware/upload_payload.h"
#include "formula/conversion.h"
#include "support/error_of.h"
#include "support/temp_folder.h"

namespace zelbus {
namespace {

using test::TempFolder;

using test::errorOf;

// Adds the byte values of the first count lines with line ends excluded, so the sums do not depend
// on how lines end.
std::uint32_t sumOf(const std::vector<std::string>& lines, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (const char c : lines[i]) sum += static_cast<std::uint8_t>(c);
  return sum;
}

// The lines with both checksums set as the format defines them: HEADER CHECKSUM over the lines
// above it, CHECKSUM over the lines down to the third above it.
std::vector<std::string> sealed(std::vector<std::string> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("HEADER CHECKSUM="))
      lines[i] = "HEADER CHECKSUM=" + std::to_string(sumOf(lines, i));
    else if (lines[i].starts_with("CHECKSUM="))
      lines[i] = "CHECKSUM=" + std::to_string(sumOf(lines, i < 2 ? 0 : i - 2));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

const std::vector<std::string> kProgram = {
    "S2140100000200400201200201800000000000000002",
    "S2140100105A454C4255532054455354203200000053",
    "S804000000FB",
};

OzmHeader demoHeader() {
  OzmHeader header;
  header.Identifier = 12;
  header.Version = "2.0";
  header.MinVersion = "1.8";
  header.Comments = "Lissage \xE9tendu";  // "étendu" in Windows-1252
  header.Format = 0;
  header.Compatible = {13, 14};
  return header;
}

// The lines of a container as our writer makes it.
std::vector<std::string> containerLines(const std::vector<std::string>& program = kProgram) {
  return SplitLines(OzmContainerText(demoHeader(), program));
}

std::size_t indexOf(const std::vector<std::string>& lines, std::string_view prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with(prefix)) return i;
  // A missing prefix fails the test but still returns 0, so the caller goes on using the first
  // line.
  ADD_FAILURE() << prefix << " not found";
  return 0;
}

class OzmContainer : public testing::Test {
 protected:
  // Every call writes to the same file, so each write replaces the previous container.
  std::string write(const std::string& text) {
    const std::string path = folder.file("test.ozm");
    test::writeBytes(path, {text.begin(), text.end()});
    return path;
  }
  std::string write(const std::vector<std::string>& lines) { return write(joined(lines)); }

  TempFolder folder;
};

TEST_F(OzmContainer, SectionsAndKeys) {
  TOZMFlashFile file;
  file.ParseSections({
      "; en-tête",          // 0
      "[CONFIGURATION]",    // 1
      "HEADER CHECKSUM=5",  // 2: one key name, space included
      " VERSION = 2.0",     // 3: name " VERSION ", value " 2.0"
      "=orphan",            // 4: "=" first: not a key
      "A=b=c",              // 5: the value runs past further "="
      "[]",                 // 6: too short for a header, but its "[" ends the keys
      "X=1",                // 7
      "[Program]",          // 8: no keys in the program
      "P=1",                // 9
      "[a]b]",              // 10: first "]" not last: not a header
      "[CONTROL]",          // 11
      "CHECKSUM=$1F",       // 12
      "[control]",          // 13: a second section of the same name
      "CHECKSUM=7",         // 14
  });
  // There are four sections: "[]" and "[a]b]" are not headers, and the two CONTROL sections that
  // differ only in case stay separate.
  ASSERT_EQ(file.Sections.size(), 4u);
  EXPECT_EQ(file.Sections[1].Name, "Program");
  EXPECT_TRUE(file.Sections[1].Keys.empty());
  const auto& keys = file.Sections[0].Keys;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].Name, "HEADER CHECKSUM");
  EXPECT_EQ(keys[1].Name, " VERSION ");
  EXPECT_EQ(keys[1].Value, " 2.0");
  EXPECT_EQ(keys[2].Name, "A");
  EXPECT_EQ(keys[2].Value, "b=c");

  // Section and key names match regardless of case, but spaces are kept, so "VERSION" never
  // matches " VERSION ".
  EXPECT_EQ(file.FindLine("configuration", "header checksum"), 2);
  EXPECT_EQ(file.FindLine("CONFIGURATION", "VERSION"), 1);  // missing key: the section's line
  EXPECT_EQ(file.FindLine("CONFIGURATION", "X"), 1);
  EXPECT_EQ(file.FindLine("PROGRAM"), 8);
  EXPECT_EQ(file.FindLine("Control", "Checksum"), 12);  // the first match
  EXPECT_EQ(file.FindLine("MISSING"), -1);
  // The value "$1F" is hexadecimal and gives 31.
  EXPECT_EQ(file.GetIntValue("CONTROL", "CHECKSUM"), 31);
  // A text key that is missing throws instead of falling back to the section line.
  EXPECT_EQ(errorOf([&] { file.GetStrValue("CONFIGURATION", "VERSION"); }),
            "Entête de fichier endommagée ou incorrecte");
}

TEST(OzmInteger, DecimalOrHexadecimalAfterDollar) {
  // A "$" prefix marks hexadecimal read as 32 bits, so $FFFFFFFF wraps to -1, while decimal text
  // must fit in int32.
  const std::pair<const char*, std::int32_t> good[] = {{"12", 12},
                                                       {"-5", -5},
                                                       {"+7", 7},
                                                       {"$1f", 31},
                                                       {"$FFFFFFFF", -1},
                                                       {"2147483647", 2147483647},
                                                       {"-2147483648", INT32_MIN}};
  for (const auto& [text, value] : good) EXPECT_EQ(ParseOzmInteger(text), value) << text;
  // Refused: surrounding spaces, a 0x prefix, bare hex digits, a lone sign or "$", and anything
  // outside the 32-bit range.
  for (const char* text : {"", " 12", "12 ", "0x1F", "1F", "$", "-", "2147483648", "$100000000"})
    EXPECT_THROW(ParseOzmInteger(text), ConversionError) << text;
  EXPECT_EQ(errorOf([] { ParseOzmInteger("12 "); }), "'12 ' n'est pas une valeur entière correcte");
}

TEST(OzmCompatible, CommasSpacesAndQuotes) {
  // Items split on commas or spaces; quotes keep spaces inside an item and a doubled quote stands
  // for one quote; a trailing comma yields an empty item, and empty text yields no items.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"13,14", {"13", "14"}},       {" 13 , 14 15", {"13", "14", "15"}},
      {"\"1 3\",14", {"1 3", "14"}}, {"\"a\"\"b\"", {"a\"b"}},
      {"13,", {"13", ""}},           {"", {}},
  };
  for (const auto& [text, items] : cases) EXPECT_EQ(SplitCompatibleList(text), items) << text;
}

TEST_F(OzmContainer, HeaderChecksumCountsEveryLineAboveItsKey) {
  // The key first in its section: the lines above it are the section header and a preamble; a
  // line that mentions "[PROGRAM]" is left out of the header.
  std::vector<std::string> header = {
      "; Maintix",   "; voir [PROGRAM]", "[CONFIGURATION]", "HEADER CHECKSUM=", "IDENTIFIANT=12",
      "VERSION=2.0", "MINVERSION=1.8",   "COMMENTS=",       "FORMAT=0",         "COMPATIBLE=",
  };
  const std::uint32_t expected = sumOf({"; Maintix", "[CONFIGURATION]"}, 2);
  header[3] = "HEADER CHECKSUM=" + std::to_string(expected);
  TOZMFlashFile file;
  EXPECT_NO_THROW(file.ReadHeader(write(header)));
  EXPECT_EQ(file.Identifier, 12);
  // A sum just one too high is enough for the header to be refused.
  header[3] = "HEADER CHECKSUM=" + std::to_string(expected + 1);
  EXPECT_EQ(errorOf([&] { file.ReadHeader(write(header)); }),
            "Entête de fichier endommagée ou incorrecte");
}

TEST_F(OzmContainer, CommentWithBracketHidesTheKeysBelow) {
  std::vector<std::string> lines = containerLines();
  const std::size_t comments = indexOf(lines, "COMMENTS=");
  lines[comments] = "COMMENTS=voir [notice]";
  // The header checksum moves above the comment, so that it is still found.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(indexOf(lines, "HEADER CHECKSUM=")));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(comments), "HEADER CHECKSUM=");
  // Resealing keeps both checksums right, so the failure comes only from the bracket in the
  // comment.
  const std::string path = write(sealed(lines));
  // The comment line itself ends the keys: COMMENTS, a text, is the first one missing.
  TOZMFlashFile flash;
  EXPECT_EQ(errorOf([&] { flash.ReadHeader(path); }), "Entête de fichier endommagée ou incorrecte");
  // VERSION sits above the comment, so it was read before the failure.
  EXPECT_EQ(flash.Version, "2.0");
  // FORMAT lies below the comment line and is not found, so FindLine falls back to the section's
  // line.
  EXPECT_EQ(flash.FindLine("CONFIGURATION", "FORMAT"), flash.FindLine("CONFIGURATION"));
  TFileNav nav;
  // TFileNav refuses the same header with its shorter text.
  EXPECT_EQ(errorOf([&] { nav.ReadHeader(path); }), "erreur");
  // Our writer refuses to make such a header.
  OzmHeader header = demoHeader();
  header.Comments = "voir [notice]";
  EXPECT_EQ(errorOf([&] { OzmContainerText(header, kProgram); }),
            "La valeur de COMMENTS ne peut contenir ni \"[\" ni saut de ligne");
}

TEST_F(OzmContainer, PackedContainerLoadsBackWithBothReaders) {
  ProgramImage image;
  // The image has two runs: 40 bytes at 0x0400 and three bytes at 0x1000.
  image.Add(0x0400, std::vector<std::uint8_t>(40, 0x5A));
  image.Add(0x1000, std::vector<std::uint8_t>{0x01, 0xFF, 0x02});
  for (const int format : {0, 1}) {
    SCOPED_TRACE(format);
    OzmHeader header = demoHeader();
    header.Format = format;
    const std::vector<std::string> program = MakeRecordLines(image, format);
    const std::string path = folder.file("speedo.ozm");
    WriteOzmFile(path, header, program);
    TOZMFlashFile flash;
    // LoadProgram reads the header and unscrambles the program lines, which must equal the lines
    // written.
    flash.LoadProgram(path);
    EXPECT_EQ(flash.ProgramLines, program);
    EXPECT_EQ(flash.Identifier, 12);
    EXPECT_EQ(flash.Version, "2.0");
    EXPECT_EQ(flash.MinVersion, "1.8");
    EXPECT_EQ(flash.Comments, "Lissage \xE9tendu");
    EXPECT_EQ(flash.Format, format);
    EXPECT_EQ(flash.Compatible, (std::vector<std::string>{"13", "14"}));
    ProgramImage uploaded;
    for (const std::string& line : flash.ProgramLines) {
      const UploadPayload payload = format == 0 ? DecodeS2Record(line) : DecodeHexRecord(line);
      // Only non-empty payloads are added, so lines without data change nothing.
      if (!payload.empty()) uploaded.Add(PayloadAddress(payload), PayloadData(payload));
    }
    EXPECT_EQ(uploaded.Runs(), image.Runs());
    TFileNav nav;
    std::vector<std::string> navProgram;
    // TFileNav returns the same unscrambled lines through its output argument.
    nav.LoadProgram(path, navProgram);
    EXPECT_EQ(navProgram, program);
  }
}

TEST_F(OzmContainer, LineEndsDoNotCount) {
  for (const char* end : {"\n", "\r"}) {
    TOZMFlashFile file;
    // The sums leave line ends out, so files with bare LF or bare CR ends read the same as the
    // writer's CR LF.
    file.LoadProgram(write(joined(containerLines(), end)));
    EXPECT_EQ(file.ProgramLines, kProgram);
  }
}

TEST_F(OzmContainer, ProgramLinesAreScrambledByOneRunningKeystream) {
  const std::string line = kProgram[0];
  // Using the same plain line twice shows that the keystream is not restarted for each line.
  const std::vector<std::string> lines = containerLines({line, line});
  const std::size_t first = indexOf(lines, "[PROGRAM]") + 1;
  const std::string& a = lines[first];
  const std::string& b = lines[first + 1];
  ASSERT_EQ(a.size(), line.size());
  EXPECT_NE(a, b);  // the register runs on from one line to the next
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Each character is XORed with a key from 1 to 31, so no character is left unchanged.
    const int key = static_cast<std::uint8_t>(a[i] ^ line[i]);
    EXPECT_GE(key, 1);
    EXPECT_LT(key, 32);
  }
  OzmKeystream keystream;
  std::uint8_t previous = 0;
  for (int i = 0; i < 1000; ++i) {
    // With limit 32 the keystream never repeats a byte twice in a row over these 1000 draws, and a
    // limit of 2 is refused.
    const std::uint8_t key = keystream.NextKeyByte(32);
    EXPECT_NE(key, previous);
    previous = key;
  }
  EXPECT_THROW(keystream.NextKeyByte(2), std::invalid_argument);
}

TEST_F(OzmContainer, WithoutSeparatorTheLastProgramLineIsLost) {
  std::vector<std::string> lines = containerLines();
  const std::size_t control = indexOf(lines, "[CONTROL]");
  // Erases the line just above [CONTROL], the one between the last program line and that section.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(control) - 1);
  lines = sealed(lines);
  TOZMFlashFile file;
  file.LoadProgram(write(lines));
  EXPECT_EQ(file.ProgramLines, std::vector<std::string>(kProgram.begin(), kProgram.end() - 1));
  // That line is outside the checksum too: changing it leaves the file correct.
  lines[control - 2][0] ^= 1;
  EXPECT_NO_THROW(file.LoadProgram(write(lines)));
}

struct FailureCase {
  const char* what;
  // Whether the checksums are set right after the damage.
  bool reseal;
  std::function<void(std::vector<std::string>&)> damage;
  // The exact messages expected from TOZMFlashFile and from TFileNav, which word the same fault
  // differently.
  const char* flashText;
  const char* navText;
};

void replaceLine(std::vector<std::string>& lines, std::string_view prefix, std::string line) {
  lines[indexOf(lines, prefix)] = std::move(line);
}

void eraseLine(std::vector<std::string>& lines, std::string_view prefix) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(indexOf(lines, prefix)));
}

TEST_F(OzmContainer, FailureTextsOfBothReaders) {
  const char* header = "Entête de fichier endommagée ou incorrecte";
  // Cases without reseal damage a checksummed line but keep the old sums, so a checksum is what
  // fails; the others reseal, so only the missing or wrong key or section is seen.
  const FailureCase cases[] = {
      {"header checksum wrong", false, [](auto& l) { replaceLine(l, "VERSION=", "VERSION=2.1"); },
       header, "erreur"},
      {"section missing", true, [](auto& l) { replaceLine(l, "[CONFIGURATION]", "[CONFIG]"); },
       header, header},
      {"integer key missing", true, [](auto& l) { eraseLine(l, "IDENTIFIANT="); }, header, header},
      {"text key missing", true, [](auto& l) { eraseLine(l, "VERSION="); }, header, "erreur"},
      {"program missing", true, [](auto& l) { replaceLine(l, "[PROGRAM]", "[PROGRAMME]"); },
       "Fichier endommagé ou incorrect",
       "Erreur lors de la vérification du fichier. Le fichier est endommagé."},
      {"control missing", true, [](auto& l) { replaceLine(l, "[CONTROL]", "[CONTROLE]"); },
       "Fichier endommagé ou incorrect",
       "Erreur lors de la vérification du fichier. Le fichier est endommagé."},
      {"file checksum wrong", false, [](auto& l) { l[indexOf(l, "[PROGRAM]") + 1][5] ^= 1; },
       "Fichier endommagé ou incorrect",
       "Erreur lors du contrôle du fichier. Le fichier est endommagé."},
      {"checksum key missing", true, [](auto& l) { replaceLine(l, "CHECKSUM=", "SOMME=0"); },
       header, header},
      {"not a number", true, [](auto& l) { replaceLine(l, "FORMAT=", "FORMAT=S2"); },
       "'S2' n'est pas une valeur entière correcte", "'S2' n'est pas une valeur entière correcte"},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.what);
    std::vector<std::string> lines = containerLines();
    failure.damage(lines);
    if (failure.reseal) lines = sealed(lines);
    const std::string path = write(lines);
    TOZMFlashFile flash;
    flash.ProgramLines = {"left over"};
    EXPECT_EQ(errorOf([&] { flash.LoadProgram(path); }), failure.flashText);
    EXPECT_TRUE(flash.ProgramLines.empty());
    TFileNav nav;
    std::vector<std::string> program{"left over"};
    EXPECT_EQ(errorOf([&] { nav.LoadProgram(path, program); }), failure.navText);
    EXPECT_TRUE(program.empty());
  }
  const std::string missing = folder.file("absent.ozm");
  // Both readers name the path of a missing file in the same text.
  EXPECT_EQ(errorOf([&] { TOZMFlashFile().ReadHeader(missing); }),
            "Fichier " + missing + " non trouvé");
  std::vector<std::string> program;
  EXPECT_EQ(errorOf([&] { TFileNav().LoadProgram(missing, program); }),
            "Fichier " + missing + " non trouvé");
  // A folder passed as the file also fails, as a FirmwareError.
  EXPECT_THROW(TOZMFlashFile().ReadHeader(folder.path().string()), FirmwareError);
}

}  // namespace
}  // namespace zelbus
