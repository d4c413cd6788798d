/*
 * Decides whether a folder lies on a network file system. onNetworkShare resolves the nearest
 * existing folder, asks statfs for its file-system magic number, and classifies that number with
 * fileSystemKind. Only a FUSE result leads on to /proc/self/mountinfo, where mountTypeOf finds the
 * mount that covers the path and networkMountType judges its type name. Whenever a path cannot be
 * resolved or statfs fails, the answer is false.
 */
#include "update/network_share.h"

#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zelbus::update {

namespace {

// linux/magic.h and the file systems' own headers.
constexpr long kNfsMagic = 0x6969;
constexpr long kSmbMagic = 0x517B;
constexpr long kCifsMagic = 0xFF534D42;
constexpr long kSmb2Magic = 0xFE534D42;
constexpr long kCodaMagic = 0x73757245;
constexpr long kAfsMagic = 0x5346414F;
constexpr long kCephMagic = 0x00C36400;
constexpr long kV9fsMagic = 0x01021997;
constexpr long kFuseMagic = 0x65735546;

// The mount table escapes a blank, a tab, a line break and a backslash as three octal digits.
std::string unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs a backslash followed by three octal digits, so "\040" becomes a blank; a
    // backslash without them is kept as it is.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      if (std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '7'; })) {
        plain +=
            static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

bool contains(std::string_view mountPoint, std::string_view path) {
  // The root contains every absolute path; any other mount point must match up to a '/' boundary,
  // so "/mnt/a" does not contain "/mnt/ab".
  if (mountPoint == "/") return path.starts_with('/');
  return path.starts_with(mountPoint) &&
         (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

std::filesystem::path nearestExisting(std::filesystem::path folder) {
  std::error_code error;
  folder = std::filesystem::absolute(folder, error);
  // Climbs through the parents until one exists; reaching the root, whose parent is itself, gives
  // an empty path. An error in absolute or canonical also gives an empty path.
  while (!folder.empty() && !std::filesystem::exists(folder, error)) {
    if (folder == folder.parent_path()) return {};
    folder = folder.parent_path();
  }
  return std::filesystem::canonical(folder, error);
}

}  // namespace

MagicKind fileSystemKind(long magic) {
  static constexpr std::array kNetwork = {kNfsMagic,  kSmbMagic, kCifsMagic, kSmb2Magic,
                                          kCodaMagic, kAfsMagic, kCephMagic, kV9fsMagic};
  // f_type is a signed word: a magic number above 0x7FFFFFFF may come back negative.
  const long type = magic & 0xFFFFFFFFL;
  if (type == kFuseMagic) return MagicKind::kFuse;
  return std::ranges::find(kNetwork, type) != kNetwork.end() ? MagicKind::kNetwork
                                                             : MagicKind::kLocal;
}

bool networkMountType(std::string_view type) {
  static constexpr std::array<std::string_view, 14> kNetworkTypes = {
      "nfs",  "nfs4", "cifs",       "smb3",  "smbfs",         "ncpfs",          "afs",
      "ceph", "9p",   "fuse.sshfs", "sshfs", "fuse.smbnetfs", "fuse.curlftpfs", "fuse.rclone"};
  return std::ranges::find(kNetworkTypes, type) != kNetworkTypes.end();
}

std::optional<std::string> mountTypeOf(std::string_view mountinfo, std::string_view path) {
  std::optional<std::string> type;
  // The length of the mount point chosen so far; a longer matching point is a mount nested deeper
  // in the path.
  std::size_t longest = 0;
  std::istringstream lines{std::string(mountinfo)};
  for (std::string line; std::getline(lines, line);) {
    // ID, parent, major:minor, root, mount point, options, optional fields, "-", type, ...
    std::istringstream fields(line);
    std::string id, parent, device, root, mountPoint, options, field;
    if (!(fields >> id >> parent >> device >> root >> mountPoint >> options)) continue;
    // Skips the optional fields up to the "-" separator; a line without it, or with no type after
    // it, is skipped.
    while (fields >> field && field != "-") {
    }
    std::string fsType;
    if (field != "-" || !(fields >> fsType)) continue;
    const std::string point = unescaped(mountPoint);
    // Later lines mount over earlier ones at the same point.
    if (contains(point, path) && point.size() >= longest) {
      longest = point.size();
      type = fsType;
    }
  }
  return type;
}

bool onNetworkShare(const std::string& folder) {
  const std::filesystem::path existing = nearestExisting(folder);
  // A folder of which nothing can be resolved counts as not being on a share.
  if (existing.empty()) return false;
  struct statfs info {};
  if (statfs(existing.c_str(), &info) != 0) return false;
  switch (fileSystemKind(static_cast<long>(info.f_type))) {
    case MagicKind::kNetwork: return true;
    case MagicKind::kLocal: return false;
    case MagicKind::kFuse: break;
  }
  // The mount table is read only for FUSE, because its magic number does not tell which file
  // system is behind it.
  std::ifstream table("/proc/self/mountinfo");
  std::ostringstream text;
  text << table.rdbuf();
  // The path is the canonical one, so links are already resolved before it is compared with the
  // mount points.
  const auto type = mountTypeOf(text.str(), existing.string());
  return type && networkMountType(*type);
}

}  // namespace zelbus::update
