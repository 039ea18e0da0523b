#include "scan/VolumeEnumerator.h"

#include "foundation/Paths.h"

#include <algorithm>

namespace VolumeEnumerator {
namespace {
// Mounts that take the place of the entries of "/Volumes": block devices other than loop
// devices, no swap, not the boot partitions.
bool standsForVolumeEntry(const VolumeSource::Mount& m)
{
    const std::string& d = m.device;
    if (d.rfind("/dev/", 0) != 0 || d.rfind("/dev/loop", 0) == 0) return false;
    if (m.fileSystemType == "swap") return false;
    return m.mountPoint != "/boot" && m.mountPoint != "/boot/efi";
}
}  // namespace

std::optional<DiskInfo> getVolumeInfo(const std::string& path, const VolumeSource& source)
{
    const auto facts = source.facts(path);
    if (!facts) return std::nullopt;
    DiskInfo info;
    info.name = facts->name ? *facts->name : Paths::display(Paths::lastComponent(path));
    info.mountPoint = path;
    info.totalSize = facts->totalCapacity.value_or(0);
    info.freeSize = facts->availableCapacity.value_or(0);
    info.fileSystem = facts->formatDescription ? *facts->formatDescription : QString::fromLatin1(kUnknownFileSystem);
    info.isRemovable = facts->isRemovable.value_or(false);
    info.isInternal = facts->isInternal.value_or(true);
    info.volumeUUID = facts->uuid;
    return info;
}

std::vector<DiskInfo> enumerateVolumes(const VolumeSource& source)
{
    std::vector<DiskInfo> volumes;
    if (auto startup = getVolumeInfo("/", source)) volumes.push_back(std::move(*startup));
    const auto mounts = source.mounts();
    if (!mounts) return volumes;
    for (const VolumeSource::Mount& m : *mounts) {
        if (!standsForVolumeEntry(m)) continue;
        const std::string& p = m.mountPoint;
        if (Paths::lastComponent(p).rfind('.', 0) == 0) continue;  // hidden
        if (p == "/") continue;
        if (source.symbolicLinkTarget(p) == std::optional<std::string>("/")) continue;
        auto info = getVolumeInfo(p, source);
        if (!info) continue;
        if (std::any_of(volumes.begin(), volumes.end(), [&](const DiskInfo& v) { return v.mountPoint == p; })) continue;
        volumes.push_back(std::move(*info));
    }
    return volumes;
}
}  // namespace VolumeEnumerator
