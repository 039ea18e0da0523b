/*
 * Folds each field's hash into the id's hash with a shift-and-add combine, in field order.
 */
#include "scan/SnapshotInfo.h"

#include <QHash>

size_t std::hash<SnapshotInfo>::operator()(const SnapshotInfo& s) const noexcept
{
    size_t h = qHash(s.id);
    const auto mixIn = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mixIn(qHash(s.name));
    mixIn(std::hash<double>()(s.date.secondsSinceReferenceDate()));
    // An absent size mixes in 0, and a present size mixes in its hash plus one.
    mixIn(s.size ? std::hash<uint64_t>()(*s.size) + 1 : 0);
    mixIn(qHash(s.volumeName));
    return h;
}
