/*
 * Reads a firmware container. The file is read once with its modification time. The lines before
 * "[PROGRAM]" are parsed for the header checksum and configuration keys. A program load then
 * parses the whole file again, checks the CONTROL checksum and descrambles the program lines in
 * order. ParseSections replaces Sections each time, so lookups after the second parse see the
 * whole file. Failure texts come from texts_, chosen by each subclass.
 */
#include "firmware/ozm_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "firmware/firmware_error.h"
#include "firmware/text_lines.h"
#include "platform/text_format.h"
#include "platform/texts.h"

namespace zelbus {

namespace {


constexpr std::string_view kConfiguration = "CONFIGURATION";
constexpr std::string_view kControl = "CONTROL";

// The sum of the byte values of the first `count` lines, line ends not counted.
std::uint32_t sumOfLines(const std::vector<std::string>& lines, int count) {
  std::uint32_t sum = 0;
  // A count beyond the lines stops at the last line, and a negative count sums nothing.
  for (int i = 0; i < count && i < static_cast<int>(lines.size()); ++i)
    for (const char c : lines[static_cast<std::size_t>(i)]) sum += static_cast<std::uint8_t>(c);
  return sum;
}

bool isBlank(char c) {
  // Spaces and all control characters count as blanks.
  return static_cast<unsigned char>(c) <= ' ';
}

const char* cannotRead() {
  return ZT("Impossible de lire le fichier %s. %s");
}

}  // namespace

const char* OzmReader::damagedHeader() {
  return ZT("Entête de fichier endommagée ou incorrecte");
}

OzmReader::Contents OzmReader::readFile(const std::string& file) {
  // Non-blocking, so that a named pipe given by mistake does not hang the open.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file or a path through a non-directory gets its own message; other open errors
    // carry the system's text.
    if (errno == ENOENT || errno == ENOTDIR)
      throw FirmwareError(formatText(ZT("Fichier %s non trouvé"), {file}));
    throw FirmwareError(formatText(cannotRead(), {quoted(file), std::strerror(errno)}));
  }
  Contents contents;
  struct stat status {};
  std::string problem;
  if (::fstat(fd, &status) != 0) {
    problem = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    problem = ZT("Ce n'est pas un fichier.");
  } else {
    contents.modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(status.st_mtim.tv_sec) +
            std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    char buffer[65536];
    for (;;) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count == 0) break;
      if (count < 0) {
        // An interrupted read is retried; another error stops reading and the bytes gathered so
        // far are dropped by the throw below.
        if (errno == EINTR) continue;
        problem = std::strerror(errno);
        break;
      }
      contents.bytes.append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  // The descriptor is closed before any of these errors is thrown.
  if (!problem.empty()) throw FirmwareError(formatText(cannotRead(), {quoted(file), problem}));
  return contents;
}

void OzmReader::ReadHeader(const std::string& file) {
  readHeaderFrom(readFile(file));
}

void OzmReader::readHeaderFrom(const Contents& contents) {
  FileDate = contents.modified;
  std::vector<std::string> header;
  for (std::string& line : SplitLines(contents.bytes)) {
    // The header ends at the first line that starts with "[PROGRAM]"; a line holding it further in
    // is left out of the header and its checksum.
    if (line.starts_with("[PROGRAM]")) break;
    if (line.find("[PROGRAM]") != std::string::npos) continue;
    header.push_back(std::move(line));
  }
  ParseSections(header);
  const std::int32_t expected = GetIntValue(kConfiguration, "HEADER CHECKSUM");
  // GetIntValue above has already thrown if the key is missing, so this sums the header lines
  // before the key's own line.
  if (sumOfLines(header, FindLine(kConfiguration, "HEADER CHECKSUM")) !=
      static_cast<std::uint32_t>(expected))
    fail(texts_.headerChecksum);
  Identifier = GetIntValue(kConfiguration, "IDENTIFIANT");
  Version = GetStrValue(kConfiguration, "VERSION");
  MinVersion = GetStrValue(kConfiguration, "MINVERSION");
  Comments = GetStrValue(kConfiguration, "COMMENTS");
  Format = GetIntValue(kConfiguration, "FORMAT");
  Compatible = SplitCompatibleList(GetStrValue(kConfiguration, "COMPATIBLE"));
}

void OzmReader::LoadProgramInto(const std::string& file, std::vector<std::string>& program) {
  // Cleared first, so any failure below leaves the list empty.
  program.clear();
  const Contents contents = readFile(file);
  readHeaderFrom(contents);
  const std::vector<std::string> lines = SplitLines(contents.bytes);
  ParseSections(lines);
  const int programLine = FindLine("PROGRAM");
  const int controlLine = FindLine(kControl);
  if (programLine < 0 || controlLine < 0) fail(texts_.missingSection);
  const std::int32_t expected = GetIntValue(kControl, "CHECKSUM");
  // The separator line and the CONTROL header lie between the program and the checksum.
  if (sumOfLines(lines, FindLine(kControl, "CHECKSUM") - 2) != static_cast<std::uint32_t>(expected))
    fail(texts_.fileChecksum);
  // The register runs on across lines, so it goes back to the seed before the first program line.
  keystream_.Reset();
  // From the line after the PROGRAM header up to the separator line before CONTROL, which is left
  // out.
  for (int i = programLine + 1; i <= controlLine - 2; ++i)
    program.push_back(DescrambleLine(lines[static_cast<std::size_t>(i)]));
}

int OzmReader::FindLine(std::string_view section, std::string_view key) const {
  for (const TOZMSection& candidate : Sections) {
    if (!SameOzmName(candidate.Name, section)) continue;
    if (!key.empty())
      if (const TOZMKey* found = candidate.FindKey(key)) return found->LineIndex;
    return candidate.LineIndex;
  }
  return -1;
}

const TOZMSection& OzmReader::section(std::string_view name) const {
  for (const TOZMSection& candidate : Sections)
    if (SameOzmName(candidate.Name, name)) return candidate;
  throw FirmwareError(damagedHeader());
}

std::int32_t OzmReader::GetIntValue(std::string_view sectionName, std::string_view key) const {
  const TOZMKey* found = section(sectionName).FindKey(key);
  // A missing integer key counts as a damaged header, while a missing text key uses the subclass's
  // text.
  if (!found) throw FirmwareError(damagedHeader());
  return found->IntValue();
}

const std::string& OzmReader::GetStrValue(std::string_view sectionName,
                                          std::string_view key) const {
  const TOZMKey* found = section(sectionName).FindKey(key);
  if (!found) fail(texts_.missingTextKey);
  return found->Value;
}

void OzmReader::ParseSections(const std::vector<std::string>& lines) {
  Sections = ParseOzmSections(lines);
}

void OzmReader::fail(const char* text) const {
  throw FirmwareError(text);
}

// Items are split by blanks or commas. A quoted item keeps blanks and commas, reads "" as one
// quote and, if unclosed, takes the rest: A, "B ""x""", gives A, B "x" and an empty last item.
std::vector<std::string> SplitCompatibleList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < text.size()) {
    std::string item;
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            item += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        item += text[i];
      }
    } else {
      const std::size_t start = i;
      while (i < text.size() && !isBlank(text[i]) && text[i] != ',') ++i;
      item = text.substr(start, i - start);
    }
    items.push_back(std::move(item));
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      // A comma at the very end still closes an empty last item.
      if (i + 1 == text.size()) items.emplace_back();
      ++i;
      skipBlanks();
    }
  }
  return items;
}

}  // namespace zelbus
