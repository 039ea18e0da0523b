/*
 * Turns statvfs block counts into used and free bytes, saturating at the largest uint64 value
 * instead of wrapping.
 */
#include "platform/FileSystemSpace.h"

#include <algorithm>
#include <limits>
#include <sys/statvfs.h>

namespace {
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

uint64_t times(uint64_t count, uint64_t size)
{
    uint64_t bytes = 0;
    return __builtin_mul_overflow(count, size, &bytes) ? kMax : bytes;
}
}  // namespace

// The sum saturates at the maximum rather than overflowing.
uint64_t FileSystemSpace::total() const { return used > kMax - free ? kMax : used + free; }

FileSystemSpace FileSystemSpace::fromBlocks(uint64_t blocks, uint64_t freeBlocks, uint64_t availableBlocks,
                                            uint64_t blockSize)
{
    // The min keeps used at 0 if free blocks exceed all blocks. With blocks 100, free 40,
    // available 30 and size 4096, used is 245760 and free 122880.
    return {times(blocks - std::min(freeBlocks, blocks), blockSize), times(availableBlocks, blockSize)};
}

std::optional<FileSystemSpace> FileSystemSpace::of(const std::string& path)
{
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0) return std::nullopt;
    // Block counts are in units of f_frsize; f_bsize is used when it is 0.
    return fromBlocks(s.f_blocks, s.f_bfree, s.f_bavail, s.f_frsize ? s.f_frsize : s.f_bsize);
}
