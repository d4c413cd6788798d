#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "update/ftp_client.h"

namespace zelbus::update {

// The local folders the update fills; no text ends with a separator.
struct UpdateFolders {
  std::string database;
  std::string firmware;
  // The notice folder's language folder: ".../Notice/FR" or ".../Notice/UK".
  std::string notice;
  std::string application;
};

struct UpdateParameters {
  FtpServer server;
  // The remote base folder: the remote folders are this text followed by "/database"...
  std::string remoteBase;
  // "FR", or "UK" when the interface is English.
  std::string languageFolder = "FR";
  UpdateFolders folders;
  // Where the Internet check connects to, "host:port".
  std::string probeAddress;
  // The download history; empty writes none.
  std::string historyFile;
  // Counts and tells what would be downloaded, but asks nothing, creates, deletes and
  // downloads nothing.
  bool dryRun = false;
};

// One remote folder of the check, in processing order.
struct FolderStep {
  int number;
  std::string remote;
  // "tdb", "OZM", "PDF" or "EXE": chooses the texts.
  const char* kind;
  std::string UpdateFolders::*local;
  // The text shown while the folder is searched (translated); empty keeps the previous one.
  std::string searchText;
};
std::vector<FolderStep> folderSteps(const std::string& remoteBase,
                                    const std::string& languageFolder);

// A remote file newer than its local namesake, or without one.
struct SelectedFile {
  std::string name;
  // The local file it replaces (its name may differ in letter case), or the new file's path.
  std::string localPath;
  std::uint64_t size = 0;
  std::optional<RemoteTime> modified;
};

// What the progress window shows while a file comes.
struct TransferView {
  std::uint64_t position = 0;
  std::uint64_t maximum = 0;
  // "Vitesse de téléchargement : 12 Ko/s"; empty while there is nothing to tell.
  std::string speed;
  std::string caption;
};

// The front end of one check: the window or the tool. The check tells it what to show and
// asks it the questions; everything else happens in the check.
class UpdateView {
 public:
  virtual ~UpdateView() = default;
  // A confirmation, Yes or No.
  virtual bool ask(const std::string& question) = 0;
  virtual void warn(const std::string& text) = 0;
  virtual void fail(const std::string& text) = 0;
  // What the check is doing (the window's first line).
  virtual void showStep(const std::string& text) = 0;
  // The progress bar: hidden when nothing is downloaded.
  virtual void showBar(bool visible, std::uint64_t maximum) = 0;
  virtual void showTransfer(const TransferView& transfer) = 0;
  // The caption back to its own text, after a folder's downloads.
  virtual void endTransfers() = 0;
  // A line of the list of what was downloaded.
  virtual void noteDownload(const std::string& line) = 0;
  // The files a folder's counting pass selected.
  virtual void found(const FolderStep&, const std::vector<SelectedFile>&) {}
  // Called at least every 50 ms while the check waits on the server, and between steps: the
  // window keeps itself responsive here. False cancels the check at once.
  virtual bool keepGoing() = 0;
};

enum class UpdateResult { kNoUpdate, kUpdated, kCancelled, kNoInternet, kFoldersMissing };

struct UpdateOutcome {
  UpdateResult result = UpdateResult::kNoUpdate;
  // The final text of the window.
  std::string text;
  // Whether a counting pass found files, accepted or not.
  bool updatesFound = false;
  // The local files that were replaced or added.
  std::vector<std::string> downloaded;
};

// What the check asks of the system; tests give their own.
struct UpdateSystem {
  std::function<bool(const std::string& hostAndPort)> canConnect;
  std::function<std::optional<std::uint64_t>(const std::string& folder)> freeBytes;
  std::function<bool(const std::string& folder)> onNetworkShare;
  Clock* clock = nullptr;
};
UpdateSystem realSystem();

// "Connexion au serveur <host>": the main window's status while the check runs.
std::string connectingStatus(const std::string& host);

// The whole check: Internet probe, connection, local folders, the five folder passes with
// their questions, the downloads to a temporary name renamed once complete with the server's
// date plus one hour, and the clean-up of partial downloads before and after.
UpdateOutcome runUpdateCheck(const UpdateParameters& parameters, UpdateView& view,
                             const UpdateSystem& system = realSystem());

// Deletes the partial downloads ("name_tmp.ext") of a folder; a file that resists is warned of.
void removeLeftovers(const std::string& folder, UpdateView& view);

// Whether a remote file is newer than a local one: later by a millisecond or more.
bool remoteIsNewer(RemoteTime remote, std::chrono::system_clock::time_point local);

}  // namespace zelbus::update
