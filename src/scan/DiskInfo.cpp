/*
 * Hashes a DiskInfo from every field that equality compares, so equal records hash equal.
 */
#include "scan/DiskInfo.h"

#include <QHash>

size_t std::hash<DiskInfo>::operator()(const DiskInfo& d) const noexcept
{
    size_t h = qHash(d.id);
    const auto mixIn = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mixIn(qHash(d.name));
    mixIn(std::hash<std::string>()(d.mountPoint));
    mixIn(std::hash<uint64_t>()(d.totalSize));
    mixIn(std::hash<uint64_t>()(d.freeSize));
    mixIn(qHash(d.fileSystem));
    // The three Booleans go in as bits of one value: isRemovable 1, isInternal 2, UUID present 4.
    mixIn(size_t(d.isRemovable) | size_t(d.isInternal) << 1 | size_t(d.volumeUUID.has_value()) << 2);
    if (d.volumeUUID) mixIn(qHash(*d.volumeUUID));
    return h;
}
