#pragma once

#include <string>

#include "session/link_check.h"

namespace zelbus::session {

// How long the check listens to the bus before it asks for an address.
inline constexpr std::int64_t kListenCheckMs = 2000;

// Listens to the bus through `port` without an address for kListenCheckMs: whether words come,
// whether the master calls stations; then, when it does, joins the bus as a slave and says which
// address it obtained. A virtual boat or a played snapshot runs on its virtual clock, as fast
// as it can. Usable when an address was obtained.
LinkCheckGroup listenToBus(const std::string& port);

}  // namespace zelbus::session
