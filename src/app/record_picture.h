#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace maintix {

// The pictures of kinds and channels are Windows bitmap files kept as bytes in the records.

// The picture as it shows: a null image for bytes that are not a bitmap, or one of no or absurd
// size. As with every Windows bitmap shown as an icon, the colour of the bottom-left pixel is
// the background, made transparent so that the picture sits on the row's colour.
QImage decodeRecordPicture(const std::vector<std::uint8_t>& bytes);

// The bitmap bytes a record stores for an image file: a bitmap file's own bytes, any other
// image the program reads turned into a bitmap. None for a file that cannot be read, is no
// image or is larger than a picture can be shown.
std::optional<std::vector<std::uint8_t>> loadRecordPicture(const QString& file);

}  // namespace maintix
