#include "app/wait_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace maintix {

WaitDialog::WaitDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("TWaitDlg");
  setWindowTitle(tr("Réseau Zelbus"));
  setModal(true);
  picture_ = new QLabel(this);
  picture_->setObjectName("WaitAnimation");
  picture_->setAccessibleName(tr("Activité"));
  picture_->setFixedSize(32, 32);
  auto* text = new QLabel(tr("Accès aux zones, veuillez patienter..."), this);
  auto* cancel = new QPushButton(tr("Annuler"), this);
  cancel->setObjectName("BtnCancel");
  cancel->setAutoDefault(false);
  // Only asks the operation to stop; it ends at its next safe point.
  connect(cancel, &QPushButton::clicked, this, [this] { cancelled_ = true; });
  auto* top = new QHBoxLayout;
  top->addWidget(picture_);
  top->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(cancel, 0, Qt::AlignHCenter);
  animation_ = new QTimer(this);
  animation_->setInterval(kFrameMs);
  connect(animation_, &QTimer::timeout, this, [this] {
    frame_ = (frame_ + 1) % kFrames;
    drawFrame();
  });
  drawFrame();
}

void WaitDialog::drawFrame() {
  // Eight dots round a circle, the current one darkest, the others fading behind it.
  QPixmap pixmap(picture_->size() * devicePixelRatioF());
  pixmap.setDevicePixelRatio(devicePixelRatioF());
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QPointF centre(16, 16);
  for (int dot = 0; dot < kFrames; ++dot) {
    const int age = (frame_ - dot + kFrames) % kFrames;
    QColor colour(0x1e, 0x5a, 0x9c);
    colour.setAlphaF(1.0 - age / static_cast<double>(kFrames));
    painter.setBrush(colour);
    const double angle = dot * 2 * M_PI / kFrames - M_PI / 2;
    painter.drawEllipse(centre + QPointF(11 * qCos(angle), 11 * qSin(angle)), 3, 3);
  }
  picture_->setPixmap(pixmap);
}

void WaitDialog::run(const std::function<void()>& operation) {
  operation_ = operation;
  failure_ = nullptr;
  exec();
  operation_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WaitDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  cancelled_ = false;
  animation_->start();
  // The operation starts once the dialog is on screen, from its own event loop.
  QTimer::singleShot(0, this, &WaitDialog::start);
}

void WaitDialog::hideEvent(QHideEvent* event) {
  animation_->stop();
  QDialog::hideEvent(event);
}

void WaitDialog::reject() {
  // Escape and the window's close button ask to stop, as "Annuler" does; the dialog closes
  // when the operation has.
  if (running_) {
    cancelled_ = true;
    return;
  }
  QDialog::reject();
}

void WaitDialog::start() {
  if (!operation_ || running_) return;
  running_ = true;
  try {
    operation_();
  } catch (...) {
    failure_ = std::current_exception();
  }
  running_ = false;
  if (failure_)
    QDialog::reject();
  else
    accept();
}

}  // namespace maintix
