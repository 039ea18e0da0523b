// The main thread reads the partial tree throughout a walk, as the screens do after every report,
// and never finds a node in mid-change. Also run under ThreadSanitizer (no Qt event loop here).
#include "scan/DiskScanner.h"
#include "support/TestEnvironment.h"
#include "TickingClock.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Checks every folder below `root`: its count matches its list, each child points back to it,
// and its size is the sum of its children's. Returns the number of nodes seen.
size_t checkConsistent(const FileNode& root)
{
    size_t seen = 0;
    std::vector<FileNode> pending{root};
    while (!pending.empty()) {
        FileNode folder = pending.back();
        pending.pop_back();
        ++seen;
        const auto kids = folder.children();
        if (!kids) continue;
        size_t listed = 0;
        uint64_t sum = 0;
        for (FileNode child : kids) {
            ++listed;
            sum += child.size();
            EXPECT_EQ(child.parent(), folder);
            if (child.isDirectory()) pending.push_back(child);
            else ++seen;
        }
        EXPECT_EQ(listed, kids.size());
        EXPECT_EQ(sum, folder.size()) << folder.path();
    }
    return seen;
}
}  // namespace

TEST(ReaderRule, MainThreadReadsThePartialTreeThroughoutAWalk)
{
    const std::string root = TestEnvironment::scratch("live");
    size_t nodes = 1;
    for (int d = 0; d < 60; ++d) {
        std::string folder = root + "/d" + std::to_string(d);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ++nodes;
        for (int level = 0; level < d % 7 + 1; ++level) {
            folder += "/s" + std::to_string(level);
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            ++nodes;
            for (int f = 0; f < 25; ++f) {
                const int fd = ::open((folder + "/f" + std::to_string(f)).c_str(), O_WRONLY | O_CREAT, 0644);
                ASSERT_EQ(::ftruncate(fd, (f * 37 + d) % 1000), 0);
                ::close(fd);
                ++nodes;
            }
        }
    }

    TickingClock clock(0.05);  // a report every ten entries
    DiskScanner scanner(&clock);
    std::mutex latestMutex;
    std::optional<FileNode> latest;
    std::atomic<bool> done{false};
    std::optional<FileNode> finished;
    scanner.scan(root, [&](const ScanProgress& p) {
        std::lock_guard lock(latestMutex);
        latest = p.partialTree;
    }, [&](DiskScanner::Outcome o) {
        {
            std::lock_guard lock(latestMutex);
            finished = o.root;
        }
        done.store(true);
    });

    size_t reads = 0;
    while (!done.load()) {
        std::optional<FileNode> tree;
        {
            std::lock_guard lock(latestMutex);
            tree = latest;
        }
        if (!tree) continue;
        auto lock = tree->readLock();
        checkConsistent(*tree);
        ++reads;
    }
    ASSERT_TRUE(finished);
    EXPECT_GT(reads, 0u);
    // After the walk: every node, in order, without the lock.
    EXPECT_EQ(checkConsistent(*finished), nodes);
}
