/*
 * Builds a container as the readers check it and writes it to disk. The text is assembled as a
 * list of lines: the header keys, a header checksum, "[PROGRAM]", the program lines scrambled by
 * one keystream, an empty separator and the CONTROL section. Each checksum is the byte sum of the
 * lines before it, taken without their line ends. WriteOzmFile turns any system_error from the
 * file into a FirmwareError naming the path.
 */
#include "firmware/ozm_writer.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <system_error>

#include "firmware/firmware_error.h"
#include "firmware/ozm_keystream.h"
#include "platform/atomic_file.h"
#include "platform/texts.h"

namespace zelbus {

namespace {


std::uint32_t sumOf(std::string_view line) {
  std::uint32_t sum = 0;
  // Bytes are summed as unsigned values, and the sum wraps modulo 2^32.
  for (const char c : line) sum += static_cast<std::uint8_t>(c);
  return sum;
}

// The readers' integers are 32-bit signed: a sum of 2^31 or more is written as the negative number
// with the same 32 bits.
std::int32_t asInteger(std::uint32_t sum) {
  return static_cast<std::int32_t>(sum);
}

// The key line; a "[" or a line break in the value would end the header's keys there.
std::string keyLine(std::string_view key, const std::string& value) {
  if (value.find_first_of("[\r\n") != std::string::npos)
    throw FirmwareError(
        fmt::format(fmt::runtime(ZT("La valeur de {} ne peut contenir ni {} ni saut de ligne")),
                    key, quoted("[")));
  return fmt::format("{}={}", key, value);
}

}  // namespace

// IDENTIFIANT, FORMAT and COMPATIBLE hold only formatted integers, so only the three text values
// go through keyLine.
std::string OzmContainerText(const OzmHeader& header, const std::vector<std::string>& program) {
  std::vector<std::string> lines{
      "[CONFIGURATION]",
      fmt::format("IDENTIFIANT={}", header.Identifier),
      keyLine("VERSION", header.Version),
      keyLine("MINVERSION", header.MinVersion),
      keyLine("COMMENTS", header.Comments),
      fmt::format("FORMAT={}", header.Format),
      fmt::format("COMPATIBLE={}", fmt::join(header.Compatible, ",")),
  };
  std::uint32_t sum = 0;
  // The header checksum covers "[CONFIGURATION]" and the six key lines, but not its own line.
  for (const std::string& line : lines) sum += sumOf(line);
  lines.push_back(fmt::format("HEADER CHECKSUM={}", asInteger(sum)));
  lines.emplace_back("[PROGRAM]");
  // One keystream serves every line, so each line's key bytes follow on from the previous line's:
  // the lines must be scrambled in program order.
  OzmKeystream keystream;
  for (std::size_t i = 0; i < program.size(); ++i) {
    // Control characters are checked before scrambling, on the plain text. Bytes from 0x80 count
    // as unsigned and pass.
    for (const char c : program[i])
      if (static_cast<std::uint8_t>(c) < 0x20)
        throw FirmwareError(
            fmt::format(fmt::runtime(ZT("Ligne {} du programme : caractère de contrôle")), i));
    lines.push_back(keystream.XorLine(program[i]));
  }
  sum = 0;
  // The file checksum covers every line so far: the header, its checksum line, "[PROGRAM]" and the
  // scrambled lines. It does not cover the separator or the CONTROL section.
  for (const std::string& line : lines) sum += sumOf(line);
  lines.emplace_back();
  lines.emplace_back("[CONTROL]");
  lines.push_back(fmt::format("CHECKSUM={}", asInteger(sum)));
  std::string text;
  // Every line, the last included, ends with CR LF.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void WriteOzmFile(const std::string& path, const OzmHeader& header,
                  const std::vector<std::string>& program) {
  const std::string text = OzmContainerText(header, program);
  try {
    AtomicFile file(path);
    file.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    // The try block wraps the open, the write and the commit, so a system_error from any of them
    // surfaces as one FirmwareError.
    file.Commit();
  } catch (const std::system_error& e) {
    throw FirmwareError(fmt::format(fmt::runtime(ZT("Impossible de créer le fichier {}. {}")),
                                    quoted(path), e.code().message()));
  }
}

}  // namespace zelbus
