#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelbus::update {

// The bytes an unprivileged user may still write in the folder's file system; nothing when the
// system does not tell.
std::optional<std::uint64_t> freeBytes(const std::string& folder);

}  // namespace zelbus::update
