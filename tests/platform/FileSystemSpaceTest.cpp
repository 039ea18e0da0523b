// Disk figures as df counts them: used is what is taken, free what the user may write, and the
// size shown is their sum, so the blocks kept back for the administrator count neither way. Every
// place that reads a file system's space takes its figures from the one function.
#include "foundation/ByteFormatter.h"
#include "foundation/DiskHealthService.h"
#include "platform/FileSystemSpace.h"
#include "platform/LinuxVolumeSource.h"
#include "startup/ProcessMonitorService.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

TEST(FileSystemSpace, FiguresFromBlockCounts)
{
    constexpr uint64_t kMax = UINT64_MAX;
    const struct Case {
        const char* what;
        uint64_t blocks, freeBlocks, availableBlocks, blockSize;
        uint64_t used, free;
    } cases[] = {
        {"no blocks kept back", 1000, 400, 400, 4096, 600 * 4096ull, 400 * 4096ull},
        {"blocks kept back are neither", 1000, 400, 350, 4096, 600 * 4096ull, 350 * 4096ull},
        {"an empty file system", 1000, 1000, 950, 512, 0, 950 * 512ull},
        {"more free than there are blocks", 10, 20, 20, 4096, 0, 20 * 4096ull},
        {"nothing to read", 0, 0, 0, 0, 0, 0},
        {"bytes past 2^64 saturate", kMax, 0, kMax, 4096, kMax, kMax},
    };
    for (const Case& c : cases) {
        const FileSystemSpace space = FileSystemSpace::fromBlocks(c.blocks, c.freeBlocks, c.availableBlocks, c.blockSize);
        EXPECT_EQ(space.used, c.used) << c.what;
        EXPECT_EQ(space.free, c.free) << c.what;
    }
    EXPECT_EQ((FileSystemSpace{kMax, 1}.total()), kMax);

    // The disk that read "177 GB used of 252 GB" holds 20.7 GiB.
    const FileSystemSpace disk = FileSystemSpace::fromBlocks(66060288, 60633907, 19660800, 4096);
    EXPECT_EQ((ByteFormatter::format(disk.used) + " used of " + ByteFormatter::format(disk.total())).toStdString(),
              "20.7 GB used of 95.7 GB");
    EXPECT_EQ(ByteFormatter::format(disk.free).toStdString(), "75.0 GB");
}

TEST(FileSystemSpace, EveryReaderOfThisMachinesDiskShowsDfsFigures)
{
    struct statvfs s {};
    ASSERT_EQ(::statvfs("/", &s), 0);
    const uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
    const double used = double(s.f_blocks - s.f_bfree) * double(unit), free = double(s.f_bavail) * double(unit);
    // Other work on the machine may write between two reads.
    constexpr double kSlack = 256.0 * 1024 * 1024;

    const auto dashboard = DiskHealthService::defaultSources().fileSystemSpace("/");
    ASSERT_TRUE(dashboard && dashboard->total && dashboard->free);
    EXPECT_NEAR(double(*dashboard->total) - double(*dashboard->free), used, kSlack) << "dashboard and health check";
    EXPECT_NEAR(double(*dashboard->free), free, kSlack);

    const auto tray = ProcessMonitorService::defaultSources().bootVolumeSpace();
    ASSERT_TRUE(tray);
    EXPECT_NEAR(double(tray->total) - double(tray->free), used, kSlack) << "tray";
    EXPECT_NEAR(double(tray->free), free, kSlack);

    const auto volume = LinuxVolumeSource().facts("/");
    ASSERT_TRUE(volume && volume->totalCapacity && volume->availableCapacity);
    EXPECT_NEAR(double(*volume->totalCapacity) - double(*volume->availableCapacity), used, kSlack) << "volume list";
    EXPECT_NEAR(double(*volume->availableCapacity), free, kSlack);
}
