// Lists the mounted volumes for the sidebar and the volume picker, and reads the volume behind
// any path, from a VolumeSource (the system's unless one is given). On Linux the mount points of
// mounted block-device file systems stand where the entries of "/Volumes" would be, one per file
// system.
#pragma once

#include "platform/VolumeSource.h"
#include "scan/DiskInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace VolumeEnumerator {
inline constexpr const char* kUnknownFileSystem = "Unknown";

// The facts of the volume holding `path`, reported under `path` as mountPoint.
std::optional<DiskInfo> getVolumeInfo(const std::string& path, const VolumeSource& source = VolumeSource::shared());
// The startup volume first, then the other mounted volumes; rebuilt on every call. A file system
// mounted more than once (bind mounts, btrfs subvolumes) is listed once, at the mount showing
// its top folder or else at its first; the startup volume's file system only as the startup
// volume; a file mounted over a file is no volume.
std::vector<DiskInfo> enumerateVolumes(const VolumeSource& source = VolumeSource::shared());
}  // namespace VolumeEnumerator
