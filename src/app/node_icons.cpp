#include "app/node_icons.h"

#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstddef>

#include "app/record_picture.h"

namespace maintix {

namespace {

using zelbus::session::NodeImageLayout;

// The database's pictures are drawn for this size; the state image is as large.
constexpr int kSide = 16;
// An overlay covers the bottom-left corner of a picture and leaves the rest of it readable.
constexpr int kOverlaySide = 9;
// The program's own five images, in their order at the end of the list.
constexpr std::array<const char*, NodeImageLayout::kOwnImages> kOwnImages = {
    "generic_instrument", "unknown_node", "not_seen_yet", "channel_mismatch", "pc_node"};

QImage renderSvg(const char* name, int side) {
  QSvgRenderer renderer(QStringLiteral(":/icons/nodes/%1.svg").arg(QLatin1String(name)));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

// Vector images are drawn anew at each size, so that they stay sharp at both.
std::array<QImage, 2> renderSvgScaled(const char* name, int side) {
  return {renderSvg(name, side), renderSvg(name, 2 * side)};
}

// The picture centred in a square of `side`: a small one is enlarged pixel by pixel so that it
// stays sharp, a large one is smoothed down.
QImage fitted(const QImage& picture, int side) {
  if (picture.size() == QSize(side, side)) return picture;
  const bool enlarge = picture.width() < side && picture.height() < side;
  const QImage scaled = picture.scaled(side, side, Qt::KeepAspectRatio,
                                       enlarge ? Qt::FastTransformation : Qt::SmoothTransformation);
  QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
  square.fill(Qt::transparent);
  QPainter painter(&square);
  painter.drawImage((side - scaled.width()) / 2, (side - scaled.height()) / 2, scaled);
  return square;
}

}  // namespace

NodeIcons::NodeIcons(const zelbus::TZelbusDB& database, const NodeImageLayout& layout)
    : layout_(layout) {
  std::array<Scaled, NodeImageLayout::kOwnImages> own;
  for (std::size_t place = 0; place < own.size(); ++place)
    own[place] = renderSvgScaled(kOwnImages[place], kSide);

  const auto pictures = zelbus::session::nodePictures(database);
  for (int place = 0; place < layout.noPicture(); ++place) {
    const QImage picture = static_cast<std::size_t>(place) < pictures.size()
                               ? decodeRecordPicture(*pictures[place])
                               : QImage();
    images_.push_back(
        picture.isNull() ? own[0] : Scaled{fitted(picture, kSide), fitted(picture, 2 * kSide)});
  }
  images_.insert(images_.end(), own.begin(), own.end());

  // Overlay n is the own image after the plain one; drawn small from its vector form.
  for (std::size_t overlay = 0; overlay < overlays_.size(); ++overlay)
    overlays_[overlay] = renderSvgScaled(kOwnImages[1 + overlay], kOverlaySide);
  states_ = {
      {zelbus::session::kStateNormal, renderSvgScaled("state_normal", kSide)},
      {zelbus::session::kStateFlashable, renderSvgScaled("state_flashable", kSide)},
      {zelbus::session::kStateNewerFirmware, renderSvgScaled("state_newer_firmware", kSide)}};
}

QSize NodeIcons::iconSize() const {
  return {2 * kSide, kSide};
}

QIcon NodeIcons::icon(int image, int overlay, int state) const {
  if (image < 0 || image >= count()) image = layout_.plain();
  if (overlay < 0 || overlay >= static_cast<int>(overlays_.size())) overlay = -1;
  const auto stateImage = states_.find(state);
  if (stateImage == states_.end()) state = 0;

  const auto [cached, added] = icons_.try_emplace({image, overlay, state});
  if (added) {
    cached->second = compose(images_[image], overlay < 0 ? nullptr : &overlays_[overlay],
                             stateImage == states_.end() ? nullptr : &stateImage->second);
  }
  return cached->second;
}

QIcon NodeIcons::compose(const Scaled& picture, const Scaled* overlay, const Scaled* state) const {
  QIcon icon;
  for (int scale = 1; scale <= 2; ++scale) {
    const std::size_t size = scale - 1;
    // The state image keeps its place when there is none, so that the pictures line up.
    QImage canvas(iconSize() * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
      QPainter painter(&canvas);
      if (state) painter.drawImage(0, 0, (*state)[size]);
      painter.drawImage(kSide * scale, 0, picture[size]);
      if (overlay)
        painter.drawImage(kSide * scale, (kSide - kOverlaySide) * scale, (*overlay)[size]);
    }
    QPixmap pixmap = QPixmap::fromImage(canvas);
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace maintix
