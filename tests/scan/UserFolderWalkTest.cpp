// The finders' walk: entries below the root with their relative paths and identities, folders before
// what is in them, no link followed below the root (a root that is a link is followed once), and a
// folder swapped for a link after it was listed never entered. Files deeper than a path can name
// are reached.
#include "platform/FileOperations.h"
#include "scan/UserFolderWalk.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using TestEnvironment::writeFile;

namespace {
std::vector<std::string> walkAll(UserFolderWalk& walk, std::vector<WalkedItem>* items = nullptr)
{
    std::vector<std::string> seen;
    walk.run([&](const UserFolderWalk::Entry& e) {
        seen.push_back(std::string(e.relative) + (e.isFolder() ? "/" : ""));
        if (items) items->push_back(walk.item(e));
        return true;
    });
    return seen;
}

timespec accessTime(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_atim;
}

// A folder the walk must never reach: byte copies of the tree's files, read times set before their
// modification times, so any read of them moves their access time.
std::string sentinel(const std::vector<std::string>& names)
{
    const std::string dir = TestEnvironment::scratch("sentinel");
    for (const std::string& name : names) {
        const std::string path = writeFile(dir + "/" + name, "same bytes as the tree");
        const timespec times[2] = {{1000000000, 0}, {1500000000, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return dir;
}
}  // namespace

TEST(UserFolderWalk, ListsEveryEntryBelowTheRootWithItsIdentity)
{
    const std::string root = TestEnvironment::scratch("root");
    writeFile(root + "/a.txt", "alpha");
    writeFile(root + "/sub/b.txt", "beta!");
    writeFile(root + "/sub/deeper/c.txt", "c");
    ::symlink("/", (root + "/to-root").c_str());
    ::symlink("/etc/passwd", (root + "/sub/to-file").c_str());

    UserFolderWalk walk(root);
    ASSERT_TRUE(walk.isOpen());
    std::vector<WalkedItem> items;
    std::vector<std::string> seen = walkAll(walk, &items);
    // A folder comes before what is in it.
    const auto at = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
    EXPECT_LT(at("sub/"), at("sub/b.txt"));
    EXPECT_LT(at("sub/deeper/"), at("sub/deeper/c.txt"));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"a.txt", "sub/", "sub/b.txt", "sub/deeper/", "sub/deeper/c.txt", "sub/to-file",
                                              "to-root"}));

    const auto b = std::find_if(items.begin(), items.end(), [](const WalkedItem& i) { return i.path.ends_with("/sub/b.txt"); });
    ASSERT_NE(b, items.end());
    struct stat st;
    ASSERT_EQ(::lstat((root + "/sub/b.txt").c_str(), &st), 0);
    EXPECT_EQ(b->path, root + "/sub/b.txt");
    EXPECT_EQ(b->relative(), "sub/b.txt");
    EXPECT_EQ(b->identity, FileIdentity::of(st));
    EXPECT_EQ(b->links, 1u);
    EXPECT_TRUE(b->isRegularFile());
    EXPECT_TRUE(FileOperations::shared().isUnchanged(*b));
}

TEST(UserFolderWalk, RootThatIsALinkIsWalkedButNoLinkBelowIt)
{
    const std::string target = TestEnvironment::scratch("pictures-disk");
    writeFile(target + "/photo.jpg", "jpeg");
    writeFile(TestEnvironment::scratch("elsewhere") + "/secret.jpg", "jpeg");
    ::symlink(TestEnvironment::scratch("elsewhere").c_str(), (target + "/linked").c_str());
    const std::string root = TestEnvironment::home() + "/Pictures";
    ASSERT_EQ(::symlink(target.c_str(), root.c_str()), 0);

    UserFolderWalk walk(root);
    std::vector<WalkedItem> items;
    std::vector<std::string> seen = walkAll(walk, &items);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"linked", "photo.jpg"}));
    // Named under the root as given, and still recognised there.
    ASSERT_FALSE(items.empty());
    const auto photo = std::find_if(items.begin(), items.end(), [](const WalkedItem& i) { return i.path.ends_with("photo.jpg"); });
    EXPECT_EQ(photo->path, root + "/photo.jpg");
    EXPECT_TRUE(FileOperations::shared().isUnchanged(*photo));
}

TEST(UserFolderWalk, FolderSwappedForALinkAfterItsListingIsNeverEntered)
{
    const std::string root = TestEnvironment::scratch("tree");
    writeFile(root + "/keep.bin", "same bytes as the tree");
    writeFile(root + "/photos/a.bin", "same bytes as the tree");
    writeFile(root + "/photos/nested/b.bin", "same bytes as the tree");
    const std::string outside = sentinel({"a.bin", "nested/b.bin", "c.bin"});
    const timespec before = accessTime(outside + "/a.bin");

    UserFolderWalk::Options options;
    options.afterListing = [&](std::string_view folder) {
        if (!folder.empty()) return;
        // The subfolder was listed as a folder; now it is a link to the sentinel.
        ASSERT_EQ(::rename((root + "/photos").c_str(), (root + "/photos-moved").c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), (root + "/photos").c_str()), 0);
    };
    UserFolderWalk walk(root, options);
    std::vector<std::string> seen = walkAll(walk);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"keep.bin", "photos/"}));
    EXPECT_EQ(accessTime(outside + "/a.bin").tv_sec, before.tv_sec);
}

TEST(UserFolderWalk, ReachesFilesDeeperThanAPathCanName)
{
    const std::string root = TestEnvironment::scratch("deep");
    const int bottom = FileTest::openDeep(root, std::string(200, 'd'), 30);  // 30 × 201 bytes: well past PATH_MAX
    ASSERT_GE(bottom, 0);
    FileTest::writeAt(bottom, "bottom.txt", "bottom");
    ::close(bottom);

    const std::vector<WalkedItem> found = FileTest::walkedFiles(root);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_GT(found[0].path.size(), size_t(PATH_MAX));
    const int opened = FileOperations::openWalkedFile(found[0]);
    ASSERT_GE(opened, 0);
    char buf[8] = {};
    EXPECT_EQ(::read(opened, buf, sizeof buf), 6);
    ::close(opened);
    EXPECT_TRUE(FileOperations::shared().isUnchanged(found[0]));
}

TEST(UserFolderWalk, StopsWhenCancelledAndSkipsFoldersItIsTold)
{
    const std::string root = TestEnvironment::scratch("many");
    for (int i = 0; i < 20; ++i) writeFile(root + "/f" + std::to_string(i) + "/x", "x");
    writeFile(root + "/.hidden/y", "y");

    UserFolderWalk skipping(root);
    std::vector<std::string> seen;
    skipping.run([&](const UserFolderWalk::Entry& e) {
        seen.emplace_back(e.relative);
        return e.name != ".hidden";
    });
    EXPECT_EQ(std::count(seen.begin(), seen.end(), ".hidden/y"), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "f3/x"), 1);

    // Refused by name before anything is read of them: neither visited nor entered.
    UserFolderWalk::Options picky;
    picky.wants = [](std::string_view name, unsigned char) { return name != "f3" && name != "x"; };
    UserFolderWalk filtered(root, picky);
    std::set<std::string> kept;
    filtered.run([&](const UserFolderWalk::Entry& e) {
        kept.emplace(e.relative);
        return true;
    });
    EXPECT_EQ(kept.size(), 19u + 2u);  // the other folders, ".hidden" and ".hidden/y"
    EXPECT_FALSE(kept.count("f3") || kept.count("f3/x") || kept.count("f4/x"));

    std::atomic<bool> cancel{false};
    UserFolderWalk::Options options;
    options.cancel = &cancel;
    UserFolderWalk cancelled(root, options);
    int visits = 0;
    EXPECT_FALSE(cancelled.run([&](const UserFolderWalk::Entry&) {
        if (++visits == 3) cancel = true;
        return true;
    }));
    EXPECT_LT(visits, 10);
    EXPECT_FALSE(UserFolderWalk(root + "/missing").isOpen());
}
