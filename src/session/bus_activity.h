#pragma once

#include "session/link_session.h"

namespace zelbus::session {

// What the bus showed while the PC listened without an address.
enum class Activity { kActive, kSilent, kUsbInBoot };

// How long the PC listens for a master before it offers to become one.
inline constexpr std::int64_t kActivitySearchMs = 2000;

// Listens on the session's port without taking an address, until a master shows, the USB box
// tells it is in its boot loader, or two seconds pass. The link is closed again, but for a box
// in its boot loader, which stays open so that its firmware can be repaired.
Activity searchActivity(LinkSession& session);

}  // namespace zelbus::session
