/*
 * Implements "snapshot save" and "snapshot diff". save refuses to write over its inputs, loads an
 * optional database and opens a session. captureSnapshot then reads identities, plus memory zones
 * when a database is given, reporting each instrument as it goes. The recorder is written to the
 * output and the totals are printed. diff loads two snapshots and lists DiffSnapshots' differences
 * in French. It returns its result through CLI::RuntimeError statuses, which main passes to
 * CLI11's exit.
 */
#include <fmt/format.h>

#include <charconv>
#include <memory>

#include "cli/commands.h"
#include "cli/link_session.h"
#include "database/zelbus_db.h"
#include "emulation/snapshot_diff.h"
#include "emulation/zelbus_recorder.h"
#include "platform/atomic_file.h"
#include "platform/text_1252.h"
#include "session/snapshot_capture.h"

namespace zelbus::cli {

namespace {

// The statuses of a comparison, 0 when the snapshots are the same.
constexpr int kDiffDiffers = 1;
// Status 2 means one of the snapshots could not be read.
constexpr int kDiffFailed = 2;

struct SaveOptions {
  std::string port = "sim:";
  std::string output;
  std::string database;
  bool master = false;
  bool noKillMaster = false;
};

struct DiffOptions {
  std::string before;
  std::string after;
  bool withoutData = false;
};

void save(const SaveOptions& options) {
  // Each input path is checked against the output before anything is loaded or opened.
  if (!options.database.empty()) RefuseOutputOverInput(options.database, options.output);
  // A snapshot played back or a boat file is read from the port's name.
  if (const auto colon = options.port.find(':'); colon != std::string::npos)
    RefuseOutputOverInput(options.port.substr(colon + 1), options.output);
  TZelbusDB database;
  if (!options.database.empty()) database.LoadFromFile(options.database);
  TZelbusRecorder recorder;
  LinkSession session(options.port, false, roleOf(options.master));
  session.setNoKillMaster(options.noKillMaster);
  // Only the notes are printed here; openLink is not called before the capture.
  for (const auto& line : session.notes()) fmt::print("{}\n", line);
  session::CaptureReport report;
  report.onListed = [&] {
    if (options.database.empty())
      fmt::print("sans base de données (--db) : aucune zone mémoire lue\n");
  };
  report.onInstrument = [](const session::InstrumentCapture& capture) {
    // An identity without a database record is reported and nothing more is said of it.
    if (!capture.record) {
      fmt::print("instrument {:03d} : ID {} version {} absent de la base\n", capture.lead,
                 capture.identity.id, capture.identity.version);
      return;
    }
    const std::string name = text1252::toUtf8(capture.record->GetName());
    // A read error goes to stderr, but the count of words read is still printed.
    if (!capture.error.empty())
      fmt::print(stderr, "instrument {:03d} ({}) : {}\n", capture.lead, name, capture.error);
    fmt::print("instrument {:03d} ({}) : {} mots de mémoire lus\n", capture.lead, name,
               capture.words);
  };
  // nullptr stands for no --db, the case in which onListed says that no memory zone is read.
  session::captureSnapshot(session, recorder, options.database.empty() ? nullptr : &database,
                           report);
  recorder.SaveToFile(options.output);

  // The totals cover every recorded channel; HasID adds 0 or 1 per channel.
  std::size_t identities = 0, memoryWords = 0;
  for (const auto& [key, channel] : recorder.snapshot()) {
    identities += channel->HasID;
    memoryWords += channel->memory().size();
  }
  fmt::print("snapshot : {} : {} canaux, {} identités, {} mots de mémoire\n", options.output,
             recorder.snapshot().size(), identities, memoryWords);
}

std::string word(std::optional<std::uint32_t> value, const char* none) {
  // For example, 0x1A gives "001Ah", and a missing value gives the placeholder ("" or "non lu").
  return value ? fmt::format("{:04X}h", *value) : none;
}

std::string identity(std::optional<std::uint32_t> packed) {
  if (!packed) return "aucune";
  // The ID sits in bit 16 and up, the version in bits 8–15 and the buffer size in bits 0–7. For
  // example, 0x00120304 gives ID 18, version 3 and buffer size 4.
  return fmt::format("ID {}, version {}, tampon {}", *packed >> 16, (*packed >> 8) & 0xFF,
                     *packed & 0xFF);
}

// A memory address in hexadecimal when it is a number, as the snapshot holds it otherwise.
std::string memoryAddress(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Decimal text up to 65535 becomes hex, as "4096" gives "1000h". Anything else, such as "x12" or
  // "70000", is printed as stored.
  if (error != std::errc{} || end != text.data() + text.size() || value > 0xFFFF) return text;
  return fmt::format("{:04X}h", value);
}

std::string describe(const SnapshotDifference& d) {
  const std::string channel = fmt::format("canal {:03d}", d.channel);
  switch (d.kind) {
    case SnapshotDifference::kOwnAddress:
      return fmt::format("adresse du PC : {:02X}h -> {:02X}h", *d.before, *d.after);
    case SnapshotDifference::kChannel:
      // A channel difference has one side only: if before is set, the channel disappeared;
      // otherwise it appeared.
      return d.before ? fmt::format("- {} (donnée {}) : disparu", channel, word(d.before, ""))
                      : fmt::format("+ {} (donnée {}) : apparu", channel, word(d.after, ""));
    case SnapshotDifference::kData:
      return fmt::format("  {} donnée : {} -> {}", channel, word(d.before, ""), word(d.after, ""));
    case SnapshotDifference::kIdentity:
      return fmt::format("  {} identité : {} -> {}", channel, identity(d.before),
                         identity(d.after));
    case SnapshotDifference::kSubChannel:
      return fmt::format("  {} sous-canal {} : {} -> {}", channel, d.item, word(d.before, ""),
                         word(d.after, ""));
    case SnapshotDifference::kMemory:
      return fmt::format("  {} mémoire {} : {} -> {}", channel, memoryAddress(d.item),
                         word(d.before, "non lu"), word(d.after, "non lu"));
  }
  // Reached only for a kind that none of the cases handle.
  return {};
}

void diff(const DiffOptions& options) {
  TZelbusRecorder before, after;
  // Both loads share one catch, so a failure in either gives status 2.
  try {
    before.LoadFromFile(options.before);
    after.LoadFromFile(options.after);
  } catch (const std::exception& e) {
    // Apart from "they differ", as diff does.
    fmt::print(stderr, "zelbus : {}\n", e.what());
    // CLI::RuntimeError is one of CLI11's parse errors, so main's catch hands it to app.exit,
    // which returns its code as the exit status.
    throw CLI::RuntimeError(kDiffFailed);
  }
  // --no-data turns the third argument off, leaving the channels' data words out of the
  // comparison.
  const auto differences = DiffSnapshots(before, after, !options.withoutData);
  fmt::print("avant : {}\naprès : {}\n", options.before, options.after);
  for (const auto& difference : differences) fmt::print("{}\n", describe(difference));
  if (differences.empty()) {
    fmt::print("aucune différence\n");
    return;
  }
  fmt::print("{} différence(s)\n", differences.size());
  // As diff does: a status of 1 says that the snapshots differ.
  throw CLI::RuntimeError(kDiffDiffers);
}

}  // namespace

void addSnapshotCommand(CLI::App& app) {
  auto* snapshot =
      app.add_subcommand("snapshot", "Snapshots du réseau (.tss) : enregistrement, comparaison");
  // "snapshot" alone, without save or diff, is a parse error.
  snapshot->require_subcommand(1);

  auto saveOptions = std::make_shared<SaveOptions>();
  auto* saveCommand = snapshot->add_subcommand(
      "save", "Se connecte, lit les identités et les zones mémoire, enregistre le snapshot");
  saveCommand
      ->add_option("--port", saveOptions->port,
                   "Port : /dev/ttyS0, sim:, sim:FICHIER ou play:FICHIER.tss")
      ->capture_default_str();
  saveCommand->add_option("-o,--output", saveOptions->output, "Snapshot à écrire (.tss)")
      ->required();
  saveCommand->add_option("--db", saveOptions->database,
                          "Base de données des instruments (.tdb) dont les zones sont lues");
  addMasterOptions(*saveCommand, saveOptions->master, saveOptions->noKillMaster);
  saveCommand->callback([saveOptions] { save(*saveOptions); });

  auto diffOptions = std::make_shared<DiffOptions>();
  auto* diffCommand = snapshot->add_subcommand(
      "diff",
      "Liste ce qui diffère entre deux snapshots. État de sortie : 0 s'ils sont identiques, 1 "
      "s'ils diffèrent, 2 si l'un d'eux ne peut être lu");
  diffCommand->add_option("BEFORE", diffOptions->before, "Snapshot avant (.tss)")->required();
  diffCommand->add_option("AFTER", diffOptions->after, "Snapshot après (.tss)")->required();
  diffCommand->add_flag("--no-data", diffOptions->withoutData,
                        "Sans les mots de donnée des canaux, qui bougent sans cesse");
  diffCommand->callback([diffOptions] { diff(*diffOptions); });
}

}  // namespace zelbus::cli
