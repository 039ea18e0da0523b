// The space figures of a file system as df counts them, for every screen that shows how full a
// disk is: used is what is taken (all blocks less the free ones), free is what the user may still
// write (the available blocks), and the size shown and every share are taken of used + free. The
// blocks a file system keeps back for its administrator are thus neither used nor free; counted as
// used they made a disk with 20 GB in it read "177 GB used of 252 GB". Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct FileSystemSpace {
    uint64_t used = 0;
    uint64_t free = 0;

    // used + free, the base of every percentage.
    uint64_t total() const;

    // From statvfs's counts: blocks, free blocks, available blocks and the fragment size (saturating).
    static FileSystemSpace fromBlocks(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks, uint64_t blockSize);
    // The file system holding `path`; nothing when it cannot be queried.
    static std::optional<FileSystemSpace> of(const std::string& path);
};
