// Opens a path below an open folder without ever passing through a symbolic link or leaving that
// folder: the one way the walks and the removals reach an entry again after they listed it.
#pragma once

#include <string_view>

namespace OpenBeneath {
// Opens `relative` (components joined by "/", no "." or "..") below the folder `anchor` with
// `flags` (O_NOFOLLOW and O_CLOEXEC are added): one openat2 with RESOLVE_BENEATH and
// RESOLVE_NO_SYMLINKS where the kernel has it, else one O_NOFOLLOW openat per component. With
// `sameMount`, a component that is another mount (or another device) is refused too. -1 with errno
// set on failure; ELOOP or EXDEV when a link or a mount was in the way.
int open(int anchor, std::string_view relative, int flags, bool sameMount = false);
}  // namespace OpenBeneath
