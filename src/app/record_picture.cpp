#include "app/record_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>

namespace maintix {

namespace {

// A picture is drawn for a list row; a larger one would only cost memory to decode.
constexpr int kLargestSide = 1024;

bool showable(const QSize& size) {
  return !size.isEmpty() && size.width() <= kLargestSide && size.height() <= kLargestSide;
}

}  // namespace

QImage decodeRecordPicture(const std::vector<std::uint8_t>& bytes) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  // The header's size, read before any pixel is decoded.
  if (!showable(reader.size())) return {};
  QImage picture = reader.read();
  if (picture.isNull() || picture.hasAlphaChannel()) return picture;
  picture.convertTo(QImage::Format_ARGB32);
  const QRgb background = picture.pixel(0, picture.height() - 1);
  for (int y = 0; y < picture.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x)
      if (line[x] == background) line[x] = qRgba(0, 0, 0, 0);
  }
  return picture;
}

std::optional<std::vector<std::uint8_t>> loadRecordPicture(const QString& file) {
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray content = source.readAll();
  const std::vector<std::uint8_t> bytes(content.begin(), content.end());
  if (!decodeRecordPicture(bytes).isNull()) return bytes;

  QBuffer buffer;
  buffer.setData(content);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  if (!showable(reader.size())) return std::nullopt;
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Bitmaps of the records have no alpha channel: their background is their bottom-left colour.
  QBuffer bitmap;
  bitmap.open(QIODevice::WriteOnly);
  if (!image.convertToFormat(QImage::Format_RGB32).save(&bitmap, "BMP")) return std::nullopt;
  return std::vector<std::uint8_t>(bitmap.data().begin(), bitmap.data().end());
}

}  // namespace maintix
