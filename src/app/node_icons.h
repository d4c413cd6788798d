#pragma once

#include <QIcon>
#include <QImage>
#include <QSize>
#include <array>
#include <map>
#include <tuple>
#include <vector>

#include "database/zelbus_db.h"
#include "session/node_images.h"

namespace maintix {

// The network view's pictures, in the order the layout gave them: the database's pictures, then
// the program's own five. A node shows its state image, then its picture with its overlay in
// the bottom-left corner, one icon per combination.
class NodeIcons {
 public:
  // `layout` comes from layoutNodeImages on this database. A picture that cannot be shown
  // becomes the picture of a kind without one.
  NodeIcons(const zelbus::TZelbusDB& database, const zelbus::session::NodeImageLayout& layout);

  // An image out of range shows as an unknown node; an overlay or a state without an image of
  // its own shows none.
  QIcon icon(int image, int overlay, int state) const;
  int count() const { return static_cast<int>(images_.size()); }
  // The state image beside the picture, for the tree's setIconSize.
  QSize iconSize() const;

 private:
  // Each image at the tree's size and at twice that size, for screens of device pixel ratio 2.
  using Scaled = std::array<QImage, 2>;

  QIcon compose(const Scaled& picture, const Scaled* overlay, const Scaled* state) const;

  zelbus::session::NodeImageLayout layout_;
  std::vector<Scaled> images_;
  std::array<Scaled, 3> overlays_;
  std::map<int, Scaled> states_;
  mutable std::map<std::tuple<int, int, int>, QIcon> icons_;
};

}  // namespace maintix
