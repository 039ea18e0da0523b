// The shared folder-size routine: regular files only, no symbolic link followed, any depth.
#include "foundation/DiskHealthService.h"
#include "support/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using TestEnvironment::scratch;
using TestEnvironment::writeFile;

TEST(CalculateFolderSize, CountsRegularFilesAndNeverFollowsLinks)
{
    const std::string outside = scratch("outside");
    writeFile(outside + "/big.bin", std::string(100000, 'x'));

    const std::string root = scratch("tree");
    writeFile(root + "/a.txt", std::string(100, 'a'));
    writeFile(root + "/sub/b.txt", std::string(20, 'b'));
    writeFile(root + "/sub/deeper/c.txt", std::string(3, 'c'));
    writeFile(root + "/empty.txt", "");
    ::mkdir((root + "/emptyFolder").c_str(), 0755);
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/linkToFolder").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/big.bin").c_str(), (root + "/sub/linkToFile").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere", (root + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0644), 0);
    // A second name for a file counts again.
    ASSERT_EQ(::link((root + "/a.txt").c_str(), (root + "/sub/hardlink.txt").c_str()), 0);

    EXPECT_EQ(DiskHealthService::calculateFolderSize(root), 100u + 20 + 3 + 100);
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root + "/a.txt"), 100u);  // a file's own path
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root + "/missing"), 0u);
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root + "/linkToFolder"), 0u);
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root + "/dangling"), 0u);
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root + "/fifo"), 0u);
}

namespace {
// A chain of folders "d/d/d/…" below `root`, each holding one file of `fileSize` bytes, made
// through descriptors so it may go deeper than a path can name.
void makeChain(const std::string& root, int depth, size_t fileSize)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string content(fileSize, 'z');
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "ddd", 0755), 0);
        const int next = ::openat(fd, "ddd", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(file);
    }
    ::close(fd);
}

// Removes such a chain by lifting each level's child into its place, so no path gets long.
void removeChain(const std::string& root)
{
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (;;) {
        const int level = ::openat(fd, "ddd", O_RDONLY | O_DIRECTORY);
        if (level < 0) break;
        ::unlinkat(level, "f", 0);
        const bool hasChild = ::renameat(level, "ddd", fd, "next") == 0;
        ::close(level);
        ASSERT_EQ(::unlinkat(fd, "ddd", AT_REMOVEDIR), 0);
        if (!hasChild || ::renameat(fd, "next", fd, "ddd") != 0) break;
    }
    ::close(fd);
}
}  // namespace

TEST(CalculateFolderSize, WalksTreesDeeperThanAPathCanName)
{
    // 1500 levels of "ddd/" make paths of about 6000 bytes, beyond PATH_MAX, and far more open
    // folders than the walk keeps descriptors for.
    const std::string root = scratch("deep");
    makeChain(root, 1500, 7);
    EXPECT_EQ(DiskHealthService::calculateFolderSize(root), 1500u * 7);
    removeChain(root);
}
