// One local snapshot of a volume, as the modules that list snapshots build it. A plain value;
// `id` is new in every record, and equality covers all five fields.
#pragma once

#include "foundation/Date.h"

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

struct SnapshotInfo {
    QUuid id = QUuid::createUuid();
    QString name;
    Date date;
    std::optional<uint64_t> size;
    QString volumeName;

    friend bool operator==(const SnapshotInfo&, const SnapshotInfo&) = default;
};

template <>
struct std::hash<SnapshotInfo> {
    size_t operator()(const SnapshotInfo& s) const noexcept;
};
