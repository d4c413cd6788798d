#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelbus::update {

// Whether a folder lies on a network file system (NFS, SMB/CIFS, SSHFS and the like), however
// it is mounted: by the kernel's file-system type of its nearest existing folder, and for a
// FUSE mount by the type the mount table gives. Unknown (a folder of which nothing exists) is
// not a share.
bool onNetworkShare(const std::string& folder);

// The kernel's file-system magic number: a network one, a FUSE one (which needs the mount
// table), or neither.
enum class MagicKind { kLocal, kNetwork, kFuse };
MagicKind fileSystemKind(long magic);

// Whether a mount table type ("nfs4", "cifs", "fuse.sshfs"...) is a network file system.
bool networkMountType(std::string_view type);

// The file-system type of the mount that holds `path` (absolute, without links), from the text
// of /proc/self/mountinfo: the last mounted of those whose mount point contains it.
std::optional<std::string> mountTypeOf(std::string_view mountinfo, std::string_view path);

}  // namespace zelbus::update
