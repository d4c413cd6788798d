/*
 * Builds the "fw" command group. "pack" turns a program image into an .ozm container, "inspect"
 * prints a container's header and the address zones its data records cover, and "verify" checks
 * its records; "upload" and "box-update" are added by their own functions. The three local
 * subcommands share one FwOptions, which CLI11 fills before it runs the single required
 * subcommand's callback. "pack" first checks both versions, then loads the image, encodes it as S2
 * or Intel HEX records and writes the header and lines to the output. "inspect" decodes the same
 * records back with the same 0 = S2 mapping.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "platform/text_1252.h"
#include "firmware/image_file.h"
#include "firmware/ozm_flash_file.h"
#include "firmware/ozm_writer.h"
#include "firmware/program_check.h"
#include "firmware/upload_payload.h"
#include "platform/atomic_file.h"

namespace zelbus::cli {

namespace {

// Filled by the pack, inspect and verify options together; each subcommand reads only the fields
// it registered. The id is held to 0..255 by CLI::Range, and the format to "s2" or "hex".
struct FwOptions {
  int id = 0;
  std::string version;
  std::string minVersion;
  std::vector<int> compatible;
  std::string comments;
  std::string format;
  std::string image;
  std::string base;
  std::string output;
  std::string file;
};

// An address written in decimal, or in hexadecimal after "0x" or "$".
std::uint32_t parseAddress(const std::string& text) {
  std::string_view digits = text;
  int base = 10;
  // "0x1F" and "$1F" both give 31. "1F" fails, because base 10 stops at the F and leaves text
  // unread.
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  } else if (digits.starts_with('$')) {
    digits.remove_prefix(1);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // "0x" or "$" alone leaves digits empty and is rejected. So are a value above the uint32 range
  // (result_out_of_range) and any trailing characters.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw std::invalid_argument(fmt::format("adresse incorrecte : {}", text));
  return value;
}

// A version as "major.minor", both decimal; the minimum version is compared with the
// instrument's, which counts in tenths, so its minor is one digit.
std::pair<unsigned, unsigned> parseVersion(const std::string& text, const std::string& what,
                                           bool tenths) {
  const auto number = [](std::string_view digits) -> std::optional<unsigned> {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return std::nullopt;
    return value;
  };
  const std::size_t point = text.find('.');
  std::optional<unsigned> major, minor;
  // With tenths the minor must be exactly one character after the point: "1.8" passes, "1.10" and
  // "1." do not. Without tenths, "2.10" is read as (2, 10).
  if (point != std::string::npos && (!tenths || text.size() == point + 2)) {
    // An empty side such as ".5" or "2." makes number() return nullopt, and the throw below
    // reports it.
    major = number(std::string_view(text).substr(0, point));
    minor = number(std::string_view(text).substr(point + 1));
  }
  if (!major || !minor)
    throw std::invalid_argument(fmt::format(
        "{} « {} » incorrecte : {} attendus, ex. 2.0", what, text,
        tenths ? "un nombre, un point et un chiffre" : "deux nombres séparés par un point"));
  return {*major, *minor};
}

// The versions of a container to pack: well written, the minimum not above the version.
void checkVersions(const FwOptions& options) {
  const auto version = parseVersion(options.version, "Version", false);
  const auto minimum = parseVersion(options.minVersion, "Version minimale", true);
  // The pairs compare major first, then minor. With version 2.0, a minimum of 1.8 is (1,8) < (2,0)
  // and passes; 2.1 fails. Since minors are numbers, 2.9 is below 2.10.
  if (minimum > version)
    throw std::invalid_argument(fmt::format("Version minimale {} au-dessus de la version {}",
                                            options.minVersion, options.version));
}

void pack(const FwOptions& options) {
  // Called before the image is loaded or anything is written.
  RefuseOutputOverInput(options.image, options.output);
  // An empty --base leaves the load address unset for LoadImageFile. A malformed one throws here,
  // before the image is read.
  const std::optional<std::uint32_t> base =
      options.base.empty() ? std::nullopt : std::optional(parseAddress(options.base));
  OzmHeader header;
  header.Identifier = options.id;
  // The header stores these strings in code page 1252; inspect converts them back to UTF-8 for
  // printing.
  header.Version = text1252::fromUtf8(options.version);
  header.MinVersion = text1252::fromUtf8(options.minVersion);
  header.Comments = text1252::fromUtf8(options.comments);
  // 0 means S2 records and 1 Intel HEX. CLI11 admits only "s2" or "hex", so any value that is not
  // "s2" is "hex".
  header.Format = options.format == "s2" ? 0 : 1;
  header.Compatible.assign(options.compatible.begin(), options.compatible.end());
  const ProgramImage image = LoadImageFile(options.image, base);
  const std::vector<std::string> lines = MakeRecordLines(image, header.Format);
  WriteOzmFile(options.output, header, lines);
  fmt::print("écrit : {} ({} enregistrements, {} octets)\n", options.output, lines.size() - 1,
             image.ByteCount());
}

// Local time as dd/mm/yyyy hh:mm:ss through POSIX localtime_r. The 19 characters fit the 32-byte
// buffer.
std::string dateText(std::chrono::system_clock::time_point date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

void inspect(const FwOptions& options) {
  TOZMFlashFile container;
  container.LoadProgram(options.file);
  fmt::print("fichier : {}\n", options.file);
  fmt::print("identifiant : {}\n", container.Identifier);
  fmt::print("version : {}\n", text1252::toUtf8(container.Version));
  fmt::print("version minimale : {}\n", text1252::toUtf8(container.MinVersion));
  fmt::print("compatibles : {}\n",
             container.Compatible.empty()
                 ? std::string("aucun")
                 : text1252::toUtf8(fmt::format("{}", fmt::join(container.Compatible, ", "))));
  fmt::print("commentaires : {}\n", text1252::toUtf8(container.Comments));
  fmt::print("format : {} ({})\n", container.Format == 0 ? "S2" : "Intel HEX", container.Format);
  // The container holds no date of its own: this is the file's.
  fmt::print("fichier modifié le : {}\n", dateText(container.FileDate));
  // The zones the upload writes: the data records merged where they touch or overlap.
  std::map<std::uint32_t, std::uint64_t> zones;
  std::size_t records = 0;
  std::size_t bytes = 0;
  for (const std::string& line : container.ProgramLines) {
    // Uses the same 0 = S2, otherwise Intel HEX mapping as pack.
    const UploadPayload payload =
        container.Format == 0 ? DecodeS2Record(line) : DecodeHexRecord(line);
    // A line that decodes to an empty payload carries no data. It is counted neither as a record
    // nor in the zones.
    if (payload.empty()) continue;
    ++records;
    bytes += PayloadData(payload).size();
    const std::uint32_t first = PayloadAddress(payload);
    // Keyed by start address, so two records starting at the same address keep the furthest end.
    // operator[] zero-initialises a new entry's end before the max.
    std::uint64_t& end = zones[first];
    // The end is exclusive and held as 64 bits, so first + size cannot wrap past 0xFFFFFFFF.
    end = std::max(end, std::uint64_t{first} + PayloadData(payload).size());
  }
  fmt::print("programme : {} lignes, {} enregistrements de données, {} octets\n",
             container.ProgramLines.size(), records, bytes);
  std::optional<std::pair<std::uint32_t, std::uint64_t>> zone;
  const auto printZone = [&] {
    if (zone)
      fmt::print("  {:06X}h à {:06X}h : {} octets\n", zone->first, zone->second - 1,
                 zone->second - zone->first);
  };
  // The map yields starts in ascending order, so a zone joins the current one when it starts at or
  // before the current end. For example, 1000h–1010h and 1010h–1020h print as one zone, 001000h à
  // 00101Fh, 32 bytes.
  for (const auto& [first, end] : zones) {
    if (zone && first <= zone->second) {
      zone->second = std::max(zone->second, end);
      continue;
    }
    printZone();
    zone.emplace(first, end);
  }
  // Prints the last open zone; with no data records, nothing is printed.
  printZone();
}

void verify(const FwOptions& options) {
  TOZMFlashFile container;
  container.LoadProgram(options.file);
  // The success line is reached only when VerifyProgram returns without throwing.
  VerifyProgram(container.ProgramLines, container.Format);
  fmt::print("{} : fichier correct, {} lignes de programme\n", options.file,
             container.ProgramLines.size());
}

}  // namespace

void addFwCommand(CLI::App& app) {
  auto* fw = app.add_subcommand("fw", "Fichiers de micrologiciel (.ozm)");
  // One subcommand of fw must be given.
  fw->require_subcommand(1);
  addFwUploadCommand(*fw);
  addFwBoxUpdateCommand(*fw);
  // A single object for the pack, inspect and verify callbacks. Only the subcommand that runs has
  // its fields filled from the command line.
  auto options = std::make_shared<FwOptions>();

  auto* packCommand = fw->add_subcommand("pack", "Construit un fichier .ozm à partir d'une image");
  packCommand->add_option("--id", options->id, "Identifiant de l'instrument")
      ->required()
      ->check(CLI::Range(0, 255));
  packCommand->add_option("--version", options->version, "Version du micrologiciel, ex. 2.0")
      ->required();
  packCommand
      ->add_option("--minversion", options->minVersion,
                   "Version la plus ancienne qui accepte une mise à jour partielle, ex. 1.8")
      ->required();
  packCommand
      ->add_option("--compatible", options->compatible, "Autres identifiants acceptés, ex. 13,14")
      ->delimiter(',')
      ->check(CLI::Range(0, 255));
  packCommand->add_option("--comments", options->comments, "Commentaire affiché à l'utilisateur");
  packCommand->add_option("--format", options->format, "Enregistrements du fichier : s2 ou hex")
      ->required()
      ->check(CLI::IsMember({"s2", "hex"}));
  packCommand
      ->add_option("IMAGE", options->image, "Image : fichier S-record ou Intel HEX, ou binaire")
      ->required();
  packCommand->add_option("--base", options->base,
                          "Adresse de chargement d'une image binaire (décimale, 0x… ou $…)");
  packCommand->add_option("-o,--output", options->output, "Fichier .ozm à écrire")->required();
  packCommand->callback([options] {
    // Malformed or inverted versions stop the command before the image is read or the output is
    // touched.
    checkVersions(*options);
    pack(*options);
  });

  auto* inspectCommand =
      fw->add_subcommand("inspect", "Affiche l'entête et les zones d'un fichier .ozm");
  inspectCommand->add_option("FILE", options->file, "Fichier .ozm")->required();
  inspectCommand->callback([options] { inspect(*options); });

  auto* verifyCommand =
      fw->add_subcommand("verify", "Vérifie les sommes de contrôle et les enregistrements");
  verifyCommand->add_option("FILE", options->file, "Fichier .ozm")->required();
  verifyCommand->callback([options] { verify(*options); });
}

}  // namespace zelbus::cli
