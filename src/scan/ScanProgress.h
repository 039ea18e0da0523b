// The state of a running scan as the walk reports it: DiskScanner fills one per walk and hands
// copies to its progress handler; the scan view model publishes the last one.
#pragma once

#include "foundation/Date.h"
#include "scan/FileNode.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

struct ScanProgress {
    ScanProgress();

    int64_t filesScanned = 0;   // every entry the walk reported, a folder on entering and leaving
    std::string currentPath;    // "" in a fresh record and in the final one
    uint64_t bytesProcessed = 0;  // regular files only
    bool isComplete = false;
    Date startTime;             // now, for a fresh record
    std::optional<FileNode> partialTree;  // the live root: read it under its tree's read lock

    // "1,234,567", whatever the locale.
    QString formattedFilesScanned() const;
};
