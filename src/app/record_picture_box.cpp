/*
 * Shows a record's stored bitmap bytes at 64 × 64 points beside two buttons, and edits those bytes
 * in place. setPicture points the box at a vector the caller owns. choose replaces the vector's
 * contents with what loadRecordPicture returns for a chosen file, and clear empties it. Every
 * change, and every setPicture, ends in refresh, which decodes the bytes again and enables the
 * clear button only while there are bytes. With no vector set, both actions return at once.
 */
#include "app/record_picture_box.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/record_picture.h"

namespace maintix {

namespace {

// The picture is shown larger than in the lists, so that its pixels can be checked.
constexpr int kShownSide = 64;

}  // namespace

RecordPictureBox::RecordPictureBox(QWidget* parent) : QWidget(parent) {
  image_ = new QLabel(this);
  image_->setObjectName("Image");
  image_->setAccessibleName(tr("Image"));
  image_->setFixedSize(kShownSide, kShownSide);
  image_->setAlignment(Qt::AlignCenter);
  image_->setFrameShape(QFrame::StyledPanel);
  change_ = new QPushButton(tr("Modifier image..."), this);
  change_->setObjectName("PictureBtn");
  clear_ = new QPushButton(tr("Effacer image..."), this);
  clear_->setObjectName("ClearPictureBtn");
  connect(change_, &QPushButton::clicked, this, &RecordPictureBox::choose);
  connect(clear_, &QPushButton::clicked, this, &RecordPictureBox::clear);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(change_);
  buttons->addWidget(clear_);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image_);
  layout->addLayout(buttons);
  layout->addStretch();
}

// Takes the pointer without copying the bytes, then shows them at once; a null pointer empties the
// image and disables the clear button.
void RecordPictureBox::setPicture(std::vector<std::uint8_t>* picture) {
  picture_ = picture;
  refresh();
}

void RecordPictureBox::choose() {
  if (!picture_) return;
  QFileDialog chooser(this, tr("Image représentant le type d'instrument"));
  chooser.setObjectName("OpenPictureDialog");
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  chooser.setNameFilters(
      {tr("Images (*.bmp *.png *.gif *.jpg *.jpeg *.ico *.svg)"), tr("Tous les fichiers (*)")});
  // A cancelled dialog, or one with no selection, leaves the picture as it was.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  const QString file = chooser.selectedFiles().constFirst();
  auto bytes = loadRecordPicture(file);
  // No bytes means the file could not be opened, is no readable image or exceeds 1024 points on a
  // side; the stored picture stays unchanged.
  if (!bytes) {
    QMessageBox::warning(this, window()->windowTitle(),
                         tr("L'image « %1 » ne peut pas être chargée : ce n'est pas une image "
                            "lisible d'au plus 1024 × 1024 points.")
                             .arg(QDir::toNativeSeparators(file)));
    return;
  }
  *picture_ = std::move(*bytes);
  refresh();
}

void RecordPictureBox::clear() {
  if (!picture_) return;
  picture_->clear();
  refresh();
}

void RecordPictureBox::refresh() {
  const QImage picture = picture_ ? decodeRecordPicture(*picture_) : QImage();
  if (picture.isNull()) {
    image_->clear();
  } else {
    // Only a picture under 64 on both sides is enlarged, by nearest pixel so its pixels stay
    // sharp: a 16 × 16 icon becomes 64 × 64 in blocks of 4 × 4. Any other picture is scaled
    // smoothly, keeping its aspect ratio.
    const bool enlarge = picture.width() < kShownSide && picture.height() < kShownSide;
    image_->setPixmap(QPixmap::fromImage(
        picture.scaled(kShownSide, kShownSide, Qt::KeepAspectRatio,
                       enlarge ? Qt::FastTransformation : Qt::SmoothTransformation)));
  }
  // Enabled only when there is a vector holding at least one byte.
  clear_->setEnabled(picture_ && !picture_->empty());
}

}  // namespace maintix
