// A finished scan as the scan view model publishes it: the tree, the volume it is reported
// against, the count, how long it took and the used space the tree does not account for.
#pragma once

#include "foundation/Date.h"
#include "scan/DiskInfo.h"
#include "scan/FileNode.h"

#include <QString>
#include <cstdint>

struct ScanResult {
    FileNode rootNode;
    DiskInfo diskInfo;
    int64_t totalFilesScanned = 0;
    double scanDuration = 0;  // seconds
    uint64_t hiddenSpaceBytes = 0;
    Date scanDate;

    // "250 ms", "12.3 s", "2m 5s".
    QString formattedDuration() const;
};
