/*
 * Builds the account of one firmware update. It asks the instrument's version after its restart,
 * turns the upload report into summary lines for the user, and condenses the same account into one
 * bar-separated history line. That line is appended to the history file with a single write. Every
 * free text goes through oneLine so it cannot break that one-line layout.
 */
#include "session/update_account.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "link/zelbus_comm.h"
#include "platform/texts.h"

namespace zelbus::session {

namespace {

constexpr std::string_view kSeparator = " | ";

std::string versionText(int tenths) {
  // Versions are held in tenths, so 23 gives "2.3".
  return fmt::format("{}.{}", tenths / 10, tenths % 10);
}

// Milliseconds below a second, else seconds to the tenth: a short wire time stays readable.
std::string durationText(std::int64_t ms) {
  // For example, 950 gives "950 ms" and 1234 gives "1.2 s".
  return ms < 1000 ? fmt::format("{} ms", ms)
                   : fmt::format("{:.1f} s", static_cast<double>(ms) / 1000.0);
}

// The text on one line: line breaks of any kind and other control characters become blanks,
// runs of blanks one, and the history's separator bar a slash.
std::string oneLine(std::string_view text) {
  // Unicode's next line, line separator and paragraph separator, in UTF-8.
  static constexpr std::string_view kUnicodeBreaks[] = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
  std::string line;
  // Starting as if a blank had just been written drops leading blanks, and the same flag folds
  // each later run into one space.
  bool blank = true;  // no blank at the start
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    bool isBlank = byte <= 0x20 || byte == 0x7F;
    for (const std::string_view lineBreak : kUnicodeBreaks)
      if (text.substr(i).starts_with(lineBreak)) {
        isBlank = true;
        // A matched break is skipped whole: the index moves to its last byte, so the loop's
        // increment lands just after it and its bytes give one blank.
        i += lineBreak.size() - 1;
      }
    if (isBlank) {
      if (!blank) line += ' ';
      blank = true;
      continue;
    }
    // A bar inside a field would look like kSeparator in the history, so it becomes a slash.
    line += byte == '|' ? '/' : static_cast<char>(byte);
    blank = false;
  }
  // At most one trailing space can remain, since runs are already folded.
  if (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

bool workDone(const UploadReport& report) {
  // Work counts as done when the bus was touched or any byte went out. A failure before either
  // shows no speed, sector or duration lines.
  return report.busTouched || report.bytesSent > 0;
}

}  // namespace

std::optional<int> VersionAfterRestart(TZelbusComm& engine, const FlashSlave& target) {
  // The USB box itself, at the display channel with the box's id, reports its version through the
  // engine, where 0 means unknown. Any other target is asked for its identity on the bus.
  if (engine.IsUSB() && target.address == engine.DisplayChannel() &&
      target.identity.id == box_identity::kId) {
    const std::uint8_t version = engine.BoxVersion();
    return version ? std::optional<int>(version) : std::nullopt;
  }
  engine.ForgetIdentity(target.address);
  Identity identity;
  // Any nonzero result from GetZelbusID counts as no answer, so the version is unknown.
  if (engine.GetZelbusID(target.address, identity) != 0) return std::nullopt;
  return identity.version;
}

std::string UpdateDate(Clock::WallTime when) {
  // The time is formatted in the machine's local time zone, to the second.
  return fmt::format("{:%Y-%m-%d %H:%M:%S}",
                     fmt::localtime(Clock::WallTime::clock::to_time_t(when)));
}

std::vector<std::string> UpdateSummaryLines(const UpdateAccount& account) {
  const UploadReport& report = account.report;
  std::vector<std::string> lines;
  lines.push_back(fmt::format(fmt::runtime(ZT("Instrument : {} (ID {}, nœud {:03d})")),
                              oneLine(account.instrument), account.id, account.address));
  lines.push_back(fmt::format(fmt::runtime(ZT("Fichier : {} (version {})")),
                              oneLine(account.containerFile), oneLine(account.containerVersion)));
  lines.push_back(
      account.newVersion
          ? fmt::format(fmt::runtime(ZT("Version : {} avant, {} après le redémarrage")),
                        versionText(account.oldVersion), versionText(*account.newVersion))
          : fmt::format(fmt::runtime(ZT("Version : {} avant, inconnue après (l'instrument n'a "
                                        "pas donné son identité)")),
                        versionText(account.oldVersion)));
  if (workDone(report)) {
    if (report.speed)
      lines.push_back(fmt::format(fmt::runtime(ZT("Vitesse : {} bauds")), report.speed));
    // The sector line appears only when the report counted sectors.
    if (report.sectorCount > 0)
      lines.push_back(
          fmt::format(fmt::runtime(ZT("Secteurs réécrits : {} ; laissés tels quels : {} (sur {})")),
                      report.sectorsRewritten, report.sectorsLeftAlone, report.sectorCount));
    lines.push_back(fmt::format(fmt::runtime(ZT("Octets envoyés : {}")), report.bytesSent));
    lines.push_back(
        report.speed
            ? fmt::format(fmt::runtime(ZT("Durée : {}, pour {} de trames sur le fil")),
                          durationText(report.durationMs), durationText(report.wireMs))
            : fmt::format(fmt::runtime(ZT("Durée : {}")), durationText(report.durationMs)));
  }
  // A success ends the summary here. The lines below, for a failure, name the step, the error and
  // the state the link was left in.
  if (report.succeeded) {
    lines.emplace_back(ZT("Mise à jour réussie"));
    return lines;
  }
  lines.push_back(fmt::format(fmt::runtime(report.cancelled ? ZT("Mise à jour interrompue : {}")
                                                            : ZT("Echec à l'étape : {}")),
                              oneLine(report.failedStep)));
  if (!account.error.empty())
    lines.push_back(fmt::format(fmt::runtime(ZT("Erreur : {}")), oneLine(account.error)));
  // busTouched is tested first: a bus never touched was never put to sleep, whatever backTo9600
  // holds.
  if (!report.busTouched)
    lines.emplace_back(ZT("Le réseau n'a pas été mis en veille"));
  else if (report.backTo9600)
    lines.emplace_back(ZT("Liaison revenue à 9600 bauds ; le réseau a eu son temps de réveil"));
  else
    lines.emplace_back(ZT("Liaison non revenue à 9600 bauds : le port ne répond plus"));
  return lines;
}

std::string UpdateHistoryLine(const UpdateAccount& account) {
  const UploadReport& report = account.report;
  std::string detail;
  if (report.succeeded) {
    // A success details speed, sectors, bytes and duration; a failure details the failed step and
    // the error instead.
    detail = report.speed ? fmt::format("{} bauds, ", report.speed) : "";
    if (report.sectorCount > 0)
      detail +=
          fmt::format("{} secteurs réécrits sur {}, ", report.sectorsRewritten, report.sectorCount);
    detail += fmt::format("{} octets en {}", report.bytesSent, durationText(report.durationMs));
  } else {
    detail = report.failedStep;
    if (!account.error.empty()) detail += " : " + account.error;
  }
  // Ten fields in a fixed order make the history line; the result column is one of three words.
  const std::string fields[] = {
      account.date,
      account.port,
      account.instrument,
      fmt::format("ID {}", account.id),
      fmt::format("nœud {:03d}", account.address),
      versionText(account.oldVersion),
      account.newVersion ? versionText(*account.newVersion) : "?",
      fmt::format("{} {}", account.containerFile, account.containerVersion),
      report.succeeded   ? "réussie"
      : report.cancelled ? "interrompue"
                         : "échec",
      detail};
  std::string line;
  for (const std::string& field : fields) {
    // The separator goes only between fields, never before the first one.
    if (!line.empty()) line += kSeparator;
    line += oneLine(field);
  }
  return line;
}

std::string UpdateHistoryFile(const DataFolders& folders) {
  return folders.application + "/mises-a-jour.txt";
}

void AppendUpdateHistory(const std::string& file, const std::string& line) {
  const auto failure = [&](const std::string& cause) {
    return std::runtime_error(
        fmt::format(fmt::runtime(ZT("Historique des mises à jour {} non écrit : {}")),
                    zelbus::quoted(file), cause));
  };
  // A line with a break would put two records in the file, so it is refused before any folder or
  // file is touched.
  if (line.find_first_of("\r\n") != std::string::npos)
    throw failure(ZT("la ligne à ajouter en contient plusieurs"));
  std::error_code error;
  // A bare file name has no folder to create.
  if (const auto folder = std::filesystem::path(file).parent_path(); !folder.empty())
    std::filesystem::create_directories(folder, error);
  if (error) throw failure(error.message());
  // O_APPEND puts each write at the file's current end, and mode 0644 applies only when the file
  // is created.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (descriptor < 0) throw failure(std::strerror(errno));
  // One write: lines appended by two programs at once never mix.
  const std::string text = line + '\n';
  const ssize_t written = ::write(descriptor, text.data(), text.size());
  // errno is saved before close, which may overwrite it.
  const int writeError = errno;
  // The descriptor is closed even after a failed write; a write error is reported before a close
  // error.
  const bool closed = ::close(descriptor) == 0;
  if (written < 0) throw failure(std::strerror(writeError));
  // A short write may leave part of the line in the file, and it is reported as incomplete.
  if (static_cast<std::size_t>(written) != text.size())
    throw failure(ZT("écriture incomplète (disque plein ?)"));
  if (!closed) throw failure(std::strerror(errno));
}

}  // namespace zelbus::session
