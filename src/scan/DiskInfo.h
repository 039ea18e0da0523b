// The facts of one mounted volume, as VolumeEnumerator reads them for the sidebar, the volume
// picker and scan results. A plain value; `id` is new in every record, so two readings of one
// volume are never equal; volumes are told apart by `mountPoint`.
#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <string>

struct DiskInfo {
    QUuid id = QUuid::createUuid();
    QString name;
    std::string mountPoint;  // "/" for the startup volume
    uint64_t totalSize = 0;
    uint64_t freeSize = 0;   // available to the user
    QString fileSystem;
    bool isRemovable = false;
    bool isInternal = true;
    std::optional<QString> volumeUUID;

    friend bool operator==(const DiskInfo&, const DiskInfo&) = default;
};

template <>
struct std::hash<DiskInfo> {
    size_t operator()(const DiskInfo& d) const noexcept;
};
