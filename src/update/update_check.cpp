/*
 * Runs one update check against the FTP server. Check removes partial downloads, probes
 * connectivity, logs in and makes sure the local folders exist, then walks the five folder steps
 * of folderSteps. Each step lists a remote folder, selects files that are missing locally or newer
 * on the server, asks the user, and downloads each file to a temporary name before renaming it
 * over its target. Two private exceptions steer control: PassStopped ends one folder's downloads
 * and CheckEnded ends the whole check. An FtpError that reaches run becomes a message there, and
 * the outcome collects the downloaded paths and whether any update was found.
 */
#include "update/update_check.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "platform/texts.h"
#include "update/connectivity_probe.h"
#include "update/disk_space.h"
#include "update/download_history.h"
#include "update/local_names.h"
#include "update/network_share.h"
#include "update/update_texts.h"

namespace zelbus::update {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// The server's date is shifted by this much on the downloaded file, so that the file is not
// taken for older than the server's at the next check.
constexpr std::chrono::hours kDateShift(1);

// Ends a folder pass early; the check goes on with the next folder.
struct PassStopped {};
// Ends the check; the view has been told why, when there was something to tell.
struct CheckEnded {};

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Joins the stat seconds and nanoseconds into a system_clock time so that it can be compared with
// the server's date.
std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(info.st_mtim.tv_sec) +
          std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

class Check {
 public:
  // The client's pump asks the view whether to go on, so a cancel in the window aborts a transfer
  // that is waiting; a dry run gives the history an empty file name.
  Check(const UpdateParameters& parameters, UpdateView& view, const UpdateSystem& system)
      : parameters_(parameters),
        view_(view),
        system_(system),
        client_(parameters.server, [this] { return view_.keepGoing(); }),
        history_(parameters.dryRun ? std::string() : parameters.historyFile) {}

  UpdateOutcome run();

 private:
  std::vector<std::string> localFolders() const {
    const UpdateFolders& folders = parameters_.folders;
    // In the order the questions come.
    return {folders.notice, folders.firmware, folders.database, folders.application};
  }
  // A dry run deletes nothing; otherwise the leftovers named by temporaryName are removed from
  // each local folder.
  void cleanUp() {
    if (parameters_.dryRun) return;
    for (const std::string& folder : localFolders()) removeLeftovers(folder, view_);
  }
  void connect();
  bool localFoldersReady();
  void runStep(const FolderStep& step);
  bool remoteFolderPresent(const std::string& folder);
  std::vector<SelectedFile> select(const FolderStep& step);
  void download(const FolderStep& step, const std::vector<SelectedFile>& files);
  void downloadOne(const FolderStep& step, const SelectedFile& file, std::size_t count);
  void checkStillWanted() {
    // Throws the same kAborted failure that the client raises on a cancel, so run handles both
    // alike.
    if (!view_.keepGoing()) throw FtpError(FtpFailure::kAborted, "opération interrompue");
  }
  // Records the result and text in the outcome kept through the run and returns it by value.
  UpdateOutcome ended(UpdateResult result, std::string text) {
    outcome_.result = result;
    outcome_.text = std::move(text);
    return outcome_;
  }

  const UpdateParameters& parameters_;
  UpdateView& view_;
  const UpdateSystem& system_;
  FtpClient client_;
  DownloadHistory history_;
  UpdateOutcome outcome_;
  // The bytes of the folder's files already downloaded.
  std::uint64_t done_ = 0;
  std::uint64_t total_ = 0;
};

void Check::connect() {
  try {
    client_.connect();
  } catch (const FtpError& error) {
    // Only a wrong host or a wrong login gets its own message and ends the check as cancelled; any
    // other failure is rethrown to run.
    switch (error.failure()) {
      case FtpFailure::kHost: view_.fail(ZT("L'hôte du serveur FTP est incorrect")); break;
      case FtpFailure::kLogin:
        view_.fail(ZT("L'identifiant ou le mot de passe FTP est incorrect"));
        break;
      default: throw;
    }
    throw CheckEnded();
  }
}

bool Check::localFoldersReady() {
  bool ready = true;
  for (const std::string& folder : localFolders()) {
    std::error_code error;
    if (fs::is_directory(folder, error)) continue;
    // A dry run neither asks about nor creates a missing folder.
    if (parameters_.dryRun) continue;
    if (!view_.ask(fmt::format(fmt::runtime(std::string(ZT("Le dossier {} est absent")) + "\n" +
                                            ZT("Voulez-vous le créer ?")),
                               folder)))
      continue;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error))
      view_.warn(std::string(ZT("Impossible de créer le dossier")) + " \n" + folder);
  }
  if (parameters_.dryRun) return true;
  // Second pass: a folder still missing, whether refused or not created, is reported; the
  // connection is dropped once, at the first such folder, and the check then stops.
  for (const std::string& folder : localFolders()) {
    std::error_code error;
    if (fs::is_directory(folder, error)) continue;
    if (ready) client_.disconnect();
    ready = false;
    view_.warn(fmt::format(fmt::runtime(ZT("Le dossier {} est absent")), folder));
  }
  return ready;
}

bool Check::remoteFolderPresent(const std::string& folder) {
  try {
    // An earlier step may have dropped the connection. A reconnection that fails for any reason
    // but a cancel skips this folder without a message.
    if (!client_.connected()) client_.connect();
  } catch (const FtpError& error) {
    if (error.failure() == FtpFailure::kAborted) throw;
    return false;
  }
  if (client_.folderExists(folder)) return true;
  view_.warn(ZT("Le chemin FTP indiqué est incorrect"));
  return false;
}

std::vector<SelectedFile> Check::select(const FolderStep& step) {
  const std::string& localFolder = parameters_.folders.*step.local;
  // The local files by their name in lower case: a name differing only in case is the same file.
  std::map<std::string, std::pair<std::string, struct stat>> local;
  std::error_code error;
  // A local folder that cannot be read gives no local files, so every acceptable remote file is
  // selected.
  for (const auto& entry : fs::directory_iterator(localFolder, error)) {
    struct stat info {};
    // stat follows links, so a link to a folder is skipped as well; a file that cannot be stat'ed
    // is left out.
    if (::stat(entry.path().c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    // emplace keeps the first of several local names that are equal in lower case.
    local.emplace(lowered(entry.path().filename().string()),
                  std::pair(entry.path().string(), info));
  }
  std::vector<SelectedFile> selected;
  for (const RemoteEntry& entry : client_.list(step.remote)) {
    if (!entry.isFile) continue;
    if (!plainFileName(entry.name)) {
      view_.warn(fmt::format(fmt::runtime(ZT("Nom de fichier refusé sur le serveur FTP : {}")),
                             shownName(entry.name)));
      continue;
    }
    // An unknown size counts as zero in the folder's total and in the space check.
    SelectedFile file{entry.name, localFolder + "/" + entry.name, entry.size.value_or(0),
                      entry.modified};
    if (const auto namesake = local.find(lowered(entry.name)); namesake != local.end()) {
      // Without a date from the server nothing says the local copy is older.
      if (!entry.modified ||
          !remoteIsNewer(*entry.modified, modificationTime(namesake->second.second)))
        continue;
      // Replacing a file keeps its spelling on disk, so "Notice.PDF" is overwritten rather than a
      // "notice.pdf" being added beside it.
      file.localPath = namesake->second.first;
    }
    selected.push_back(std::move(file));
  }
  return selected;
}

void Check::downloadOne(const FolderStep& step, const SelectedFile& file, std::size_t count) {
  const std::string& localFolder = parameters_.folders.*step.local;
  const std::string temporary = localFolder + "/" + temporaryName(file.name);
  view_.showStep(std::string(ZT("Copie de")) + " \n" + file.name);
  // The space check runs only when the free space is known; a file larger than it stops the rest
  // of the folder's pass and keeps the current file.
  if (const auto space = system_.freeBytes(localFolder); space && file.size > *space) {
    const ScaledSize needed = scaledSize(file.size);
    const ScaledSize free = scaledSize(*space);
    view_.warn(fmt::format(
        fmt::runtime(std::string(ZT("Espace disque insuffisant pour {} : {:.2f} {} nécessaires, "
                                    "{:.2f} {} libres dans {}")) +
                     "\n" + ZT("Le fichier actuel est conservé.")),
        file.name, needed.value, needed.unit, free.value, free.unit, localFolder));
    throw PassStopped();
  }
  const std::int64_t startMs = system_.clock->monotonicMs();
  try {
    // Progress shows the folder-wide position done_ + received against total_, and this file's
    // speed since startMs: 2,000,000 bytes after 4,000 ms gives 500,000 bytes per second to
    // speedText.
    client_.retrieve(step.remote, file.name, temporary, [&](std::uint64_t received) {
      TransferView transfer;
      transfer.position = done_ + received;
      transfer.maximum = total_;
      const std::int64_t elapsedMs = system_.clock->monotonicMs() - startMs;
      if (received > 0 && elapsedMs > 0)
        transfer.speed =
            speedText(static_cast<double>(received) * 1000.0 / static_cast<double>(elapsedMs));
      transfer.caption =
          downloadCaption(static_cast<unsigned>(count), percentOf(transfer.position, total_));
      view_.showTransfer(transfer);
    });
    // The server's date, shifted, as the file's access and modification dates.
    const auto shifted = std::chrono::duration_cast<std::chrono::nanoseconds>(
        (file.modified.value_or(RemoteTime(std::chrono::duration_cast<milliseconds>(
             system_.clock->wallNow().time_since_epoch()))) +
         kDateShift)
            .time_since_epoch());
    timespec times[2];
    // Splits the nanoseconds into seconds and a remainder, so 1,500,000,000 ns gives 1 s and
    // 500,000,000 ns; the access and modification dates get the same value.
    times[0].tv_sec = static_cast<time_t>(shifted.count() / 1'000'000'000);
    times[0].tv_nsec = static_cast<long>(shifted.count() % 1'000'000'000);
    times[1] = times[0];
    ::utimensat(AT_FDCWD, temporary.c_str(), times, 0);
    std::error_code error;
    // The target is replaced only once the whole file is in place, so a failed download leaves the
    // old file untouched.
    fs::rename(temporary, file.localPath, error);
    if (error) throw FtpError(FtpFailure::kLocal, error.message());
  } catch (const FtpError& error) {
    // Any failure removes the partial file. A cancel goes on to run, while any other failure
    // warns, drops the connection and ends this folder's pass.
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (error.failure() == FtpFailure::kAborted) throw;
    view_.warn(ZT("Echec de téléchargement"));
    client_.disconnect();
    throw PassStopped();
  }
  // Advances by the listed size, not by the bytes received.
  done_ += file.size;
  // Once the folder's total is reached, the bar position goes back to zero.
  view_.showTransfer({done_ >= total_ ? 0 : done_, total_, {}, ZT("Téléchargement")});
  history_.fileDownloaded(file.localPath);
  view_.noteDownload("   " + file.name);
  outcome_.downloaded.push_back(file.localPath);
}

void Check::download(const FolderStep& step, const std::vector<SelectedFile>& files) {
  view_.showBar(true, total_);
  try {
    // A PassStopped from any file ends only the remaining files of this folder.
    for (const SelectedFile& file : files) downloadOne(step, file, files.size());
  } catch (const PassStopped&) {
  }
  // Steps up to 4 close the transfer display and add a blank line to the download notes; step 5
  // does neither.
  if (step.number <= 4) {
    view_.endTransfers();
    view_.noteDownload("");
  }
}

void Check::runStep(const FolderStep& step) {
  // The counters are reset so that progress and totals cover this folder only.
  done_ = 0;
  total_ = 0;
  view_.showBar(false, 0);
  if (!step.searchText.empty()) view_.showStep(step.searchText);
  // A database on a network share is the office's: the machine that shares it updates it.
  if (step.number == 1 && system_.onNetworkShare(parameters_.folders.database)) return;
  // A missing remote folder, or a failed reconnection, skips the step.
  if (!remoteFolderPresent(step.remote)) return;
  const std::vector<SelectedFile> files = select(step);
  view_.found(step, files);
  if (files.empty()) {
    // From step 4 on, the connection is dropped when nothing is taken.
    if (step.number >= 4) client_.disconnect();
    return;
  }
  outcome_.updatesFound = true;
  for (const SelectedFile& file : files) total_ += file.size;
  // A dry run counts the updates found but neither asks nor downloads.
  if (parameters_.dryRun) return;
  if (!view_.ask(countingQuestion(step.kind, static_cast<unsigned>(files.size()), total_))) {
    if (step.number >= 4) client_.disconnect();
    return;
  }
  const auto now = system_.clock->wallNow();
  history_.folderAccepted(now, static_cast<unsigned>(files.size()), step.kind);
  view_.noteDownload(acceptedText(now, static_cast<unsigned>(files.size()), step.kind));
  download(step, files);
}

UpdateOutcome Check::run() {
  cleanUp();
  view_.showStep(std::string(ZT("Connexion au serveur FTP")) + "\n" + ZT("veuillez patienter..."));
  view_.showBar(false, 0);
  const auto cancelled = [&] { return ended(UpdateResult::kCancelled, ZT("Mise à jour annulée")); };
  // Without connectivity the check ends before any login.
  if (!system_.canConnect(parameters_.probeAddress)) {
    view_.warn(ZT("Problème de connexion internet"));
    return ended(UpdateResult::kNoInternet, std::string(ZT("Mise à jour annulée")) + "\n" +
                                                ZT("Problème de connexion internet"));
  }
  try {
    connect();
    if (!localFoldersReady())
      return ended(UpdateResult::kFoldersMissing,
                   std::string(ZT("Mise à jour annulée")) + "\n" +
                       ZT("Les dossiers sur le serveur FTP sont absents"));
    for (const FolderStep& step : folderSteps(parameters_.remoteBase, parameters_.languageFolder)) {
      // A cancel between steps throws kAborted into the FtpError handler below.
      checkStillWanted();
      runStep(step);
    }
  } catch (const CheckEnded&) {
    cleanUp();
    return cancelled();
  } catch (const FtpError& error) {
    client_.disconnect();
    switch (error.failure()) {
      // Cancelled by the user, or the server closed the connection: nothing more to say.
      case FtpFailure::kAborted:
      case FtpFailure::kClosed: break;
      case FtpFailure::kTls:
        view_.fail(fmt::format(
            fmt::runtime(ZT("La connexion chiffrée au serveur FTP a échoué : {}")), error.what()));
        break;
      default: view_.fail(fmt::format(fmt::runtime(ZT("Erreur FTP : {}")), error.what())); break;
    }
    cleanUp();
    return cancelled();
  }
  // A normal end disconnects, clears the bar and removes leftovers again before telling whether
  // any folder had updates.
  client_.disconnect();
  view_.showBar(false, 0);
  cleanUp();
  if (!outcome_.updatesFound)
    return ended(UpdateResult::kNoUpdate, ZT("Pas de mise à jour disponible"));
  return ended(UpdateResult::kUpdated, ZT("Mise à jour terminée"));
}

}  // namespace

namespace {

// A search text and, on its second line, the request to wait.
std::string waitText(const char* search) {
  return std::string(search) + "\n" + ZT("Veuillez patienter...");
}

}  // namespace

// Steps 2 and 3 fill the same local firmware folder from two remote folders; step 5 has no search
// text, so runStep shows no status for it.
std::vector<FolderStep> folderSteps(const std::string& remoteBase,
                                    const std::string& languageFolder) {
  return {
      {1, remoteBase + "/database", "tdb", &UpdateFolders::database,
       waitText(ZT("Recherche d'une mise à jour de la base de donnée,"))},
      {2, remoteBase + "/firmware", "OZM", &UpdateFolders::firmware,
       waitText(ZT("Recherche d'une mise à jour de firmwares"))},
      {3, remoteBase + "/firmware/Beta", "OZM", &UpdateFolders::firmware,
       waitText(ZT("Recherche d'une mise à jour de firmwares beta"))},
      {4, remoteBase + "/notice/" + languageFolder, "PDF", &UpdateFolders::notice,
       waitText(ZT("Recherche d'une mise à jour des notices,"))},
      {5, remoteBase + "/application", "EXE", &UpdateFolders::application, {}},
  };
}

UpdateSystem realSystem() {
  // The clock is a function-local static, so the pointer in the returned system stays valid after
  // the call.
  static RealClock clock;
  return {[](const std::string& address) { return canConnect(address); }, freeBytes, onNetworkShare,
          &clock};
}

std::string connectingStatus(const std::string& host) {
  return fmt::format(fmt::runtime(ZT("Connexion au serveur {}")), host);
}

UpdateOutcome runUpdateCheck(const UpdateParameters& parameters, UpdateView& view,
                             const UpdateSystem& system) {
  return Check(parameters, view, system).run();
}

void removeLeftovers(const std::string& folder, UpdateView& view) {
  std::error_code error;
  // A folder that cannot be read is skipped silently; a leftover that cannot be removed is
  // reported and the scan goes on.
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (!leftoverName(entry.path().filename().string()) || entry.is_directory(error)) continue;
    if (!fs::remove(entry.path(), error) || error)
      view.warn(std::string(ZT("impossible de supprimer le fichier")) + " " +
                entry.path().string());
  }
}

bool remoteIsNewer(RemoteTime remote, std::chrono::system_clock::time_point local) {
  // The server's copy must be newer by at least one millisecond. A file downloaded earlier carries
  // the server's date plus kDateShift, so it compares an hour ahead and is not fetched again.
  return remote - local >= milliseconds(1);
}

}  // namespace zelbus::update
