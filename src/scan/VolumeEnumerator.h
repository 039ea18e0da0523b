// Lists the mounted volumes for the sidebar and the volume picker, and reads the volume behind
// any path, from a VolumeSource (the system's unless one is given). On Linux the mount points of
// mounted block-device file systems stand where the entries of "/Volumes" would be.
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
// The startup volume first, then the other mounted volumes; rebuilt on every call.
std::vector<DiskInfo> enumerateVolumes(const VolumeSource& source = VolumeSource::shared());
}  // namespace VolumeEnumerator
