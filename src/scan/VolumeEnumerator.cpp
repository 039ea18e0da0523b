#include "scan/VolumeEnumerator.h"

#include "foundation/Paths.h"

#include <algorithm>
#include <map>
#include <set>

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

    // One row per file system: bind mounts and btrfs subvolumes of a file system already listed
    // are the same volume again. The startup volume's file system is listed; of another's mounts
    // the one showing its top folder is kept, else the first.
    std::set<uint64_t> listed;
    for (const VolumeSource::Mount& m : *mounts)
        if (m.mountPoint == "/" && m.deviceNumber != 0) listed = {m.deviceNumber};
    std::vector<const VolumeSource::Mount*> chosen;
    std::map<uint64_t, size_t> chosenFor;  // device number -> index in `chosen`
    for (const VolumeSource::Mount& m : *mounts) {
        if (!standsForVolumeEntry(m)) continue;
        const std::string& p = m.mountPoint;
        if (Paths::lastComponent(p).rfind('.', 0) == 0) continue;  // hidden
        if (p == "/") continue;
        if (source.symbolicLinkTarget(p) == std::optional<std::string>("/")) continue;
        if (source.isMountOfFile(p)) continue;
        if (m.deviceNumber == 0) {
            chosen.push_back(&m);
            continue;
        }
        if (listed.contains(m.deviceNumber)) continue;
        const auto [it, first] = chosenFor.try_emplace(m.deviceNumber, chosen.size());
        if (first) chosen.push_back(&m);
        else if (m.root == "/" && chosen[it->second]->root != "/") chosen[it->second] = &m;
    }
    for (const VolumeSource::Mount* m : chosen) {
        const std::string& p = m->mountPoint;
        auto info = getVolumeInfo(p, source);
        if (!info) continue;
        if (std::any_of(volumes.begin(), volumes.end(), [&](const DiskInfo& v) { return v.mountPoint == p; })) continue;
        volumes.push_back(std::move(*info));
    }
    return volumes;
}
}  // namespace VolumeEnumerator
