/*
 * Drives runUpdateCheck end to end against the pyftpdlib test server. The server serves a remote
 * tree in a temporary folder whose files all share one modification date. UpdateCheckTest builds
 * that tree in its constructor and offers helpers for dated local files and the four local
 * folders. It also fills UpdateParameters with the server account, the folders, the probe address
 * and a history file. UpdateViewLog records questions, warnings, failures, found files, memo lines
 * and transfers, and its answer and goOn hooks steer the check. system_ starts as realSystem(),
 * and single tests replace its free-space or network-share query.
 */
#include "update/update_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "support/temp_folder.h"
#include "update/test_ftp_server.h"
#include "update/update_view_log.h"

namespace zelbus::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The server's files date from here (whole seconds: that is what MDTM tells).
const system_clock::time_point kServerDate = sys_days(2024y / 5 / 17) + 12h;

// A port on the loopback where nothing listens.
int closedPort() {
  // The socket is closed right after getsockname reads the kernel-chosen port, so a connection to
  // that port is refused.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return ntohs(address.sin_port);
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  // Six remote files: a database, one firmware at the top and one in Beta, notices in FR and UK,
  // and an application, all dated kServerDate.
  UpdateCheckTest() {
    remoteFile("database/Zelbus.tdb", "base v2");
    remoteFile("firmware/a.ozm", "firmware a");
    remoteFile("firmware/Beta/b.ozm", "beta b");
    remoteFile("notice/FR/n.pdf", "notice");
    remoteFile("notice/UK/n.pdf", "notice in English");
    remoteFile("application/app.bin", "application");
  }

  // The date is set after writing, because writing would otherwise leave the current time on the
  // file.
  void remoteFile(const std::string& path, const std::string& text) {
    writeFile(remote_ / path, text);
    test::setModified(remote_ / path, kServerDate);
  }
  fs::path local(const std::string& path) const { return work_.path() / "local" / path; }
  // Lets a test put a local copy just before, at or after the server's date.
  void localFile(const std::string& path, const std::string& text, system_clock::time_point when) {
    writeFile(local(path), text);
    test::setModified(local(path), when);
  }
  void createLocalFolders() {
    for (const char* folder : {"Database", "Firmware", "Notice/FR", "Application"})
      fs::create_directories(local(folder));
  }

  // The fourth server field is the CA file, left empty here. The folders must stay in the order
  // Database, Firmware, Notice/FR, Application.
  UpdateParameters parameters(const test::TestFtpServer& server) const {
    UpdateParameters parameters;
    parameters.server = {
        server.host(), test::TestFtpServer::kUser, test::TestFtpServer::kPassword, {}};
    parameters.folders = {local("Database"), local("Firmware"), local("Notice/FR"),
                          local("Application")};
    parameters.probeAddress = server.host();
    parameters.historyFile = work_.file("DownloadFTP.log");
    return parameters;
  }

  // Any name containing "_tmp" marks a partial download; every test that calls this expects none
  // to remain.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(work_.path() / "local"))
      if (entry.path().filename().string().find("_tmp") != std::string::npos)
        found.push_back(entry.path().string());
    return found;
  }

  test::TempFolder work_;
  // Declared after work_, so work_ is already constructed when this initializer reads its path.
  fs::path remote_ = work_.path() / "remote";
  // A copy of the real system functions that single tests may override before running the check.
  UpdateSystem system_ = realSystem();
};

// The bool parameter chooses whether the server offers MLSD.
class UpdateCheckListingTest : public UpdateCheckTest,
                               public ::testing::WithParamInterface<bool> {};

// With MLSD, and without it (LIST, then MDTM and SIZE for each file).
TEST_P(UpdateCheckListingTest, DownloadsWhatIsMissingThenFindsNothingNew) {
  // false passes --no-mlsd to the server, which forces the other listing path.
  const bool mlsd = GetParam();
  test::TestFtpServer server(
      remote_.string(), mlsd ? std::vector<std::string>{} : std::vector<std::string>{"--no-mlsd"});
  test::UpdateViewLog view;
  const UpdateOutcome outcome = runUpdateCheck(parameters(server), view, system_);

  EXPECT_EQ(outcome.result, UpdateResult::kUpdated);
  EXPECT_EQ(outcome.text, "Mise à jour terminée");
  const std::string ask = "\n\n                ";
  // The four folder questions come first, in the order Notice, Firmware, Database, Application.
  // Then one question per pass gives the size in bytes: "base v2" is 7 bytes, so 7.00 Octets, and
  // the top firmware (10) and the Beta firmware (6) are asked separately.
  EXPECT_THAT(
      view.questions,
      ElementsAre(
          "Le dossier " + local("Notice/FR").string() + " est absent\nVoulez-vous le créer ?",
          "Le dossier " + local("Firmware").string() + " est absent\nVoulez-vous le créer ?",
          "Le dossier " + local("Database").string() + " est absent\nVoulez-vous le créer ?",
          "Le dossier " + local("Application").string() + " est absent\nVoulez-vous le créer ?",
          "1 mise à jour de la base de données disponible, d'une capacité de "
          "7.00 Octets" +
              ask + "Voulez-vous la télécharger ?",
          "1 firmware disponible, d'une capacité de 10.00 Octets" + ask +
              "Voulez-vous le télécharger ?",
          "1 firmware disponible, d'une capacité de 6.00 Octets" + ask +
              "Voulez-vous le télécharger ?",
          "1 notice disponible, d'une capacité de 6.00 Octets" + ask +
              "Voulez-vous la télécharger ?",
          "1 application disponible, d'une capacité de 11.00 Octets" + ask +
              "Voulez-vous la télécharger ?"));
  EXPECT_TRUE(view.warnings.empty()) << view.warnings.front();
  EXPECT_EQ(readFile(local("Database/Zelbus.tdb")), "base v2");
  EXPECT_EQ(readFile(local("Firmware/a.ozm")), "firmware a");
  EXPECT_EQ(readFile(local("Firmware/b.ozm")), "beta b");
  EXPECT_EQ(readFile(local("Notice/FR/n.pdf")), "notice");
  EXPECT_EQ(readFile(local("Application/app.bin")), "application");
  // The server's date plus one hour.
  EXPECT_EQ(test::modified(local("Firmware/a.ozm")), kServerDate + 1h);
  // Five downloads: the UK notice is not among them.
  EXPECT_EQ(outcome.downloaded.size(), 5u);
  EXPECT_TRUE(leftovers().empty());
  // The history: a block per accepted folder.
  const std::string history = readFile(work_.file("DownloadFTP.log"));
  EXPECT_THAT(history, HasSubstr(" : Téléchargement de 1 fichier(s) tdb\n   " +
                                 local("Database/Zelbus.tdb").string() + "\n"));
  EXPECT_THAT(history, HasSubstr(" : Téléchargement de 1 fichier(s) EXE\n   " +
                                 local("Application/app.bin").string() + "\n"));
  EXPECT_TRUE(history.starts_with("\n"));
  EXPECT_THAT(view.memo, ::testing::Contains("   Zelbus.tdb"));
  EXPECT_FALSE(view.transfers.empty());
  EXPECT_EQ(view.transfers.back().caption, "Téléchargement");

  test::UpdateViewLog again;
  // The files are now local with matching dates and the folders exist, so nothing is offered and
  // no question is asked.
  const UpdateOutcome second = runUpdateCheck(parameters(server), again, system_);
  EXPECT_EQ(second.result, UpdateResult::kNoUpdate);
  EXPECT_EQ(second.text, "Pas de mise à jour disponible");
  EXPECT_TRUE(again.questions.empty());
}

// The names Mlsd and ListMdtm tell the two listing paths apart in the test output.
INSTANTIATE_TEST_SUITE_P(Listings, UpdateCheckListingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Mlsd" : "ListMdtm"; });

// Database: same date, name in another case, kept. A.OZM: one second older, replaced but keeps its
// own upper-case name. b.ozm: 999 µs later, kept. app.bin: 1 ms older, replaced. So foundFiles
// lists only a.ozm and app.bin.
TEST_F(UpdateCheckTest, DatesDecideToTheMillisecondAndCaseDoesNotMatter) {
  createLocalFolders();
  // The same date (a different case in the name): kept. One second older: replaced, under its
  // own name.
  localFile("Database/ZELBUS.TDB", "base v1", kServerDate);
  localFile("Firmware/A.OZM", "old a", kServerDate - 1s);
  localFile("Firmware/b.ozm", "beta b", kServerDate + 999us);
  localFile("Notice/FR/n.pdf", "notice", kServerDate);
  localFile("Application/app.bin", "older", kServerDate - 1ms);
  test::TestFtpServer server(remote_.string());
  test::UpdateViewLog view;
  runUpdateCheck(parameters(server), view, system_);
  EXPECT_THAT(view.foundFiles, ElementsAre("OZM a.ozm", "EXE app.bin"));
  EXPECT_EQ(readFile(local("Database/ZELBUS.TDB")), "base v1");
  EXPECT_EQ(readFile(local("Firmware/A.OZM")), "firmware a");
  EXPECT_FALSE(fs::exists(local("Firmware/a.ozm")));
  EXPECT_EQ(readFile(local("Application/app.bin")), "application");
}

TEST_F(UpdateCheckTest, DecliningTheFirmwaresStillRunsTheLaterPasses) {
  createLocalFolders();
  test::TestFtpServer server(remote_.string(), {"--no-mlsd"});
  test::UpdateViewLog view;
  bool firstFirmware = true;
  // The first question naming firmware, for the top folder, is declined and the second, for Beta,
  // is accepted. With the folders present, five questions remain, one per pass.
  view.answer = [&](const std::string& question) {
    if (question.find("firmware") == std::string::npos) return true;
    return !std::exchange(firstFirmware, false);
  };
  const UpdateOutcome outcome = runUpdateCheck(parameters(server), view, system_);
  EXPECT_EQ(view.questions.size(), 5u);
  EXPECT_FALSE(fs::exists(local("Firmware/a.ozm")));
  EXPECT_TRUE(fs::exists(local("Firmware/b.ozm")));
  EXPECT_TRUE(fs::exists(local("Notice/FR/n.pdf")));
  EXPECT_TRUE(fs::exists(local("Application/app.bin")));
  EXPECT_EQ(outcome.result, UpdateResult::kUpdated);
}

// languageFolder "UK" fetches notices from notice/UK but still stores them in the local Notice/FR
// folder.
TEST_F(UpdateCheckTest, TheEnglishNoticesComeFromTheirOwnFolder) {
  createLocalFolders();
  test::TestFtpServer server(remote_.string());
  UpdateParameters english = parameters(server);
  english.languageFolder = "UK";
  test::UpdateViewLog view;
  runUpdateCheck(english, view, system_);
  EXPECT_EQ(readFile(local("Notice/FR/n.pdf")), "notice in English");
}

TEST_F(UpdateCheckTest, WrongHostAccountOrFolderAreNamed) {
  createLocalFolders();
  test::TestFtpServer server(remote_.string());
  {
    // A closed port and a wrong password both end with a failure and kCancelled.
    UpdateParameters wrongHost = parameters(server);
    wrongHost.server.host = "127.0.0.1:" + std::to_string(closedPort());
    test::UpdateViewLog view;
    const UpdateOutcome outcome = runUpdateCheck(wrongHost, view, system_);
    EXPECT_THAT(view.failures, ElementsAre("L'hôte du serveur FTP est incorrect"));
    EXPECT_EQ(outcome.result, UpdateResult::kCancelled);
    EXPECT_EQ(outcome.text, "Mise à jour annulée");
  }
  {
    UpdateParameters wrongPassword = parameters(server);
    wrongPassword.server.password = "not-the-password";
    test::UpdateViewLog view;
    const UpdateOutcome outcome = runUpdateCheck(wrongPassword, view, system_);
    EXPECT_THAT(view.failures, ElementsAre("L'identifiant ou le mot de passe FTP est incorrect"));
    EXPECT_EQ(outcome.result, UpdateResult::kCancelled);
  }
  {
    // A wrong remote folder gives one warning per pass, five in all, and ends as kNoUpdate, not as
    // cancelled.
    UpdateParameters wrongFolder = parameters(server);
    wrongFolder.remoteBase = "/absent";
    test::UpdateViewLog view;
    const UpdateOutcome outcome = runUpdateCheck(wrongFolder, view, system_);
    EXPECT_EQ(view.warnings, std::vector<std::string>(5, "Le chemin FTP indiqué est incorrect"));
    EXPECT_EQ(outcome.result, UpdateResult::kNoUpdate);
  }
}

// With the probe refused, only the internet warning appears. No question is asked, and no local
// folder is created because no folder question was ever put.
TEST_F(UpdateCheckTest, WithoutInternetNothingElseIsTried) {
  test::TestFtpServer server(remote_.string());
  UpdateParameters offline = parameters(server);
  offline.probeAddress = "127.0.0.1:" + std::to_string(closedPort());
  test::UpdateViewLog view;
  const UpdateOutcome outcome = runUpdateCheck(offline, view, system_);
  EXPECT_THAT(view.warnings, ElementsAre("Problème de connexion internet"));
  EXPECT_EQ(outcome.text, "Mise à jour annulée\nProblème de connexion internet");
  EXPECT_TRUE(view.questions.empty());
  EXPECT_FALSE(fs::exists(local("Firmware")));
}

TEST_F(UpdateCheckTest, CancelDuringATransferKeepsTheOldFileAndLeavesNoPartOfTheNew) {
  createLocalFolders();
  // The firmware grows to 512 KiB and the local copy is an hour older, so a long download is
  // started.
  remoteFile("firmware/a.ozm", std::string(512 * 1024, 'n'));
  localFile("Firmware/a.ozm", "old a", kServerDate - 1h);
  // A slow server: the transfer is still running when the check is cancelled.
  test::TestFtpServer server(remote_.string(), {"--rate", "65536"});
  test::UpdateViewLog view;
  // Returns false as soon as the transfer of the 512 KiB file reports a position above zero, which
  // cancels mid-transfer.
  view.goOn = [&] {
    return view.transfers.empty() || view.transfers.back().maximum != 512 * 1024 ||
           view.transfers.back().position == 0;
  };
  const UpdateOutcome outcome = runUpdateCheck(parameters(server), view, system_);
  EXPECT_EQ(outcome.result, UpdateResult::kCancelled);
  EXPECT_EQ(outcome.text, "Mise à jour annulée");
  EXPECT_TRUE(view.failures.empty());
  EXPECT_GT(view.transfers.back().position, 0u);
  EXPECT_LT(view.transfers.back().position, 512u * 1024);
  EXPECT_EQ(readFile(local("Firmware/a.ozm")), "old a");
  // Only the database and firmware passes ran; the cancel stops the later ones.
  EXPECT_TRUE(leftovers().empty());
  // The later passes did not run.
  EXPECT_THAT(view.foundFiles, ElementsAre("tdb Zelbus.tdb", "OZM a.ozm"));

  // A partial file that a crash left behind goes at the next check.
  localFile("Notice/FR/n_tmp.pdf", "part", kServerDate);
  // Declining every question still removes the leftover n_tmp.pdf.
  test::UpdateViewLog next;
  next.answer = [](const std::string&) { return false; };
  runUpdateCheck(parameters(server), next, system_);
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateCheckTest, NamesThatAreNotPlainFileNamesAreSkippedWithAWarning) {
  createLocalFolders();
  // A path climbing out of the folder and a name with a control byte are each refused with a
  // warning that shows the byte escaped as \x01. fw_tmp.ozm does not appear among the found files.
  test::TestFtpServer server(remote_.string(), {"--extra-entry", "../evil.txt", "--extra-entry",
                                                "bad\x01name", "--extra-entry", "fw_tmp.ozm"});
  test::UpdateViewLog view;
  runUpdateCheck(parameters(server), view, system_);
  EXPECT_THAT(view.warnings,
              ::testing::Contains("Nom de fichier refusé sur le serveur FTP : ../evil.txt"));
  EXPECT_THAT(view.warnings,
              ::testing::Contains("Nom de fichier refusé sur le serveur FTP : bad\\x01name"));
  EXPECT_THAT(view.foundFiles,
              ElementsAre("tdb Zelbus.tdb", "OZM a.ozm", "OZM b.ozm", "PDF n.pdf", "EXE app.bin"));
  // No file named evil.txt appears anywhere under the work folder.
  for (const auto& entry : fs::recursive_directory_iterator(work_.path()))
    EXPECT_NE(entry.path().filename(), "evil.txt") << entry.path();
}

TEST_F(UpdateCheckTest, ADownloadLargerThanTheFreeSpaceKeepsTheOldFile) {
  createLocalFolders();
  localFile("Database/Zelbus.tdb", "base v1", kServerDate - 1h);
  // Three free bytes against the 7-byte database: the warning gives both sizes and the folder, the
  // old file stays, and no partial file is left.
  system_.freeBytes = [](const std::string&) { return std::optional<std::uint64_t>(3); };
  test::TestFtpServer server(remote_.string());
  test::UpdateViewLog view;
  runUpdateCheck(parameters(server), view, system_);
  ASSERT_FALSE(view.warnings.empty());
  EXPECT_EQ(view.warnings.front(),
            "Espace disque insuffisant pour Zelbus.tdb : 7.00 Octets nécessaires, 3.00 Octets "
            "libres dans " +
                local("Database").string() + "\nLe fichier actuel est conservé.");
  EXPECT_EQ(readFile(local("Database/Zelbus.tdb")), "base v1");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(UpdateCheckTest, ADatabaseOnANetworkShareIsNeverUpdated) {
  createLocalFolders();
  // Only the Database folder counts as a network share, so its whole pass is left out and nothing
  // is written there.
  system_.onNetworkShare = [&](const std::string& folder) { return folder == local("Database"); };
  test::TestFtpServer server(remote_.string());
  test::UpdateViewLog view;
  runUpdateCheck(parameters(server), view, system_);
  EXPECT_THAT(view.foundFiles, ElementsAre("OZM a.ozm", "OZM b.ozm", "PDF n.pdf", "EXE app.bin"));
  EXPECT_FALSE(fs::exists(local("Database/Zelbus.tdb")));
}

// The dry run lists all five found files and sets updatesFound. It asks nothing, creates no local
// folder and writes no history.
TEST_F(UpdateCheckTest, ADryRunTellsWhatWouldComeAndTouchesNothing) {
  test::TestFtpServer server(remote_.string());
  UpdateParameters dry = parameters(server);
  dry.dryRun = true;
  test::UpdateViewLog view;
  const UpdateOutcome outcome = runUpdateCheck(dry, view, system_);
  EXPECT_THAT(view.foundFiles,
              ElementsAre("tdb Zelbus.tdb", "OZM a.ozm", "OZM b.ozm", "PDF n.pdf", "EXE app.bin"));
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(outcome.updatesFound);
  EXPECT_FALSE(fs::exists(work_.path() / "local"));
  EXPECT_FALSE(fs::exists(work_.file("DownloadFTP.log")));
}

}  // namespace
}  // namespace zelbus::update
