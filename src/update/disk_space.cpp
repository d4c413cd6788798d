/*
 * Multiplies the blocks statvfs reports as available to unprivileged users by the fragment size,
 * so 1000 blocks of 4096 bytes give 4096000.
 */
#include "update/disk_space.h"

#include <sys/statvfs.h>

namespace zelbus::update {

std::optional<std::uint64_t> freeBytes(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace zelbus::update
