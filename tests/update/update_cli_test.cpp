/*
 * Runs the built executable's update command as a child process against a local test FTP server,
 * and checks what it prints, what it downloads and what it refuses. The fixture lays out a remote
 * tree, starts the server over it, then writes a settings file and a password file that point the
 * tool at that server. Each run() passes every location through environment variables, so the tool
 * reads and writes only under the fixture's folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/temp_folder.h"
#include "update/test_ftp_server.h"
#include "update/update_view_log.h"

namespace zelbus::update {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using ::testing::HasSubstr;

// The tool run against the test server, with its own data, settings and configuration.
class UpdateCliTest : public ::testing::Test {
 protected:
  UpdateCliTest() {
    writeFile(work_.path() / "remote/firmware/a.ozm", "firmware a");
    writeFile(work_.path() / "remote/notice/FR/n.pdf", "notice");
    for (const char* folder : {"remote/database", "remote/firmware/Beta", "remote/application"})
      fs::create_directories(work_.path() / folder);
    // The server must exist before the two configuration files are written, since both embed its
    // host().
    server_ = std::make_unique<test::TestFtpServer>(work_.file("remote"));
    writeFile(work_.path() / "config/ozm/maintix.conf",
              "[Settings]\nHostFTP=" + server_->host() + "\nLoginFTP=maintix\n");
    writeFile(work_.path() / "config/ozm/maintix-ftp.secret", test::TestFtpServer::kPassword);
    ::chmod(work_.file("config/ozm/maintix-ftp.secret").c_str(), 0600);
    writeFile(work_.path() / "maintix.conf", "ProbeAddress=" + server_->host() + "\n");
  }

  // The exit status; the outputs go to out and err.
  int run(const std::string& arguments) {
    // Standard input comes from /dev/null, so no answer can be typed and only flags such as --yes
    // decide; both outputs go to files that are read back once the child ends.
    const std::string command =
        "env MAINTIX_DATA=" + work_.file("data") + " XDG_CONFIG_HOME=" + work_.file("config") +
        " MAINTIX_CONFIGURATION=" + work_.file("maintix.conf") + " " + ZELBUS_PATH + " update " +
        arguments + " >" + work_.file("out") + " 2>" + work_.file("err") + " </dev/null";
    const int status = std::system(command.c_str());
    out = readFile(work_.file("out"));
    err = readFile(work_.file("err"));
    // A child stopped by a signal rather than by exiting gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  test::TempFolder work_;
  std::unique_ptr<test::TestFtpServer> server_;
  std::string out, err;
};

TEST_F(UpdateCliTest, DryRunTellsThenYesDownloads) {
  ASSERT_EQ(run("--dry-run"), 0) << err;
  // 10.00 Octets is the ten bytes of "firmware a"; the notice's six bytes give 6.00.
  EXPECT_THAT(out, HasSubstr("OZM : a.ozm (10.00 Octets) -> " + work_.file("data") +
                             "/Maintix2/Firmware/a.ozm\n"));
  EXPECT_THAT(out, HasSubstr("PDF : n.pdf (6.00 Octets)"));
  EXPECT_THAT(out, HasSubstr("Mise à jour terminée\n"));
  // A dry run reports its plan without creating the data folder.
  EXPECT_FALSE(fs::exists(work_.path() / "data"));

  ASSERT_EQ(run("--yes"), 0) << err;
  EXPECT_EQ(readFile(work_.path() / "data/Maintix2/Firmware/a.ozm"), "firmware a");
  EXPECT_EQ(readFile(work_.path() / "data/Notice/FR/n.pdf"), "notice");
  // The question goes to err, followed by the answer the tool took for it.
  EXPECT_THAT(err, HasSubstr("1 firmware disponible, d'une capacité de 10.00 Octets "
                             "Voulez-vous le télécharger ? oui"));
  EXPECT_THAT(readFile(work_.path() / "data/DownloadFTP.log"),
              HasSubstr("Téléchargement de 1 fichier(s) OZM\n   " + work_.file("data") +
                        "/Maintix2/Firmware/a.ozm\n"));

  // Nothing asked: no answer is No.
  ASSERT_EQ(run(""), 0) << err;
  // Both files came down in the previous run, so nothing remains to offer.
  EXPECT_THAT(out, HasSubstr("Pas de mise à jour disponible\n"));
}

TEST_F(UpdateCliTest, APasswordFileOthersCanReadIsRefused) {
  ::chmod(work_.file("config/ozm/maintix-ftp.secret").c_str(), 0644);
  // Exit status 1 and a chmod hint; the error text must not echo the password itself.
  EXPECT_EQ(run("--yes"), 1);
  EXPECT_THAT(err, HasSubstr("est lisible par d'autres : chmod 600"));
  EXPECT_THAT(err, ::testing::Not(HasSubstr(test::TestFtpServer::kPassword)));
}

}  // namespace
}  // namespace zelbus::update
