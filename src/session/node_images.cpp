/*
 * Gives each database kind, then each channel, that has a picture a consecutive image index, with
 * the program's own images after them. It also lists those pictures in the same order, so indices
 * and pictures line up only while both walks keep the kinds-then-channels order.
 */
#include "session/node_images.h"

namespace zelbus::session {

namespace {

// Kinds first, then channels: the order both the indices and the pictures follow.
template <typename Visit>
void forEachPictured(const TZelbusDB& database, Visit visit) {
  for (const auto& kind : database.Kinds) visit(*kind);
  for (const auto& channel : database.Channels) visit(*channel);
}

}  // namespace

NodeImageLayout layoutNodeImages(TZelbusDB& database) {
  int next = 0;
  forEachPictured(database, [&next](const auto& record) {
    if (!record.Picture.empty()) ++next;
  });
  // The first pass only counts. With 3 pictured records, count is 8, noPicture is 3 and the own
  // images sit at 3 to 7.
  NodeImageLayout layout{.count = next + NodeImageLayout::kOwnImages};
  next = 0;
  for (auto& kind : database.Kinds)
    kind->ImageIndex = kind->Picture.empty() ? layout.noPicture() : next++;
  for (auto& channel : database.Channels)
    channel->ImageIndex = channel->Picture.empty() ? layout.noPicture() : next++;
  return layout;
}

std::vector<const std::vector<std::uint8_t>*> nodePictures(const TZelbusDB& database) {
  std::vector<const std::vector<std::uint8_t>*> pictures;
  forEachPictured(database, [&pictures](const auto& record) {
    if (!record.Picture.empty()) pictures.push_back(&record.Picture);
  });
  return pictures;
}

}  // namespace zelbus::session
