/*
 * Runs one firmware update from a modal window. run stores the request and calls formShow, which
 * hooks the link engine's confirm, wake and progress callbacks and puts the allowed speeds on a
 * slider. OK queues runUpload, which calls the engine's UploadFirmware in one call and feeds its
 * progress to showProgress at a throttled pace. The dialog ends accepted on success and rejected
 * on failure, with the error text in failure_. It also ends rejected, without text, when the user
 * refuses the risky-update question.
 */
#include "app/upload_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "link/zelbus_comm.h"
#include "session/upload_rules.h"

namespace maintix {

namespace {

// Uses the view's explicit size, so the bytes need not end with a null character.
QString text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

UploadDialog::UploadDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TUploadDlg");
  setWindowTitle(tr("Téléchargement"));
  // No border icons: the update ends by itself, never by the window's frame.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  info_ = new QLabel(this);
  info_->setObjectName("LblInfo");
  info_->setAccessibleName(tr("Information"));
  info_->setWordWrap(true);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ProgressBar");
  progress_->setAccessibleName(tr("Progression"));
  sectorProgress_ = new QProgressBar(this);
  sectorProgress_->setObjectName("ProgressBarUPS");
  sectorProgress_->setAccessibleName(tr("Progression des secteurs"));
  sector_ = new QLabel(tr("Secteur %1/%2").arg(110).arg(111), this);
  sector_->setObjectName("LblSector");
  sector_->setAccessibleName(tr("Secteur"));
  transfer_ = new QLabel(this);
  transfer_->setObjectName("LblTransfer");
  transfer_->setAccessibleName(tr("Transfert"));
  trackBar_ = new QSlider(Qt::Horizontal, this);
  trackBar_->setObjectName("TrackBar");
  trackBar_->setAccessibleName(tr("Vitesse de téléchargement"));
  // Each slider position is one step and one tick; speedOfPosition turns the position into a baud
  // rate.
  trackBar_->setPageStep(1);
  trackBar_->setTickPosition(QSlider::TicksBothSides);
  trackBar_->setTickInterval(1);
  connect(trackBar_, &QSlider::valueChanged, this, &UploadDialog::trackBarChange);
  valid_ = new QPushButton(tr("OK"), this);
  valid_->setObjectName("ValidBtn");
  valid_->setDefault(true);
  cancel_ = new QPushButton(tr("Annuler"), this);
  cancel_->setObjectName("CancelBtn");
  connect(valid_, &QPushButton::clicked, this, &UploadDialog::validClick);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* sectorRow = new QHBoxLayout;
  sectorRow->addWidget(sectorProgress_, 1);
  sectorRow->addWidget(sector_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(valid_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_);
  layout->addWidget(trackBar_);
  layout->addWidget(progress_);
  layout->addLayout(sectorRow);
  layout->addWidget(transfer_);
  layout->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(460);
}

// Clears the previous run's failure and started flag so one dialog can serve several updates; exec
// blocks until accept or reject.
int UploadDialog::run(const UploadRequest& request) {
  request_ = request;
  failure_.clear();
  started_ = false;
  formShow();
  return exec();
}

std::uint32_t UploadDialog::speed() const {
  return zelbus::session::speedOfPosition(trackBar_->value());
}

void UploadDialog::formShow() {
  zelbus::TZelbusComm& engine = *request_.engine;
  // cancel is raised only when the target's identity is a risky update and the answer is not Yes;
  // userCancel_ keeps that refusal so runUpload rejects without failure text.
  engine.OnUploadConfirm = [this](zelbus::TZelbusComm&, bool& cancel) {
    cancel = zelbus::session::riskyUpdate(request_.target.identity) &&
             QMessageBox::warning(this, windowTitle(), text(zelbus::session::kRiskyUpdateQuestion),
                                  QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes;
    userCancel_ = cancel;
  };
  engine.OnWakeWait = [this](zelbus::TZelbusComm&) {
    info_->setText(tr("Attente réveil des éléments du réseau"));
    // Drawn at once because this runs inside UploadFirmware, while the event loop is blocked.
    info_->repaint();
  };
  engine.OnUploadProgress = [this](zelbus::TZelbusComm&, int max, int sectorIndex, int sectorCount,
                                   int position) {
    showProgress(max, sectorIndex, sectorCount, position);
  };
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->hide();
  sectorProgress_->hide();
  sector_->hide();
  transfer_->clear();
  valid_->setEnabled(true);
  cancel_->setEnabled(true);
  info_->setText(
      tr("Le téléchargement n'est possible qu'à 9600 bauds et peut durer plusieurs "
         "minutes !"));
  // Zero means only the lowest speed is allowed: the slider hides and the 9600-baud notice stays.
  const int highest = zelbus::session::highestSpeedPosition(
      request_.uploadSpeed, engine.LineLoopTest(),
      request_.othersSleepable || engine.SingleInstrumentOnBus());
  {
    // Blocked so that the range and value changes do not rename the window on the way;
    // trackBarChange runs once at the end.
    const QSignalBlocker quiet(trackBar_);
    trackBar_->setRange(0, highest);
    trackBar_->setValue(highest);
  }
  trackBar_->setVisible(highest > 0);
  if (highest > 0)
    info_->setText(
        tr("Choisissez une vitesse de téléchargement puis valider pour commencer la "
           "mise à jour"));
  trackBarChange();
}

void UploadDialog::trackBarChange() {
  setWindowTitle(tr("Téléchargement à %1 bauds").arg(speed()));
}

void UploadDialog::validClick() {
  trackBar_->hide();
  valid_->setEnabled(false);
  cancel_->setEnabled(false);
  progress_->show();
  // Once the click has been dealt with.
  QTimer::singleShot(0, this, &UploadDialog::runUpload);
}

// The whole update runs inside this call; only the confirm callback can raise userCancel_.
void UploadDialog::runUpload() {
  userCancel_ = false;
  zelbus::TZelbusComm& engine = *request_.engine;
  info_->setText(tr("Mise à jour de %1 v%2 en %3 v%4, veuillez patienter... ")
                     .arg(request_.instrumentName)
                     .arg(QString::number(request_.target.identity.version / 10.0, 'f', 1))
                     .arg(request_.containerCaption, request_.containerVersion));
  info_->repaint();
  engine.BoxFirmwareFile = request_.containerFile.toStdString();
  // The timer is reset and the shown sector set to -1 so that the first progress callback always
  // draws.
  startNs_ = engine.clock().monotonicNs();
  shown_.invalidate();
  started_ = true;
  shownSector_ = shownSectorCount_ = -1;
  try {
    // A false return becomes an exception so both failures take one path.
    if (!engine.UploadFirmware(request_.target, *request_.container, speed(), request_.totalUpdate,
                               request_.othersSleepable, request_.wakeUpTime))
      throw std::runtime_error(tr("Echec au téléchargement !").toStdString());
  } catch (const std::exception& error) {
    if (!userCancel_) failure_ = QString::fromUtf8(error.what());
    reject();
    return;
  }
  // Even without an error, a refusal ends rejected.
  if (userCancel_) {
    reject();
    return;
  }
  accept();
}

void UploadDialog::showProgress(int max, int sectorIndex, int sectorCount, int position) {
  // Thousands of blocks go by: the window shows them at a pace the eye can follow, and every
  // sector change and the end.
  const bool sectorChanged = sectorIndex != shownSector_ || sectorCount != shownSectorCount_;
  // Draws only at the end, on a sector change, on the first call, or when 50 ms have passed. For
  // example, blocks 10, 30 and 45 ms after a draw in the same sector are skipped, and one at 60 ms
  // is drawn.
  if (position < max && !sectorChanged && shown_.isValid() && shown_.elapsed() < kRefreshMs) return;
  shown_.start();
  shownSector_ = sectorIndex;
  shownSectorCount_ = sectorCount;
  progress_->setMaximum(max);
  progress_->setValue(position);
  // A zero index and a zero count hide the sector bar and label.
  const bool sectors = sectorIndex + sectorCount != 0;
  sectorProgress_->setVisible(sectors);
  sector_->setVisible(sectors);
  if (sectors) {
    sectorProgress_->setMaximum(sectorCount);
    sectorProgress_->setValue(sectorIndex);
    // The index counts from zero and is shown from one: index 2 of 5 reads Secteur 3/5.
    sector_->setText(tr("Secteur %1/%2").arg(sectorIndex + 1).arg(sectorCount));
  }
  // The rate on the link's own clock, which a virtual boat runs on.
  const double seconds =
      static_cast<double>(request_.engine->clock().monotonicNs() - startNs_) / 1e9;
  // 48000 bytes after 10 s shows 4800 octets/s; with no elapsed time it shows a dash.
  transfer_->setText(
      tr("%1 octets, %2 octets/s")
          .arg(position)
          .arg(seconds > 0 ? QString::number(position / seconds, 'f', 0) : QStringLiteral("-")));
  repaint();
}

}  // namespace maintix
