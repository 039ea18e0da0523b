/*
 * Exercises the file operations used for moving, removing and sizing, both by plain path and for
 * items found by a UserFolderWalk. Path moves must never replace an existing target, whether the
 * kernel's no-replace rename is used or a fallback runs. A move across volumes copies the whole
 * tree with its links, modes and times, and removes the source only after a complete, flushed
 * copy. Walked items are acted on only while the entry is still the one the walk saw. A step hook
 * exchanges or swaps entries between the check and the action, and SeamFileOperations replaces
 * single system calls to inject failures.
 */
#include "foundation/Paths.h"
#include "scan/UserFolderWalk.h"
#include "support/FileTestSupport.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace FileTest;
using TestEnvironment::writeFile;
using Status = FileOperations::MoveStatus;

namespace {
// Sets access and modification time together; AT_SYMLINK_NOFOLLOW makes it stamp a link itself
// rather than its target.
void setTimes(const std::string& path, time_t seconds, long nanos)
{
    const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    // An ASSERT in a void helper returns only from the helper, so the calling test goes on with
    // its later checks.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

timespec mtimeOf(const std::string& path)
{
    // lstat reads a link's own time; a failed call leaves the zeroed struct, so the time compares
    // as 0.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim;
}

// A small tree with what a copy must keep: contents, modes, times, links as links, hidden entries.
void makeTree(const std::string& root)
{
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/.hidden", "h");
    // 100000 bytes make the copy go through more than one read and write.
    writeFile(root + "/sub/b.bin", std::string(100000, 'b'));
    ::symlink("../a.txt", (root + "/sub/link").c_str());
    ::symlink("/nonexistent/target", (root + "/dangling").c_str());
    ::chmod((root + "/a.txt").c_str(), 0640);
    ::chmod((root + "/sub").c_str(), 0750);
    // A non-zero nanosecond part checks that times are copied at full precision, not just whole
    // seconds.
    setTimes(root + "/a.txt", 1000000000, 123456789);
    setTimes(root + "/sub/link", 1100000000, 0);
    // The folder's time is set last, because creating b.bin and link inside it would otherwise
    // change it again.
    setTimes(root + "/sub", 1200000000, 5);
}

void expectTree(const std::string& root)
{
    EXPECT_EQ(readFile(root + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(root + "/.hidden"), "h");
    EXPECT_EQ(readFile(root + "/sub/b.bin"), std::string(100000, 'b'));
    EXPECT_TRUE(isLink(root + "/sub/link"));
    EXPECT_EQ(linkTarget(root + "/sub/link"), "../a.txt");
    // The dangling link must come through as a link even though its target cannot be read.
    EXPECT_TRUE(isLink(root + "/dangling"));
    EXPECT_EQ(modeOf(root + "/a.txt"), 0640u);
    EXPECT_EQ(modeOf(root + "/sub"), 0750u);
    EXPECT_EQ(mtimeOf(root + "/a.txt").tv_sec, 1000000000);
    EXPECT_EQ(mtimeOf(root + "/a.txt").tv_nsec, 123456789);
    // The link's own time is compared, not its target's.
    EXPECT_EQ(mtimeOf(root + "/sub/link").tv_sec, 1100000000);
    EXPECT_EQ(mtimeOf(root + "/sub").tv_sec, 1200000000);
}
}  // namespace

TEST(FileOperations, MovesNeverReplaceWithOrWithoutKernelSupport)
{
    for (const bool kernelSupport : {true, false}) {
        // Each pass runs the same checks, once with the kernel rename and once through the
        // fallback.
        SCOPED_TRACE(kernelSupport ? "renameat2" : "fallback");
        SeamFileOperations<> files;
        // The rename seam answers EINVAL, as a kernel without no-replace rename would, so the
        // fallback path is taken.
        if (!kernelSupport) files.rename = [](const std::string&, const std::string&) { return EINVAL; };
        const std::string dir = TestEnvironment::scratch(kernelSupport ? "k" : "f");
        writeFile(dir + "/from.txt", "new");
        writeFile(dir + "/to.txt", "old");
        ::mkdir((dir + "/fromDir").c_str(), 0755);
        ::mkdir((dir + "/emptyDir").c_str(), 0755);

        // An existing file target gives exists, and both files keep their contents.
        EXPECT_EQ(files.move(dir + "/from.txt", dir + "/to.txt").status, Status::exists);
        EXPECT_EQ(readFile(dir + "/to.txt"), "old");
        EXPECT_EQ(readFile(dir + "/from.txt"), "new");
        // A plain rename would replace an empty folder without a word.
        EXPECT_EQ(files.move(dir + "/fromDir", dir + "/emptyDir").status, Status::exists);
        EXPECT_TRUE(Paths::isDirectory(dir + "/fromDir"));

        // A free name moves the file, and the source name is gone afterwards.
        EXPECT_EQ(files.move(dir + "/from.txt", dir + "/free.txt").status, Status::moved);
        EXPECT_EQ(readFile(dir + "/free.txt"), "new");
        EXPECT_FALSE(files.exists(dir + "/from.txt"));
        EXPECT_EQ(files.move(dir + "/fromDir", dir + "/freeDir").status, Status::moved);
        EXPECT_TRUE(Paths::isDirectory(dir + "/freeDir"));
        // A missing source is a failure, not exists.
        EXPECT_EQ(files.move(dir + "/missing", dir + "/x").status, Status::failed);
    }
}

TEST(FileOperations, CrossVolumeMoveKeepsLinksModesAndTimesBothWays)
{
    SeamFileOperations<> files;
    // anotherVolume returns a folder on a different file system, so these moves must copy rather
    // than rename.
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    makeTree(other + "/tree");

    // The error text goes into the assertion message, so a failure shows why the move did not
    // happen.
    const auto there = files.move(other + "/tree", home + "/tree");
    ASSERT_EQ(there.status, Status::moved) << there.error.toStdString();
    EXPECT_FALSE(files.exists(other + "/tree"));
    expectTree(home + "/tree");
    EXPECT_EQ(entriesOf(home), std::vector<std::string>{"tree"});  // no temporary copy left

    // The same tree is moved back, so copying is checked in both directions between the file
    // systems.
    const auto back = files.move(home + "/tree", other + "/tree");
    ASSERT_EQ(back.status, Status::moved) << back.error.toStdString();
    expectTree(other + "/tree");
    EXPECT_TRUE(entriesOf(home).empty());

    // A single link moves as a link.
    ::symlink("somewhere", (other + "/alone").c_str());
    // A single link moves as a link, keeping its target text.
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
    // Even across volumes an existing target is reported as exists, with a message, before
    // anything is copied.
    EXPECT_EQ(r.status, Status::exists);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readFile(home + "/f"), "old");
    EXPECT_EQ(readFile(other + "/f"), "new");
    // Only the old file is there, so no temporary copy was left in the target folder.
    EXPECT_EQ(entriesOf(home), std::vector<std::string>{"f"});
}

TEST(FileOperations, FailureMidCopyLeavesTheSourceAndNoPartialCopy)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    makeTree(other + "/tree");
    // The copyFails seam returns a message for one path and an empty string for every other, so
    // the copy fails only at the large file.
    files.copyFails = [](const std::string& path) {
        return path.ends_with("/sub/b.bin") ? QStringLiteral("No space left on device") : QString();
    };
    const auto r = files.move(other + "/tree", home + "/tree");
    EXPECT_EQ(r.status, Status::failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("No space left on device"))) << r.error.toStdString();
    // The source tree is still whole after the failure.
    expectTree(other + "/tree");
    // The files copied before the failure are gone, so no partial copy stays at the target.
    EXPECT_TRUE(entriesOf(home).empty());
}

TEST(FileOperations, SourceThatCannotBeRemovedAfterTheCopyIsReported)
{
    SeamFileOperations<> files;
    const std::string other = anotherVolume(files);
    const std::string home = TestEnvironment::scratch("home-volume");
    writeFile(other + "/f", "data");
    // Removing the source always fails here, after a complete copy has been made.
    files.sourceRemoval = [](const std::string&) { return QStringLiteral("Operation not permitted"); };
    const auto r = files.move(other + "/f", home + "/f");
    // The copy is kept and the result says the source was left, so the caller sees there are now
    // two.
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

    // removeTree returns an empty string on success and a message on failure. The link inside
    // pointing outside is removed as a link, never walked into.
    EXPECT_TRUE(files.removeTree(victim).isEmpty());
    EXPECT_FALSE(files.exists(victim));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "keep");
    EXPECT_FALSE(files.removeTree(victim).isEmpty());  // already gone: a failure

    // A link given itself goes, its target stays.
    ::symlink(outside.c_str(), (TestEnvironment::scratch("l") + "/link").c_str());
    // Given a link itself, removeTree removes only that link.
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
        // Success means an error was reported, yet the removal went on: open is gone, and only
        // what closed holds stays.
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

    // 10 and 20 come from a and deeper/b, and the link counts as the length of its target path.
    // Both hidden entries (2000 bytes) and the link target's 5000 bytes are left out.
    EXPECT_EQ(files.sizeOf(dir + "/folder"), 10u + 20u + big.size());
    EXPECT_EQ(files.sizeOf(dir + "/folder/a"), 10u);
    EXPECT_EQ(files.sizeOf(dir + "/folder/.hidden"), 1000u);  // given itself, a hidden file counts
    // A link to a folder counts as the length of its target text, not the folder's contents.
    EXPECT_EQ(files.sizeOf(dir + "/folder-link"), TestEnvironment::scratch("big").size());
    // A missing path sizes as 0 rather than failing.
    EXPECT_EQ(files.sizeOf(dir + "/missing"), 0u);
}

// --- Items a walk found ----------------------------------------------------------------------

namespace {
// Runs a walk from root and keeps the item for the entry whose relative path matches exactly; the
// callback returns true for every entry.
WalkedItem walked(const std::string& root, const std::string& relative)
{
    UserFolderWalk walk(root);
    std::optional<WalkedItem> found;
    walk.run([&](const UserFolderWalk::Entry& e) {
        if (e.relative == relative) found = walk.item(e);
        return true;
    });
    // A miss fails the check here but returns a default item, so the calling test still runs to
    // its end.
    EXPECT_TRUE(found.has_value()) << relative;
    return found.value_or(WalkedItem{});
}

timespec accessTimeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // lstat gives the entry's own access time, so the sentinel's reads can be told apart.
    return st.st_atim;
}
}  // namespace

TEST(FileOperationsWalked, MovesOnlyTheEntryTheWalkSaw)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& root, const std::string& sentinel)> meanwhile;
        // What moveWalked must report after the change made between the walk and the move.
        Status expected;
    };
    const Case cases[] = {
        {"unchanged", [](const std::string&, const std::string&) {}, Status::moved},
        {"rewritten", [](const std::string& root, const std::string&) { writeFile(root + "/sub/file.bin", "longer content"); },
         Status::changed},
        {"replaced by another file of the same size",
         [](const std::string& root, const std::string&) {
             ::unlink((root + "/sub/file.bin").c_str());
             // The new file has the same size as the old one, so matching on size alone would not
             // notice that it is a different file.
             writeFile(root + "/sub/other", "contents");
             ::rename((root + "/sub/other").c_str(), (root + "/sub/file.bin").c_str());
         },
         Status::changed},
        {"its folder swapped for a link",
         [](const std::string& root, const std::string& sentinel) {
             ::rename((root + "/sub").c_str(), (root + "/sub-moved").c_str());
             ::symlink(sentinel.c_str(), (root + "/sub").c_str());
         },
         Status::changed},
        {"the root swapped for a copy",
         [](const std::string& root, const std::string&) {
             ::rename(root.c_str(), (root + "-moved").c_str());
             // The root moves away and a copy with the same path and contents takes its place. The
             // move must still refuse, because these are new entries.
             writeFile(root + "/sub/file.bin", "contents");
         },
         Status::changed},
        {"gone", [](const std::string& root, const std::string&) { ::unlink((root + "/sub/file.bin").c_str()); }, Status::changed},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = TestEnvironment::scratch("case" + std::to_string(n++));
        const std::string root = base + "/root";
        writeFile(root + "/sub/file.bin", "contents");
        const std::string sentinel = base + "/sentinel";
        writeFile(sentinel + "/file.bin", "contents");
        // Access time 1000000000 is set before modification time 1500000000, which is the case a
        // read refreshes under the common relatime mount option. An unchanged access time below
        // therefore shows the sentinel was never read.
        const timespec times[2] = {{1000000000, 0}, {1500000000, 0}};
        ::utimensat(AT_FDCWD, (sentinel + "/file.bin").c_str(), times, 0);
        const std::string store = base + "/store";
        ::mkdir(store.c_str(), 0700);

        const WalkedItem item = walked(root, "sub/file.bin");
        // The change comes after the walk has recorded the item and before it is moved.
        c.meanwhile(root, sentinel);
        const auto r = FileOperations::shared().moveWalked(item, FileOperations::MoveTarget::at(store + "/stored"));
        EXPECT_EQ(r.status, c.expected) << r.error.toStdString();
        // The store holds the item only when the move succeeded.
        EXPECT_EQ(FileOperations::shared().exists(store + "/stored"), c.expected == Status::moved);
        EXPECT_EQ(accessTimeOf(sentinel + "/file.bin").tv_sec, 1000000000);  // never read
        EXPECT_EQ(readFile(sentinel + "/file.bin"), "contents");
        if (c.expected == Status::moved) {
            EXPECT_EQ(readFile(store + "/stored"), "contents");
        }
    }
}

TEST(FileOperationsWalked, NeverReplacesAndGoesToTheTrashWithItsRecord)
{
    const std::string root = TestEnvironment::scratch("root");
    writeFile(root + "/a/keep.txt", "mine");
    writeFile(root + "/store/taken", "old");
    const WalkedItem item = walked(root, "a/keep.txt");
    const FileOperations& files = FileOperations::shared();

    // An existing target gives exists, and both the target and the item keep their contents.
    EXPECT_EQ(files.moveWalked(item, FileOperations::MoveTarget::at(root + "/store/taken")).status, Status::exists);
    EXPECT_EQ(readFile(root + "/store/taken"), "old");
    EXPECT_EQ(readFile(root + "/a/keep.txt"), "mine");

    const auto r = files.moveWalked(item, FileOperations::MoveTarget::trash());
    ASSERT_EQ(r.status, Status::moved) << r.error.toStdString();
    // The Trash lies under the test home's data folder.
    const std::string trash = TestEnvironment::home() + "/.local/share/Trash";
    EXPECT_EQ(readFile(trash + "/files/keep.txt"), "mine");
    // The info file records the item's full original path.
    EXPECT_TRUE(readFile(trash + "/info/keep.txt.trashinfo").find("Path=" + root + "/a/keep.txt") != std::string::npos);

    // A second item whose folder became a link leaves no record behind.
    writeFile(root + "/b/other.txt", "x");
    const WalkedItem other = walked(root, "b/other.txt");
    ::rename((root + "/b").c_str(), (root + "/b2").c_str());
    ::symlink((root + "/b2").c_str(), (root + "/b").c_str());
    // The folder became a link after the walk, so the item is refused.
    EXPECT_EQ(files.moveWalked(other, FileOperations::MoveTarget::trash()).status, Status::changed);
    // Only the first item's info file is there, so the refused move left no record behind.
    EXPECT_EQ(entriesOf(trash + "/info"), std::vector<std::string>{"keep.txt.trashinfo"});
    // The file is still reachable through the renamed folder, untouched.
    EXPECT_EQ(readFile(root + "/b2/other.txt"), "x");
}

TEST(FileOperationsWalked, AcrossVolumesTheSourceGoesOnlyAfterAWholeCopy)
{
    const std::string other = otherVolumeFolder();
    // Runs only where a second file system is available.
    if (other.empty()) GTEST_SKIP() << "no second file system here";
    const std::string root = other + "/root";
    makeTree(root + "/tree");
    const std::string store = TestEnvironment::scratch("store");
    const WalkedItem item = walked(root, "tree");
    const auto r = FileOperations::shared().moveWalked(item, FileOperations::MoveTarget::at(store + "/tree"));
    ASSERT_EQ(r.status, Status::moved) << r.error.toStdString();
    expectTree(store + "/tree");
    EXPECT_FALSE(FileOperations::shared().exists(root + "/tree"));
    // Only the tree is in the store, so no temporary name was left.
    EXPECT_EQ(entriesOf(store), std::vector<std::string>{"tree"});
}

TEST(FileOperationsWalked, RemovalAndOpeningCheckTheSameWay)
{
    const std::string root = TestEnvironment::scratch("root");
    writeFile(root + "/cache/one/a", "a");
    writeFile(root + "/cache/two/b", "b");
    const FileOperations& files = FileOperations::shared();
    const WalkedItem one = walked(root, "cache/one");
    const WalkedItem b = walked(root, "cache/two/b");

    const std::string sentinel = TestEnvironment::scratch("sentinel");
    writeFile(sentinel + "/two/b", "b");
    ::rename((root + "/cache").c_str(), (root + "/cache-moved").c_str());
    ::symlink(sentinel.c_str(), (root + "/cache").c_str());
    // With the cache folder now a link to the sentinel, removal is refused.
    EXPECT_EQ(files.removeWalked(one).status, Status::changed);
    // Opening the walked file fails with -1 for the same reason, so reading and removing share one
    // check.
    EXPECT_EQ(FileOperations::openWalkedFile(b), -1);
    // The sentinel's file was neither removed nor changed.
    EXPECT_EQ(readFile(sentinel + "/two/b"), "b");

    ::unlink((root + "/cache").c_str());
    ::rename((root + "/cache-moved").c_str(), (root + "/cache").c_str());
    // With the real folder back under its name, the same item is removed; a removal reports its
    // success as moved.
    EXPECT_EQ(files.removeWalked(one).status, Status::moved);
    EXPECT_FALSE(files.exists(root + "/cache/one"));
    const int fd = FileOperations::openWalkedFile(b);
    EXPECT_GE(fd, 0);
    // The descriptor belongs to the caller, who must close it.
    if (fd >= 0) ::close(fd);
}

// --- Acting only on the entry that was checked ------------------------------------------------

namespace {
// Clears the step hook when the test ends, whatever happens.
struct StepHook {
    // Installs the hook for every FileOperations; the destructor clears it even when an assertion
    // returns early.
    explicit StepHook(FileOperations::StepHook hook) { FileOperations::setStepHookForTests(std::move(hook)); }
    ~StepHook() { FileOperations::setStepHookForTests({}); }
};
}  // namespace

TEST(FileOperationsWalked, AnEntryExchangedInAfterTheCheckIsNeverActedOn)
{
    // The other entry is exchanged in under the item's name once the item was checked: removal,
    // renaming and moving find it under the name, must leave it, and put it back where it was found.
    struct Case {
        const char* what;
        bool folder;
        // Such a target forces a copy, so the check must also hold on the copying road.
        bool otherVolume;  // the target lies on another file system: the move copies
        std::function<FileOperations::MoveResult(const WalkedItem&, const std::string& target)> act;
    };
    const FileOperations& files = FileOperations::shared();
    auto moveWalked = [&](const WalkedItem& i, const std::string& t) { return files.moveWalked(i, FileOperations::MoveTarget::at(t)); };
    // A plain path move must refuse an exchanged entry just as walked moves do.
    auto movePath = [&](const WalkedItem& i, const std::string& t) { return files.move(i.path, t); };
    const Case cases[] = {
        {"removing a file", false, false, [&](const WalkedItem& i, const std::string&) { return files.removeWalked(i); }},
        {"removing a folder", true, false, [&](const WalkedItem& i, const std::string&) { return files.removeWalked(i); }},
        {"renaming a file", false, false, [&](const WalkedItem& i, const std::string&) { return files.renameWalked(i, "renamed"); }},
        {"moving a file into a store", false, false, moveWalked},
        {"moving a folder into a store on another volume", true, true, moveWalked},
        {"moving a file into a store on another volume", false, true, moveWalked},
        {"moving a file by its path to another volume", false, true, movePath},
    };
    const std::string volume = otherVolumeFolder();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that need another volume are skipped where none exists, while the others still
        // run.
        if (c.otherVolume && volume.empty()) continue;
        const std::string root = TestEnvironment::scratch("exchange" + std::to_string(n));
        // Each case gets its own store, on the other volume when the case needs one.
        const std::string store = (c.otherVolume ? volume + "/store" : root + "/store") + std::to_string(n++);
        ::mkdir(store.c_str(), 0700);
        const std::string item = root + "/dir/item";
        const std::string other = root + "/dir/other";
        if (c.folder) {
            writeFile(item + "/inside", "chosen");
            writeFile(other + "/inside", "not chosen");
        } else {
            writeFile(item, "chosen");
            writeFile(other, "not chosen");
        }
        const WalkedItem walkedItem = walked(root, "dir/item");
        StepHook hook([&](FileOperations::Step step, const std::string& path) {
            // Right after the item is checked, item and other swap names, so the action then finds
            // the other entry under the item's name.
            if (step == FileOperations::Step::checked && path == item) exchangeEntries(item, other);
        });

        const auto r = c.act(walkedItem, store + "/stored");
        EXPECT_EQ(r.status, Status::changed) << r.error.toStdString();
        const std::string suffix = c.folder ? "/inside" : "";
        EXPECT_EQ(readFile(item + suffix), "not chosen");  // the exchanged-in entry, untouched, in place
        // The chosen entry, exchanged out, keeps its contents under the other name.
        EXPECT_EQ(readFile(other + suffix), "chosen");
        // The rename case must not have renamed the exchanged-in entry.
        EXPECT_FALSE(files.exists(root + "/dir/renamed"));
        // No private working names are left in the folder after the refusal.
        EXPECT_TRUE(privateNamesIn(root + "/dir").empty());
        // Nothing reached the store, neither a copy nor a partial one.
        EXPECT_TRUE(entriesOf(store).empty());
    }
}

TEST(FileOperations, ACrossVolumeCopyReadsOnlyTheEntryItChecked)
{
    // Exchanged out once the item is checked and back once a copy is made: whatever the copy read
    // must be the chosen entry, or nothing moves. Otherwise the target would get the other's bytes
    // and the chosen file, back under its name for the check, would be removed.
    const std::string volume = otherVolumeFolder();
    if (volume.empty()) GTEST_SKIP() << "no second file system here";
    const FileOperations& files = FileOperations::shared();
    for (const bool byPath : {false, true}) {
        SCOPED_TRACE(byPath ? "by its path" : "walked");
        const std::string root = TestEnvironment::scratch(byPath ? "path" : "walked");
        const std::string target = volume + (byPath ? "/path" : "/walked");
        ::mkdir(target.c_str(), 0700);
        writeFile(root + "/dir/item", "chosen");
        writeFile(root + "/dir/other", "not chosen");
        const WalkedItem item = walked(root, "dir/item");
        StepHook hook([&](FileOperations::Step step, const std::string& path) {
            if (path != item.path) return;
            // The swap at checked puts the other entry under the name, and the swap at copied puts
            // the chosen one back. A check by name after copying would then pass even though the
            // copy read the other entry's bytes.
            if (step == FileOperations::Step::checked || step == FileOperations::Step::copied)
                exchangeEntries(root + "/dir/item", root + "/dir/other");
        });
        const auto r = byPath ? files.move(item.path, target + "/item") : files.moveWalked(item, FileOperations::MoveTarget::at(target + "/item"));
        // The move must notice this and report changed.
        EXPECT_EQ(r.status, Status::changed) << r.error.toStdString();
        // No copy stays at the target.
        EXPECT_TRUE(entriesOf(target).empty());
        std::vector<std::string> contents;
        for (const std::string& name : entriesOf(root + "/dir")) contents.push_back(readFile(root + "/dir/" + name));
        // Sorted because only the set of contents is asserted, not which name holds which.
        std::sort(contents.begin(), contents.end());
        EXPECT_EQ(contents, (std::vector<std::string>{"chosen", "not chosen"}));
    }
}

TEST(FileOperations, AnotherEntryMovedInWhoseNameIsTakenComesBackBesideItOrStaysInTheTrash)
{
    // The other entry was exchanged in and moved; its own name was taken before it could go back.
    // It is never left at the target as if it were the item: it comes back beside its name, or,
    // in the Trash, stays there with its info file. The call says "changed".
    LogCapture log;
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "into the Trash" : "into a store");
        const std::string root = TestEnvironment::scratch(toTrash ? "trash" : "store");
        const std::string item = root + "/dir/item";
        writeFile(item, "chosen");
        writeFile(root + "/dir/other", "not chosen");
        ::mkdir((root + "/store").c_str(), 0700);
        const WalkedItem walkedItem = walked(root, "dir/item");
        SeamFileOperations<> files;
        StepHook hook([&](FileOperations::Step step, const std::string& path) {
            if (path != item) return;
            // For the Trash the swap waits until the info file is written; for a store it comes
            // right after the check.
            if (step == (toTrash ? FileOperations::Step::infoWritten : FileOperations::Step::checked))
                exchangeEntries(item, root + "/dir/other");
            // In the Trash case the item's name is taken by a new file once the inPlace step is
            // reached, so the exchanged-in entry cannot go back under it.
            if (toTrash && step == FileOperations::Step::inPlace) writeFile(item, "new");
        });
        files.renameAt = [&](int fromDir, const std::string& fromName, int toDir, const std::string& toName) {
            // Calls the real no-replace rename, then takes the item's name once the entry has
            // arrived as stored.
            const int err = files.FileOperations::renameAtNoReplace(fromDir, fromName, toDir, toName);
            if (err == 0 && toName == "stored") writeFile(item, "new");  // the name is taken meanwhile
            return err;
        };
        const auto r = toTrash ? files.moveWalked(walkedItem, FileOperations::MoveTarget::trash())
                               : files.moveWalked(walkedItem, FileOperations::MoveTarget::at(root + "/store/stored"));
        EXPECT_EQ(r.status, Status::changed) << r.error.toStdString();
        // The new file holds the item's name, and neither a move nor a recovery overwrote it.
        EXPECT_EQ(readFile(item), "new");
        EXPECT_EQ(readFile(root + "/dir/other"), "chosen");
        EXPECT_TRUE(entriesOf(root + "/store").empty());
        if (toTrash) {
            const std::string trash = TestEnvironment::home() + "/.local/share/Trash";
            EXPECT_EQ(readFile(trash + "/files/item"), "not chosen");
            EXPECT_TRUE(Paths::exists(trash + "/info/item.trashinfo"));
        } else {
            // In the store case the exchanged-in entry comes back beside its name with a "
            // (recovered)" suffix.
            EXPECT_EQ(readFile(root + "/dir/item (recovered)"), "not chosen");
            // The recovery is logged under the delete category, naming the recovered entry.
            EXPECT_TRUE(log.contains("com.tarnby.app.delete", "item (recovered)"));
        }
    }
}

TEST(FileOperations, AFailedFlushUndoesACrossVolumeMove)
{
    const std::string volume = otherVolumeFolder();
    if (volume.empty()) GTEST_SKIP() << "no second file system here";
    struct Case {
        const char* what;
        bool folderFlush;  // else the copied file's own
        int nth;           // of the target folder's flushes
    };
    const Case cases[] = {
        {"the copy itself", false, 0},
        {"the target folder, before the copy takes its name", true, 1},
        {"the target folder, after the copy took its name", true, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = TestEnvironment::scratch("flush" + std::to_string(n));
        const std::string target = volume + "/flush" + std::to_string(n++);
        ::mkdir(target.c_str(), 0700);
        writeFile(root + "/dir/item", "chosen");
        struct stat targetSt {};
        ::stat(target.c_str(), &targetSt);
        SeamFileOperations<> files;
        int folderFlushes = 0;
        // The flushFails seam returns EIO for chosen descriptors and 0 for the rest.
        files.flushFails = [&](int fd) {
            struct stat st {};
            ::fstat(fd, &st);
            // In the file case every flush of a regular file fails, which here is the copy.
            if (!c.folderFlush) return S_ISREG(st.st_mode) ? EIO : 0;
            // The target folder is recognised by device and inode, since only a descriptor is
            // given.
            const bool isTarget = st.st_dev == targetSt.st_dev && st.st_ino == targetSt.st_ino;
            // Only the nth flush of the target folder fails: 1 before the copy takes its name, 2
            // after it took it.
            return isTarget && ++folderFlushes == c.nth ? EIO : 0;
        };
        for (const bool byPath : {false, true}) {
            SCOPED_TRACE(byPath ? "by its path" : "walked");
            // Reset, so each road counts the target folder's flushes from zero.
            folderFlushes = 0;
            const auto r = byPath ? files.move(root + "/dir/item", target + "/item")
                                  : files.moveWalked(walked(root, "dir/item"), FileOperations::MoveTarget::at(target + "/item"));
            EXPECT_EQ(r.status, Status::failed) << r.error.toStdString();
            EXPECT_EQ(readFile(root + "/dir/item"), "chosen");
            // Only the item is in the source folder, so no temporary name was left there.
            EXPECT_EQ(entriesOf(root + "/dir"), std::vector<std::string>{"item"});
            // The target is empty even when the copy had already taken its name.
            EXPECT_TRUE(entriesOf(target).empty());
        }
    }
}

TEST(FileOperationsWalked, RemovalAndRenamingOfAnUnchangedItem)
{
    const std::string root = TestEnvironment::scratch("root");
    writeFile(root + "/a/tree/deep/f", "f");
    writeFile(root + "/a/file", "x");
    writeFile(root + "/a/taken", "t");
    const FileOperations& files = FileOperations::shared();

    // Renaming onto an existing name gives exists and leaves that file alone.
    EXPECT_EQ(files.renameWalked(walked(root, "a/file"), "taken").status, Status::exists);
    EXPECT_EQ(readFile(root + "/a/taken"), "t");
    EXPECT_EQ(files.renameWalked(walked(root, "a/file"), "file.off").status, Status::moved);
    EXPECT_EQ(readFile(root + "/a/file.off"), "x");

    // A removal reports success as moved.
    const auto r = files.removeWalked(walked(root, "a/tree"));
    EXPECT_EQ(r.status, Status::moved) << r.error.toStdString();
    // The whole tree is gone, and the renamed and taken files stay.
    EXPECT_EQ(entriesOf(root + "/a"), (std::vector<std::string>{"file.off", "taken"}));
}

TEST(FileOperationsWalked, AFolderThatCannotBeEmptiedGoesBackUnderItsName)
{
    const std::string dir = TestEnvironment::scratch("locked");
    writeFile(dir + "/victim/open/a", "a");
    writeFile(dir + "/victim/closed/b", "b");
    ::chmod(dir.c_str(), 0777);
    ::chmod((dir + "/..").c_str(), 0755);
    ::chmod((dir + "/../..").c_str(), 0755);
    for (const char* p : {"", "/victim", "/victim/open", "/victim/closed", "/victim/open/a", "/victim/closed/b"})
        ::chown((dir + p).c_str(), 65534, 65534);
    ::chmod((dir + "/victim/closed").c_str(), 0555);  // its entries cannot be removed
    // A data folder the unprivileged child owns, so the record of the removal can be written
    // there.
    const std::string data = TestEnvironment::scratch("data of nobody");
    ::chown(data.c_str(), 65534, 65534);
    const int status = TestEnvironment::runUnprivileged([&] {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);  // where the removal's record goes
        // ofPath makes the walked item straight from a path; it is empty when that fails.
        const auto item = WalkedItem::ofPath(dir + "/victim");
        if (!item) return false;
        const auto r = FileOperations::shared().removeWalked(*item);
        // The removal must fail with a message, since closed's entry cannot be removed.
        return r.status == Status::failed && !r.error.isEmpty();
    });
    EXPECT_EQ(status, 0);
    // The folder is back under its own name, not left under a private one.
    EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"victim"});
    // open was removed; only closed, which could not be emptied, remains.
    EXPECT_EQ(entriesOf(dir + "/victim"), std::vector<std::string>{"closed"});
    EXPECT_EQ(readFile(dir + "/victim/closed/b"), "b");
}

TEST(FileOperationsWalked, AKillBeforeTheRemovalLeavesTheItemWholeInItsFolder)
{
    const std::string root = TestEnvironment::scratch("root");
    // The test binary runs again as a child with the role "remove"; that child performs the
    // removal.
    if (TestEnvironment::childRole() == "remove") {
        FileOperations::setStepHookForTests([](FileOperations::Step step, const std::string&) {
            // The process is killed at the step right after the item was renamed away, before
            // anything is removed.
            if (step == FileOperations::Step::renamedAway) ::raise(SIGKILL);
        });
        FileOperations::shared().removeWalked(walked(root, "dir/item"));
        ::_exit(3);
    }
    writeFile(root + "/dir/item/a", "a");
    writeFile(root + "/dir/item/sub/b", "b");
    const pid_t child = TestEnvironment::spawnChild("remove");
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from SIGKILL and not exited on its own.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = privateNamesIn(root + "/dir");
    // Exactly one private name is left: the renamed item.
    ASSERT_EQ(left.size(), 1u);
    // Nothing else is in the folder, so no further entry was left.
    EXPECT_EQ(entriesOf(root + "/dir"), left);
    // The item's contents are whole under the private name, so nothing was removed before the
    // kill.
    EXPECT_EQ(readFile(root + "/dir/" + left[0] + "/a"), "a");
    EXPECT_EQ(readFile(root + "/dir/" + left[0] + "/sub/b"), "b");
}

TEST(FileOperations, ASourceThatCannotBeRenamedAwayKeepsNoCopy)
{
    // A read-only mount of the source: the copy is made, but the source cannot go, so the copy
    // must not stay as a second one. Both the path road and the walked road.
    const std::string base = TestEnvironment::scratch("ro");
    const std::string data = base + "/data";
    const std::string mounted = base + "/mounted";
    const std::string target = base + "/target";
    writeFile(data + "/file", "keep");
    writeFile(data + "/folder/inner", "inner");
    ::mkdir(mounted.c_str(), 0755);
    ::mkdir(target.c_str(), 0755);
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        // A bind mount is made read-only by a second, remount call on the same mount point.
        if (::mount(data.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return false;
        const FileOperations& files = FileOperations::shared();
        const auto byPath = files.move(mounted + "/file", target + "/file");
        const auto item = WalkedItem::ofPath(mounted + "/folder");
        // The walked road moves a folder and the path road moves a file, so both kinds are
        // covered.
        const auto byWalk = item ? files.moveWalked(*item, FileOperations::MoveTarget::at(target + "/folder"))
                                 : FileOperations::MoveResult{};
        // Both moves must fail on the read-only source, the path move naming the error. The target
        // must end empty, so the copy made first was removed again.
        return byPath.status == Status::failed && byWalk.status == Status::failed &&
               byPath.error.contains(QStringLiteral("Read-only file system")) && entriesOf(target).empty();
    });
    // Where private mounts are not allowed the test is skipped rather than failed.
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(data + "/file"), "keep");
    EXPECT_EQ(readFile(data + "/folder/inner"), "inner");
    EXPECT_TRUE(entriesOf(target).empty());
}

TEST(FileOperationsWalked, ItemsDeeperThanAPathCanNameAreSizedOnTheirDevice)
{
    const std::string root = TestEnvironment::scratch("deep");
    const std::string component(200, 'd');
    // 25 components of 200 characters make a path of over 5000 characters, past PATH_MAX, so the
    // leaf is reached by descriptor.
    const int bottom = openDeep(root, component, 25);
    ASSERT_GE(bottom, 0);
    writeAt(bottom, "f", "12345");
    ::close(bottom);
    std::string relative;
    // Joins the 25 components with slashes, giving 25 × 201 − 1 = 5024 characters.
    for (int i = 0; i < 25; ++i) relative += (i ? "/" : "") + component;

    const FileOperations& files = FileOperations::shared();
    // Each component with its slash is 201 characters, so 201 × 20 − 1 = 4019 takes exactly the
    // first 20 components without a trailing slash.
    const WalkedItem folder = walked(root, relative.substr(0, 201 * 20 - 1));
    const WalkedItem deepFile = walked(root, relative + "/f");
    // Guards that the file's path is really too long for a path-based call.
    ASSERT_GT(deepFile.path.size(), size_t{PATH_MAX});
    EXPECT_EQ(files.sizeOf(deepFile), 5u);
    // The folder's size is the 5-byte file deep below it.
    EXPECT_EQ(files.sizeOf(folder), 5u);
    struct stat rootSt {};
    ASSERT_EQ(::stat(root.c_str(), &rootSt), 0);
    // onSameDevice compares the item's device with the root's device.
    EXPECT_TRUE(files.onSameDevice(deepFile, rootSt.st_dev));
    // The folder, with the five levels below it, is removed even though paths into it are too
    // long.
    EXPECT_EQ(files.removeWalked(folder).status, Status::moved);
}

TEST(FileOperations, MakeFolderSetsTheModeOnlyOnAFolderItMade)
{
    const std::string dir = TestEnvironment::scratch("folders");
    // With umask 027 a plain mkdir of 0751 would give 0750, so 0751 shows makeFolder set the mode
    // itself.
    const mode_t umask = ::umask(027);
    EXPECT_EQ(FileOperations::shared().makeFolder(dir + "/new/deeper", 0751), QString());
    ::umask(umask);
    EXPECT_EQ(modeOf(dir + "/new/deeper"), 0751u);  // past the umask

    ASSERT_EQ(::mkdir((dir + "/there").c_str(), 0755), 0);
    // An existing folder is accepted as it is, and its mode is not changed.
    EXPECT_EQ(FileOperations::shared().makeFolder(dir + "/there", 0700), QString());
    EXPECT_EQ(modeOf(dir + "/there"), 0755u);

    // Another user's folder (left by a run as root) is there, as it is, for a user who cannot change it.
    ::chmod(dir.c_str(), 0755);
    // Every parent is given read and search permission for others, so the unprivileged child can
    // reach the folder.
    for (std::string p = Paths::parentPath(dir); p.size() > 1; p = Paths::parentPath(p)) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 0005) != 0005) ::chmod(p.c_str(), st.st_mode | 0005);
    }
    // For a user who cannot change the folder, makeFolder still succeeds, because the folder
    // exists and is left as it is.
    const auto makeThere = [&] { return FileOperations::shared().makeFolder(dir + "/there", 0700).isEmpty(); };
    EXPECT_EQ(TestEnvironment::runUnprivileged(makeThere), 0);
}
