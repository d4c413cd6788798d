/*
 * Runs an update check inside a modal progress window and shows its progress and result. The form
 * privately implements the update view, and runCheck queues the check to start once the window's
 * event loop is running. The check then drives the widgets through the view calls (step text, bar,
 * transfer speed and caption, downloaded lines) and asks or warns through message boxes. It polls
 * keepGoing, which pumps events so Annuler can be clicked. finish shows the outcome with OK and
 * starts the close timer. The free runUpdateCheck wraps this with status texts and the offer of a
 * newer application.
 */
#include "app/ftp_upload_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "platform/file_version.h"
#include "update/application_update.h"

namespace maintix {

namespace {

constexpr int kCloseDelayMs = 2000;

QString text(const std::string& core) {
  return QString::fromStdString(core);
}

// The bar counts in bytes while they fit its integers, else in kilobytes.
int barUnits(std::uint64_t bytes, std::uint64_t maximum) {
  // Position and maximum are both divided by a scale chosen from the maximum only, so their ratio
  // holds. A 3,000,000,000-byte maximum is above 2,147,483,647, so it becomes 2,929,687 units, and
  // a position of 1,500,000,000 becomes 1,464,843.
  const std::uint64_t scale = maximum > std::numeric_limits<int>::max() ? 1024 : 1;
  return static_cast<int>(bytes / scale);
}

}  // namespace

FtpUploadForm::FtpUploadForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TFTPUploadForm");
  setWindowTitle(tr("Téléchargement des mises à jour"));
  // No border icons: the window closes by its own buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  label3_ = new QLabel(this);
  label3_->setObjectName("Label3");
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("ProgressBar1");
  progressBar_->setAccessibleName(tr("Progression"));
  abortButton_ = new QPushButton(tr("Annuler"), this);
  abortButton_->setObjectName("AbortTransferBtn");
  okButton_ = new QPushButton(tr("OK"), this);
  okButton_->setObjectName("FTPOkBtn");
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("MemoDownload");
  memo_->setReadOnly(true);
  memo_->setAccessibleName(tr("Fichiers téléchargés"));
  // Single shot: finish and each mouse click start it, and its timeout accepts the dialog.
  closeTimer_ = new QTimer(this);
  closeTimer_->setObjectName("Timer1");
  closeTimer_->setSingleShot(true);
  closeTimer_->setInterval(kCloseDelayMs);
  for (QLabel* label : {label1_, label2_, label3_}) label->setAccessibleName(label->objectName());

  auto* layout = new QVBoxLayout(this);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{label1_, label2_, progressBar_, label3_, memo_})
    layout->addWidget(widget);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(abortButton_);
  buttons->addWidget(okButton_);
  layout->addLayout(buttons);
  resize(420, 160);

  connect(abortButton_, &QPushButton::clicked, this, &FtpUploadForm::abortTransfer);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(closeTimer_, &QTimer::timeout, this, &QDialog::accept);
}

// Resets the window to its connecting state, so the same form can run a new check: the bar is back
// at zero, the cancel flag and memo are cleared and any pending close is stopped.
void FtpUploadForm::formShow() {
  setWindowTitle(tr("Téléchargement des mises à jour"));
  progressBar_->setValue(0);
  progressBar_->setVisible(true);
  abortButton_->setVisible(true);
  label1_->setText(tr("Connexion au serveur FTP") + "\n" + tr("veuillez patienter..."));
  label1_->setVisible(true);
  for (QWidget* hidden : std::initializer_list<QWidget*>{label2_, label3_, okButton_, memo_})
    hidden->setVisible(false);
  aborted_ = false;
  memo_->clear();
  closeTimer_->stop();
}

zelbus::update::UpdateOutcome FtpUploadForm::runCheck(
    const zelbus::update::UpdateParameters& parameters) {
  formShow();
  zelbus::update::UpdateOutcome outcome;
  // The check starts once the window shows, and the window stays until it is closed.
  QTimer::singleShot(0, this, [&] {
    outcome = zelbus::update::runUpdateCheck(parameters, *this);
    finish(outcome);
  });
  exec();
  return outcome;
}

void FtpUploadForm::finish(const zelbus::update::UpdateOutcome& outcome) {
  progressBar_->setVisible(false);
  label3_->setText(text(outcome.text));
  // The list of downloaded files shows only when something was updated.
  memo_->setVisible(outcome.result == zelbus::update::UpdateResult::kUpdated);
  label3_->setVisible(true);
  okButton_->setVisible(true);
  for (QWidget* hidden : std::initializer_list<QWidget*>{label1_, label2_, abortButton_})
    hidden->setVisible(false);
  setWindowTitle(tr("Téléchargement des mises à jour"));
  okButton_->setFocus();
  // The result stays two seconds, unless OK closes the window first.
  closeTimer_->start();
}

// Setting aborted_ makes keepGoing return false and makes the step, bar and transfer calls ignore
// later updates, so the cancel text stays. finish has no such guard, so the check's outcome text
// replaces it once the check returns.
void FtpUploadForm::abortTransfer() {
  aborted_ = true;
  label3_->setText(tr("Mise à jour annulée"));
  label3_->setVisible(true);
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{label1_, label2_, abortButton_, progressBar_})
    hidden->setVisible(false);
  okButton_->setVisible(true);
}

void FtpUploadForm::mousePressEvent(QMouseEvent* event) {
  QDialog::mousePressEvent(event);
  // Each click restarts the two-second countdown.
  closeTimer_->start();
}

bool FtpUploadForm::ask(const std::string& question) {
  // Message boxes take the window title, which during a transfer is the transfer's caption.
  return QMessageBox::question(this, windowTitle(), text(question),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void FtpUploadForm::warn(const std::string& message) {
  QMessageBox::warning(this, windowTitle(), text(message));
}

void FtpUploadForm::fail(const std::string& message) {
  QMessageBox::critical(this, windowTitle(), text(message));
}

void FtpUploadForm::showStep(const std::string& step) {
  if (aborted_) return;
  label1_->setText(text(step));
}

void FtpUploadForm::showBar(bool visible, std::uint64_t maximum) {
  if (aborted_) return;
  // The range goes through barUnits with the same maximum, so it uses the same scale as later
  // positions. The floor of 1 avoids a 0..0 range, which QProgressBar shows as a busy indicator.
  progressBar_->setRange(0, std::max(1, barUnits(maximum, maximum)));
  progressBar_->setValue(0);
  progressBar_->setVisible(visible);
  // Hiding the bar also hides the speed line under it.
  if (!visible) label2_->setVisible(false);
}

void FtpUploadForm::showTransfer(const zelbus::update::TransferView& transfer) {
  if (aborted_) return;
  progressBar_->setValue(barUnits(transfer.position, transfer.maximum));
  label2_->setText(text(transfer.speed));
  // The speed line shows only when there is a speed text.
  label2_->setVisible(!transfer.speed.empty());
  // The caption goes into the title; endTransfers and finish put the usual title back.
  setWindowTitle(text(transfer.caption));
}

void FtpUploadForm::endTransfers() {
  setWindowTitle(tr("Téléchargement des mises à jour"));
  label2_->setVisible(false);
}

void FtpUploadForm::noteDownload(const std::string& line) {
  memo_->appendPlainText(text(line));
}

bool FtpUploadForm::keepGoing() {
  // Handles pending events for up to 50 ms, so clicks, Annuler included, are served between steps
  // of the check.
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  return !aborted_;
}

bool runUpdateCheck(QWidget* window, FtpUploadForm& form,
                    const zelbus::update::UpdateParameters& parameters, const QString& publicKey,
                    const std::function<void(const QString&)>& status) {
  // The status first shows the connection to the server's host.
  status(text(zelbus::update::connectingStatus(parameters.server.host)));
  const auto outcome = form.runCheck(parameters);
  // Only an update or a no-update result changes the status; other results leave the connecting
  // text.
  if (outcome.result == zelbus::update::UpdateResult::kUpdated ||
      outcome.result == zelbus::update::UpdateResult::kNoUpdate)
    status(text(outcome.text));
  // Runs after the progress window has closed, so its questions and refusals use the main window
  // as parent. It is given the running executable's version text and the public key, and its
  // result is returned as is.
  return zelbus::update::offerNewerApplication(
      parameters.folders.application, zelbus::fileVersionText(zelbus::runningExecutable()),
      publicKey.toStdString(),
      [&](const std::string& question) {
        return QMessageBox::question(window, window->windowTitle(), text(question),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
      },
      [&](const std::string& refusal) {
        QMessageBox::warning(window, window->windowTitle(), text(refusal));
      });
}

}  // namespace maintix
