#pragma once

#include <cstdint>
#include <vector>

#include "database/zelbus_db.h"

namespace zelbus::session {

// Where the network view's pictures sit in its image list: the pictures of the kinds, then of
// the channels, that have one, then the program's own five. With N the list's length, the own
// ones are at N-5 (a kind or channel without picture), N-4 (a display, an instrument without
// kind, anything unknown; also overlay 0), N-3 and N-2 (overlays 1 and 2) and N-1 (the PC's
// own node).
struct NodeImageLayout {
  static constexpr int kOwnImages = 5;
  int count = kOwnImages;

  int noPicture() const { return count - 5; }
  int plain() const { return count - 4; }
  // Overlay 0: a channel seen but not declared; 1: declared but not seen yet; 2: an instrument
  // with such a channel.
  int overlayImage(int overlay) const { return count - 4 + overlay; }
  int ownNode() const { return count - 1; }
};

// The state images shown beside a node.
enum NodeState : int { kStateNormal = 1, kStateFlashable = 2, kStateNewerFirmware = 4 };

// Gives every kind, then every channel, of the database an ImageIndex: the next place in the
// list for one with a picture, noPicture for the others.
NodeImageLayout layoutNodeImages(TZelbusDB& database);
// The pictures of the list's first places, in the layout's order (Windows bitmap files).
std::vector<const std::vector<std::uint8_t>*> nodePictures(const TZelbusDB& database);

}  // namespace zelbus::session
