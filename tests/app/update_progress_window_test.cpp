/*
 * Runs FtpUploadForm::runCheck against a local test FTP server that serves a remote tree built in
 * the fixture, with local target folders beside it. A User polls the window every 5 ms. It answers
 * each question box Yes, records the box's first line with Label1 and the progress captions, and
 * presses OK once the result shows. The timer fires while runCheck runs, so the User is created
 * before the call. One test checks the questions, captions and result of a full update; the other
 * presses abort during the transfer and checks the old local file is kept.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/ftp_upload_form.h"
#include "gui_support.h"
#include "update/test_ftp_server.h"
#include "update/update_view_log.h"

namespace maintix {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// A user in front of the progress window: answers Yes to every question, keeping what the
// window showed at that moment, and presses OK once the result shows.
struct User {
  explicit User(FtpUploadForm& form) : form(form) {
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
    timer.start();
    // Only titles containing '%' are progress captions. Giving the timer as context ties the
    // connection's life to the User.
    QObject::connect(&form, &QWidget::windowTitleChanged, &timer, [this](const QString& title) {
      if (title.contains('%')) captions << title;
    });
  }
  QString label(const char* name) const { return form.findChild<QLabel*>(name)->text(); }
  void look() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box && box->isVisible()) {
      // Records the step's Label1 and only the first line of the question.
      seen << label("Label1") + " | " + box->text().section('\n', 0, 0);
      test::answer(box, QMessageBox::Yes);
      return;
    }
    // std::exchange clears onTransfer before calling it, so the action runs once, on the first
    // progress caption.
    if (onTransfer && form.windowTitle().contains('%')) std::exchange(onTransfer, nullptr)();
    auto* ok = form.findChild<QPushButton*>("FTPOkBtn");
    // A visible OK button means the result is shown; the result and memo are read before the click
    // closes the form.
    if (form.isVisible() && ok->isVisible()) {
      result = label("Label3");
      memo = form.findChild<QPlainTextEdit*>("MemoDownload")->toPlainText();
      memoShown = form.findChild<QPlainTextEdit*>("MemoDownload")->isVisible();
      QTest::mouseClick(ok, Qt::LeftButton);
    }
  }

  FtpUploadForm& form;
  QTimer timer;
  QStringList seen, captions;
  QString result, memo;
  bool memoShown = false;
  std::function<void()> onTransfer;
};

class UpdateProgressWindowTest : public ::testing::Test {
 protected:
  UpdateProgressWindowTest() {
    // Remote content: a 4-byte database ("4.00 Octets" in the question) and a firmware of 256 ×
    // 1024 bytes ("256.00 Ko").
    zelbus::test::writeFile(work_.path() / "remote/database/Zelbus.tdb", "base");
    zelbus::test::writeFile(work_.path() / "remote/firmware/a.ozm", std::string(256 * 1024, 'a'));
    for (const char* folder : {"remote/firmware/Beta", "remote/notice/FR", "remote/application"})
      fs::create_directories(work_.path() / folder);
    for (const char* folder : {"Database", "Firmware", "Notice/FR", "Application"})
      fs::create_directories(work_.path() / "local" / folder);
  }
  zelbus::update::UpdateParameters parameters(const zelbus::test::TestFtpServer& server) const {
    zelbus::update::UpdateParameters parameters;
    parameters.server = {server.host(),
                         zelbus::test::TestFtpServer::kUser,
                         zelbus::test::TestFtpServer::kPassword,
                         {}};
    const fs::path local = work_.path() / "local";
    parameters.folders = {(local / "Database").string(), (local / "Firmware").string(),
                          (local / "Notice/FR").string(), (local / "Application").string()};
    parameters.probeAddress = server.host();
    return parameters;
  }

  zelbus::test::TempFolder work_;
  FtpUploadForm form_;
};

TEST_F(UpdateProgressWindowTest, ShowsEachStepItsQuestionTheProgressAndTheResult) {
  zelbus::test::TestFtpServer server(work_.file("remote"), {"--rate", "1048576"});
  User user(form_);
  const auto outcome = form_.runCheck(parameters(server));
  EXPECT_EQ(outcome.result, zelbus::update::UpdateResult::kUpdated);
  EXPECT_THAT(user.seen,
              ElementsAre("Recherche d'une mise à jour de la base de donnée,\nVeuillez "
                          "patienter... | 1 mise à jour de la base de données disponible, d'une "
                          "capacité de 4.00 Octets",
                          "Recherche d'une mise à jour de firmwares\nVeuillez patienter... | 1 "
                          "firmware disponible, d'une capacité de 256.00 Ko"));
  ASSERT_FALSE(user.captions.isEmpty());
  EXPECT_TRUE(user.captions.front().startsWith("Téléchargement de 1 fichier ("));
  EXPECT_EQ(user.result, "Mise à jour terminée");
  EXPECT_TRUE(user.memoShown);
  EXPECT_THAT(user.memo.toStdString(), ::testing::HasSubstr("   a.ozm"));
  EXPECT_EQ(form_.windowTitle(), "Téléchargement des mises à jour");
}

TEST_F(UpdateProgressWindowTest, CancelStopsTheTransferAtOnce) {
  // A stale local copy, 48 hours older, so the remote firmware is offered and its download gets
  // interrupted.
  zelbus::test::writeFile(work_.path() / "local/Firmware/a.ozm", "old");
  zelbus::test::setModified(work_.path() / "local/Firmware/a.ozm",
                            std::chrono::system_clock::now() - std::chrono::hours(48));
  // A rate of 16384 instead of 1048576, so the transfer is still running when abort is pressed.
  zelbus::test::TestFtpServer server(work_.file("remote"), {"--rate", "16384"});
  User user(form_);
  user.onTransfer = [&] {
    QTest::mouseClick(form_.findChild<QPushButton*>("AbortTransferBtn"), Qt::LeftButton);
  };
  const auto outcome = form_.runCheck(parameters(server));
  EXPECT_EQ(outcome.result, zelbus::update::UpdateResult::kCancelled);
  EXPECT_EQ(user.result, "Mise à jour annulée");
  // Cancelling keeps the old content and leaves no a_tmp.ozm behind.
  EXPECT_EQ(zelbus::test::readFile(work_.path() / "local/Firmware/a.ozm"), "old");
  EXPECT_FALSE(fs::exists(work_.path() / "local/Firmware/a_tmp.ozm"));
}

}  // namespace
}  // namespace maintix
