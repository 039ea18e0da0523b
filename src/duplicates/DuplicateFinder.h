// The work of one duplicate scan, off the main thread: the walk of the roots, then equal size,
// equal SHA-256 of the first 4096 bytes and equal SHA-256 of the whole content, each stage only
// over what the one before left. The walk never follows a link below a root, and every read opens
// only the file the walk listed. The walk and the hashing run on every core. DuplicateService runs
// it and publishes what it returns; the bench runs it through the service too.
#pragma once

#include "duplicates/DuplicateGroup.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace DuplicateFinder {

struct Options {
    std::vector<std::string> roots;     // walked in order; a folder reached twice is walked once
    std::vector<std::string> excluded;  // standardised; a folder equal to one or below it is skipped
    uint64_t minFileSize = 0;
    int threads = 0;                    // 0: one per core
    const std::atomic<bool>* cancel = nullptr;
    // Each progress text, in order, from the finder's threads; must not block.
    std::function<void(const QString&)> progress;
};

// Where the time and the reading went, for the bench.
struct Figures {
    uint64_t filesAccepted = 0;
    uint64_t sizeGroups = 0;
    uint64_t headFiles = 0;    // files whose first 4096 bytes were hashed
    uint64_t headBytes = 0;
    uint64_t wholeFiles = 0;   // files hashed whole
    uint64_t wholeBytes = 0;
    double walkSeconds = 0;
    double headSeconds = 0;
    double wholeSeconds = 0;
};

// The groups, largest wasted space first (ties by size, then hash), each member once: a file is
// its (device, inode), listed under the first path that reached it in walk order, with what the
// walk saw of it (DuplicateFile::walked). Members are in walk order. Empty when cancelled.
std::vector<DuplicateGroup> find(const Options& options, Figures* figures = nullptr);

}  // namespace DuplicateFinder
