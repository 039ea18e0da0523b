#include "foundation/Paths.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileTest;
using TestEnvironment::writeFile;
using Status = FileOperations::MoveStatus;

namespace {
void setTimes(const std::string& path, time_t seconds, long nanos)
{
    const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

timespec mtimeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

// A small tree with what a copy must keep: contents, modes, times, links as links, hidden entries.
void makeTree(const std::string& root)
{
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/sub/b.bin", std::string(100000, 'b'));
    ::symlink("../a.txt", (root + "/sub/link").c_str());
    ::symlink("/nonexistent/target", (root + "/dangling").c_str());
    ::chmod((root + "/a.txt").c_str(), 0640);
    ::chmod((root + "/sub").c_str(), 0750);
    setTimes(root + "/a.txt", 1000000000, 123456789);
    setTimes(root + "/sub/link", 1100000000, 0);
    setTimes(root + "/sub", 1200000000, 5);
}

void expectTree(const std::string& root)
{
    EXPECT_EQ(readFile(root + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(root + "/.hidden"), "h");
    EXPECT_EQ(readFile(root + "/sub/b.bin"), std::string(100000, 'b'));
    EXPECT_TRUE(isLink(root + "/sub/link"));
    EXPECT_EQ(linkTarget(root + "/sub/link"), "../a.txt");
    EXPECT_TRUE(isLink(root + "/dangling"));
    EXPECT_EQ(modeOf(root + "/a.txt"), 0640u);
    EXPECT_EQ(modeOf(root + "/sub"), 0750u);
    EXPECT_EQ(mtimeOf(root + "/a.txt").tv_sec, 1000000000);
    EXPECT_EQ(mtimeOf(root + "/a.txt").tv_nsec, 123456789);
    EXPECT_EQ(mtimeOf(root + "/sub/link").tv_sec, 1100000000);
    EXPECT_EQ(mtimeOf(root + "/sub").tv_sec, 1200000000);
}
}  // namespace

TEST(FileOperations, MovesNeverReplaceWithOrWithoutKernelSupport)
{
    for (const bool kernelSupport : {true, false}) {
        SCOPED_TRACE(kernelSupport ? "renameat2" : "fallback");
        SeamFileOperations<> files;
        if (!kernelSupport) files.rename = [](const std::string&, const std::string&) { return EINVAL; };
        const std::string dir = TestEnvironment::scratch(kernelSupport ? "k" : "f");
        writeFile(dir + "/from.txt", "new");
        writeFile(dir + "/to.txt", "old");
        ::mkdir((dir + "/fromDir").c_str(), 0755);
        ::mkdir((dir + "/emptyDir").c_str(), 0755);

        EXPECT_EQ(files.move(dir + "/from.txt", dir + "/to.txt").status, Status::exists);
        EXPECT_EQ(readFile(dir + "/to.txt"), "old");
        EXPECT_EQ(readFile(dir + "/from.txt"), "new");
        // A plain rename would replace an empty folder without a word.
        EXPECT_EQ(files.move(dir + "/fromDir", dir + "/emptyDir").status, Status::exists);
        EXPECT_TRUE(Paths::isDirectory(dir + "/fromDir"));

        EXPECT_EQ(files.move(dir + "/from.txt", dir + "/free.txt").status, Status::moved);
        EXPECT_EQ(readFile(dir + "/free.txt"), "new");
        EXPECT_FALSE(files.exists(dir + "/from.txt"));
        EXPECT_EQ(files.move(dir + "/fromDir", dir + "/freeDir").status, Status::moved);
        EXPECT_TRUE(Paths::isDirectory(dir + "/freeDir"));
        EXPECT_EQ(files.move(dir + "/missing", dir + "/x").status, Status::failed);
    }
}

TEST(FileOperations, CrossVolumeMoveKeepsLinksModesAndTimesBothWays)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    makeTree(other + "/tree");

    const auto there = files.move(other + "/tree", home + "/tree");
    ASSERT_EQ(there.status, Status::moved) << there.error.toStdString();
    EXPECT_FALSE(files.exists(other + "/tree"));
    expectTree(home + "/tree");
    EXPECT_EQ(entriesOf(home), std::vector<std::string>{"tree"});  // no temporary copy left

    const auto back = files.move(home + "/tree", other + "/tree");
    ASSERT_EQ(back.status, Status::moved) << back.error.toStdString();
    expectTree(other + "/tree");
    EXPECT_TRUE(entriesOf(home).empty());

    // A single link moves as a link.
    ::symlink("somewhere", (other + "/alone").c_str());
    EXPECT_EQ(files.move(other + "/alone", home + "/alone").status, Status::moved);
    EXPECT_EQ(linkTarget(home + "/alone"), "somewhere");
}

TEST(FileOperations, CrossVolumeMoveOntoAnExistingItemChangesNothing)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    writeFile(other + "/f", "new");
    writeFile(home + "/f", "old");
    const auto r = files.move(other + "/f", home + "/f");
    EXPECT_EQ(r.status, Status::exists);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readFile(home + "/f"), "old");
    EXPECT_EQ(readFile(other + "/f"), "new");
    EXPECT_EQ(entriesOf(home), std::vector<std::string>{"f"});
}

TEST(FileOperations, FailureMidCopyLeavesTheSourceAndNoPartialCopy)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    makeTree(other + "/tree");
    files.copyFails = [](const std::string& path) {
        return path.ends_with("/sub/b.bin") ? QStringLiteral("No space left on device") : QString();
    };
    const auto r = files.move(other + "/tree", home + "/tree");
    EXPECT_EQ(r.status, Status::failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("No space left on device"))) << r.error.toStdString();
    expectTree(other + "/tree");
    EXPECT_TRUE(entriesOf(home).empty());
}

TEST(FileOperations, SourceThatCannotBeRemovedAfterTheCopyIsReported)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    writeFile(other + "/f", "data");
    files.sourceRemoval = [](const std::string&) { return QStringLiteral("Operation not permitted"); };
    const auto r = files.move(other + "/f", home + "/f");
    EXPECT_EQ(r.status, Status::movedSourceLeft);
    EXPECT_TRUE(r.error.contains(QStringLiteral("Operation not permitted")));
    EXPECT_EQ(readFile(home + "/f"), "data");
    EXPECT_EQ(readFile(other + "/f"), "data");
}

TEST(FileOperations, RemovalNeverFollowsLinks)
{
    FileOperations files;
    const std::string outside = TestEnvironment::scratch("outside");
    const std::string victim = TestEnvironment::scratch("victim");
    writeFile(outside + "/keep.txt", "keep");
    writeFile(victim + "/inner/file", "x");
    ::symlink(outside.c_str(), (victim + "/inner/to-outside").c_str());
    ::symlink((outside + "/keep.txt").c_str(), (victim + "/file-link").c_str());

    EXPECT_TRUE(files.removeTree(victim).isEmpty());
    EXPECT_FALSE(files.exists(victim));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
    EXPECT_FALSE(files.removeTree(victim).isEmpty());  // already gone: a failure

    // A link given itself goes, its target stays.
    ::symlink(outside.c_str(), (TestEnvironment::scratch("l") + "/link").c_str());
    EXPECT_TRUE(files.removeTree(TestEnvironment::scratch("l") + "/link").isEmpty());
    EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
}

TEST(FileOperations, RemovalOfAFolderItCannotEmptyReportsAndRemovesTheRest)
{
    const std::string dir = TestEnvironment::scratch("locked");
    writeFile(dir + "/open/a", "a");
    writeFile(dir + "/closed/b", "b");
    ::chmod(dir.c_str(), 0777);
    ::chmod((dir + "/..").c_str(), 0755);
    ::chmod((dir + "/../..").c_str(), 0755);
    for (const char* p : {"", "/open", "/closed", "/open/a", "/closed/b"}) ::chown((dir + p).c_str(), 65534, 65534);
    ::chmod((dir + "/closed").c_str(), 0555);  // its entries cannot be removed
    const int status = TestEnvironment::runUnprivileged([&] {
        FileOperations files;
        const QString e = files.removeTree(dir);
        return !e.isEmpty() && !files.exists(dir + "/open") && files.exists(dir + "/closed/b");
    });
    EXPECT_EQ(status, 0);
}

TEST(FileOperations, SizesSkipHiddenEntriesAndDoNotFollowLinks)
{
    FileOperations files;
    const std::string dir = TestEnvironment::scratch("sized");
    const std::string big = writeFile(TestEnvironment::scratch("big") + "/big", std::string(5000, 'x'));
    writeFile(dir + "/folder/a", std::string(10, 'a'));
    writeFile(dir + "/folder/deeper/b", std::string(20, 'b'));
    writeFile(dir + "/folder/.hidden", std::string(1000, 'h'));
    writeFile(dir + "/folder/.hiddenDir/c", std::string(1000, 'c'));
    ::symlink(big.c_str(), (dir + "/folder/link").c_str());  // counts strlen(big)
    ::symlink(TestEnvironment::scratch("big").c_str(), (dir + "/folder-link").c_str());

    EXPECT_EQ(files.sizeOf(dir + "/folder"), 10u + 20u + big.size());
    EXPECT_EQ(files.sizeOf(dir + "/folder/a"), 10u);
    EXPECT_EQ(files.sizeOf(dir + "/folder/.hidden"), 1000u);  // given itself, a hidden file counts
    EXPECT_EQ(files.sizeOf(dir + "/folder-link"), TestEnvironment::scratch("big").size());
    EXPECT_EQ(files.sizeOf(dir + "/missing"), 0u);
}
