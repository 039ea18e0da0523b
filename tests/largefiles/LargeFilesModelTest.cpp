/*
 * Runs the large-file model against the test's own home folder, filled with sparse files that have
 * a large size but no data on disk, so gigabyte thresholds can be crossed cheaply. Most tests scan
 * through scanForLargeFiles and wait for isScanning to drop, then check which files are listed and
 * in what order, the stored threshold, search and sort, and moves to a fake trash whose failures
 * and pauses the test controls. The fixture points XDG_CACHE_HOME into the test home for the
 * length of each test and puts the caller's value back afterwards. The static walk is also driven
 * directly, over links, overlapping roots and a missing root.
 */
#include "LargeFilesTestSupport.h"

#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "largefiles/LargeFilesModel.h"
#include "platform/UserDefaults.h"
#include "scan/DefaultFileSystem.h"
#include "support/LinkSwap.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One mebibyte; sizes below are multiples of it so they meet the model's megabyte thresholds
// exactly (1024 of them is 1073741824 bytes, the 1 GB chip).
constexpr uint64_t kMiB = 1048576;

// A file of `size` bytes with no data on disk, modified at `mtime` (seconds since 1970) when above 0.
std::string sparse(const std::string& path, uint64_t size, int64_t mtime = 0)
{
    // Created empty and then extended by truncate, which leaves a hole instead of writing bytes,
    // so large sizes use no disk space.
    TestEnvironment::writeFile(path, "");
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    if (mtime > 0) {
        // The same time for access and modification; an mtime of 0 or less leaves both as they
        // were at creation.
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return path;
}

std::vector<std::string> pathsOf(const std::vector<LargeFileInfo>& files)
{
    std::vector<std::string> out;
    for (const LargeFileInfo& f : files) out.push_back(f.path);
    return out;
}

std::vector<QString> namesOf(const std::vector<LargeFileInfo>& files)
{
    std::vector<QString> out;
    for (const LargeFileInfo& f : files) out.push_back(f.name);
    return out;
}

class LargeFiles : public ::testing::Test {
protected:
    // The cache counterpart inside the test's home, whatever the caller's environment says.
    void SetUp() override
    {
        // Keeps any existing value for TearDown to restore; if none was set, TearDown unsets it
        // again.
        if (const char* cache = std::getenv("XDG_CACHE_HOME")) savedCache_ = cache;
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedCache_) ::setenv("XDG_CACHE_HOME", savedCache_->c_str(), 1);
        else ::unsetenv("XDG_CACHE_HOME");
    }
    std::optional<std::string> savedCache_;

    std::string home = TestEnvironment::home();
    FakeTrash trash;
    // Declared after home and trash, so both are initialised before the model is built with the
    // trash pointer.
    LargeFilesModel model{&trash};

    std::string at(const std::string& relative) const { return home + "/" + relative; }
    void scan()
    {
        model.scanForLargeFiles();
        // Fails the test if the scan has not ended within waitUntil's limit.
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isScanning(); }));
    }
    void await(const QFuture<void>& f) { ASSERT_TRUE(TestEnvironment::waitUntil([&] { return f.isFinished(); })); }
    // Looks the name up in the current list and throws when it is absent, so a missing file stops
    // the test instead of yielding a reference.
    const LargeFileInfo& named(const QString& name) const
    {
        for (const LargeFileInfo& f : model.files())
            if (f.name == name) return f;
        throw std::runtime_error("no such file");
    }
};
}  // namespace

TEST_F(LargeFiles, ThresholdBoundaryChipsAndTheRoots)
{
    // Exactly 1024 MiB meets the 1 GB threshold and one byte less does not: the bound is
    // inclusive.
    sparse(at("Downloads/exact.iso"), 1024 * kMiB);  // holds no data: still 1 GiB
    sparse(at("Downloads/under.iso"), 1024 * kMiB - 1);
    sparse(at("Library/Caches/cache.bin"), 2048 * kMiB);
    // Outside every scanned folder, so never listed, whatever its size.
    sparse(at("Elsewhere/outside.bin"), 4096 * kMiB);

    EXPECT_EQ(model.minSizeMB(), 100);
    // Before any scan, choosing a threshold only stores it.
    model.chooseThreshold(1024);  // before the first scan: stored, nothing started
    EXPECT_FALSE(model.isScanning());
    EXPECT_FALSE(model.hasScanned());
    // The choice is saved under this settings key.
    EXPECT_EQ(UserDefaults::standard().integer("largeFilesMinSizeMB"), 1024);
    EXPECT_EQ(model.minBytes(), 1073741824u);

    scan();
    // Largest first, and Library/Caches is among the scanned folders.
    EXPECT_EQ(pathsOf(model.files()), (std::vector<std::string>{at("Library/Caches/cache.bin"), at("Downloads/exact.iso")}));
    // 2048 plus 1024 MiB across the two listed files.
    EXPECT_EQ(model.totalFound(), 3072 * kMiB);
    EXPECT_TRUE(model.hasScanned());
    EXPECT_GT(model.scanTime(), 0.0);
    EXPECT_EQ(model.scanProgress(), QStringLiteral("Scanning directories..."));
    EXPECT_EQ(model.deleteError(), std::nullopt);  // no MobileSync, no Movies: no message
    const LargeFileInfo& exact = named("exact.iso");
    // The parent folder is kept in the form Paths::display gives it.
    EXPECT_EQ(exact.parentDir, Paths::display(at("Downloads")));
    EXPECT_EQ(exact.size, 1024 * kMiB);

    // Once a scan has run, a new threshold empties the list and scans again at once.
    model.chooseThreshold(50);  // after a scan: a new one at once
    EXPECT_TRUE(model.isScanning());
    EXPECT_TRUE(model.files().empty());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isScanning(); }));
    // At 50 MB, under.iso joins the other two; the file outside the scanned folders stays out.
    EXPECT_EQ(model.files().size(), 3u);
}

TEST_F(LargeFiles, LinuxCounterpartsAreWalkedToo)
{
    // The user-dirs file renames the download folder to Descargas, points videos at Downloads, and
    // points documents at the home itself.
    TestEnvironment::writeFile(home + "/.config/user-dirs.dirs",
                               "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\nXDG_VIDEOS_DIR=\"$HOME/Downloads\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n");
    sparse(at("Descargas/a.iso"), 200 * kMiB);
    sparse(at("Downloads/b.iso"), 200 * kMiB);  // reached as Downloads and as VIDEOS: listed once
    sparse(at(".cache/c.bin"), 200 * kMiB);
    sparse(at("Loose/d.iso"), 200 * kMiB);      // DOCUMENTS set to the home folder: no place
    // XDG_DATA_HOME is set by the test environment; a MobileSync folder there is not scanned.
    sparse(std::string(std::getenv("XDG_DATA_HOME")) + "/MobileSync/e.bin", 200 * kMiB);  // the backups have none
    scan();
    std::vector<std::string> found = pathsOf(model.files());
    std::sort(found.begin(), found.end());
    // Sorted first, because all four sizes are equal and only which files are found is checked
    // here.
    EXPECT_EQ(found, (std::vector<std::string>{at(".cache/c.bin"), at("Descargas/a.iso"), at("Downloads/b.iso")}));
}

TEST_F(LargeFiles, VideosIsWalkedOnAHomeWithoutUserDirs)
{
    // Without a user-dirs file, the default Videos folder is walked.
    sparse(at("Videos/holiday.mkv"), 300 * kMiB);
    scan();
    EXPECT_EQ(pathsOf(model.files()), std::vector<std::string>{at("Videos/holiday.mkv")});
}

TEST_F(LargeFiles, StoredThresholdOutsideTheUsableRangeCountsAsOneHundred)
{
    struct Case {
        QVariant stored;
        int64_t used;
    };
    // Absent, negative and 2^44 or more fall back to 100; 2^44 minus one and 0 are kept, so the
    // usable range is 0 to 2^44 minus one megabytes.
    for (const Case& c : {Case{QVariant(), 100}, Case{qint64(-1), 100}, Case{qint64(1) << 44, 100},
                          Case{(qint64(1) << 44) - 1, (int64_t(1) << 44) - 1}, Case{qint64(0), 0}, Case{qint64(500), 500}}) {
        if (c.stored.isValid()) UserDefaults::standard().set("largeFilesMinSizeMB", c.stored);
        else UserDefaults::standard().remove("largeFilesMinSizeMB");
        // A new model reads the stored value when it is built.
        EXPECT_EQ(LargeFilesModel(&trash).minSizeMB(), c.used) << c.stored.toLongLong();
    }
    // The last value stored, 500, gives 500 times 1048576 bytes.
    EXPECT_EQ(LargeFilesModel(&trash).minBytes(), 500 * kMiB);
}

TEST_F(LargeFiles, WalkListsEveryPathOnceWithoutFollowingLinks)
{
    const std::string root = TestEnvironment::scratch("walk");
    // Sizes here are plain bytes, against the walk's threshold of 100 bytes.
    sparse(root + "/a/big", 300);
    sparse(root + "/a/.hidden", 200);
    sparse(root + "/a/Tool.app/Contents/payload", 250);
    // 99 bytes is one short of the threshold.
    sparse(root + "/a/small", 99);
    ::link((root + "/a/big").c_str(), (root + "/a/big-link").c_str());
    ::symlink((root + "/a/big").c_str(), (root + "/a/symlink").c_str());
    ::symlink((root + "/a").c_str(), (root + "/rootlink").c_str());
    sparse(root + "/b/other", 250);

    // Overlapping roots, a root reached through a link, and a missing one.
    const auto found = LargeFilesModel::walk({root + "/a/Tool.app", root + "/a", root + "/rootlink", root + "/missing", root + "/b"}, 100);
    std::vector<std::string> paths = pathsOf(found);
    // Five entries: big and its hard link count as two paths, the symbolic link to big and
    // anything reached only through rootlink are left out, overlapping roots give each path once,
    // and the missing root is skipped.
    ASSERT_EQ(paths.size(), 5u);
    // The two 300-byte entries may come in either order, so they are compared as a set.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2), (std::set<std::string>{root + "/a/big", root + "/a/big-link"}));
    // Equal sizes keep the walk's order: the roots' order first.
    EXPECT_EQ(std::vector<std::string>(paths.begin() + 2, paths.end()),
              (std::vector<std::string>{root + "/a/Tool.app/Contents/payload", root + "/b/other", root + "/a/.hidden"}));
}

TEST_F(LargeFiles, ExcludedFoldersAndFilesAreDropped)
{
    sparse(at("Downloads/big/a.iso"), 200 * kMiB);
    sparse(at("Downloads/bigger.iso"), 200 * kMiB);
    sparse(at("Documents/big"), 200 * kMiB);
    // The excluded entries still match after a "~" prefix, a trailing slash or a doubled slash.
    AppSettings::shared().setExcludedPaths({"~/Downloads/big/", QString::fromStdString(at("Documents//big"))});
    scan();
    EXPECT_EQ(pathsOf(model.files()), std::vector<std::string>{at("Downloads/bigger.iso")});
    EXPECT_EQ(AppSettings::shared().excludedPaths().first(), QStringLiteral("~/Downloads/big/"));  // the list is not rewritten
}

TEST_F(LargeFiles, SearchAndSort)
{
    // Modification times one day apart from t, so newest first runs from scan.png (t plus 4 days)
    // down to report.pdf (t).
    const int64_t day = 86400, t = 1700000000;
    sparse(at("Downloads/report.pdf"), 300, t);
    sparse(at("Downloads/From.PDF/scan.png"), 200, t + 4 * day);
    sparse(at("Downloads/apple.zip"), 400, t + 2 * day);
    sparse(at("Downloads/Cherry.iso"), 400, t + 3 * day);
    sparse(at("Downloads/with space.mov"), 100, t + day);
    // A threshold of 0 lists every file, however small.
    model.chooseThreshold(0);
    scan();
    ASSERT_EQ(model.files().size(), 5u);

    struct Case {
        QString search;
        SortOption sort;
        std::vector<QString> names;
    };
    // The default order is by size; the two 400-byte files tie and keep the scan's order, so only
    // their set is checked below.
    const std::vector<QString> bySizeThenScan = namesOf(model.files());
    // ".PDF" matches report.pdf regardless of case and scan.png through its folder From.PDF; name
    // order ignores case (apple before Cherry); date order is newest first.
    const std::vector<Case> cases = {
        {"", SortOption::size, bySizeThenScan},
        // Each search holds a character the random name of the test's home never has, so only the
        // files' own names and folders can match it.
        {".PDF", SortOption::name, {"report.pdf", "scan.png"}},
        {" ", SortOption::size, {"with space.mov"}},
        {"", SortOption::name, {"apple.zip", "Cherry.iso", "report.pdf", "scan.png", "with space.mov"}},
        {"", SortOption::date, {"scan.png", "Cherry.iso", "apple.zip", "with space.mov", "report.pdf"}},
        {"nothing matches", SortOption::date, {}},
    };
    for (const Case& c : cases) {
        model.setSearchText(c.search);
        // filteredFiles applies both the search and the sort set just before it.
        model.setSortBy(c.sort);
        EXPECT_EQ(namesOf(model.filteredFiles()), c.names) << c.search.toStdString() << " " << rawValue(c.sort).toStdString();
    }
    EXPECT_EQ(bySizeThenScan.size(), 5u);
    EXPECT_EQ(std::set<QString>(bySizeThenScan.begin(), bySizeThenScan.begin() + 2), (std::set<QString>{"apple.zip", "Cherry.iso"}));

    // A new scan empties the list and the selection at once and keeps the search and the order.
    model.setSearchText(".PDF");
    // A selection is made first so that the rescan can be shown to clear it.
    model.toggleSelection(named("report.pdf"));
    model.scanForLargeFiles();
    EXPECT_TRUE(model.files().empty());
    EXPECT_TRUE(model.selectedFiles().empty());
    EXPECT_TRUE(model.filteredFiles().empty());
    EXPECT_EQ(model.searchText(), QStringLiteral(".PDF"));
    EXPECT_EQ(model.sortBy(), SortOption::date);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isScanning(); }));
    // After the rescan, the kept search and date order apply again: scan.png is newer than
    // report.pdf.
    EXPECT_EQ(namesOf(model.filteredFiles()), (std::vector<QString>{"scan.png", "report.pdf"}));
}

TEST_F(LargeFiles, MovingOneFileToTheTrash)
{
    sparse(at("Downloads/keep.iso"), 300 * kMiB);
    sparse(at("Downloads/locked.iso"), 200 * kMiB);
    sparse(at("Downloads/gone.iso"), 100 * kMiB);
    scan();
    // The fake trash refuses this path with a permission error.
    trash.failing = {at("Downloads/locked.iso")};
    int messages = 0;
    // Counts each time the error is set, to show that the same failure twice signals twice.
    QObject::connect(&model, &LargeFilesModel::deleteErrorChanged, [&] { ++messages; });

    model.toggleSelection(named("locked.iso"));
    await(model.trashFile(named("locked.iso")));
    // A file that failed to move stays listed and stays selected.
    EXPECT_EQ(model.deleteError(), std::optional<QString>(QStringLiteral("Couldn't move \"locked.iso\" to Trash — Permission denied")));
    EXPECT_EQ(model.files().size(), 3u);
    EXPECT_EQ(model.selectedFiles().size(), 1u);
    await(model.trashFile(named("locked.iso")));  // the same failure again is told again
    EXPECT_EQ(messages, 2);

    model.toggleSelection(named("gone.iso"));
    await(model.trashFile(named("gone.iso")));
    // The moved file leaves both the list and the selection, and the total drops to 300 plus 200
    // MiB.
    EXPECT_EQ(namesOf(model.files()), (std::vector<QString>{"keep.iso", "locked.iso"}));
    EXPECT_EQ(model.selectedFiles(), QSet<QUuid>{named("locked.iso").id});
    EXPECT_EQ(model.totalFound(), 500 * kMiB);
    EXPECT_FALSE(Paths::exists(at("Downloads/gone.iso")));
    // The moved file ends up in the Trash files folder under XDG_DATA_HOME.
    EXPECT_TRUE(Paths::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/gone.iso"));
    EXPECT_EQ(messages, 2);  // the earlier message stands
    EXPECT_FALSE(model.isDeleting());
}

TEST_F(LargeFiles, MovingTheSelectionToTheTrash)
{
    // Movies is one of the scanned folders.
    for (const char* name : {"a.iso", "b.iso", "c.iso", "d.iso"}) sparse(at("Movies/") + name, 100 * kMiB);
    scan();
    trash.failing = {at("Movies/b.iso")};
    for (const char* name : {"a.iso", "b.iso", "c.iso"}) model.toggleSelection(named(name));
    // The search does not limit what is moved.
    model.setSearchText("c.iso");  // selected files the search hides go too
    await(model.trashSelected());
    // Two moved and one failed; the message counts against the whole selection.
    EXPECT_EQ(model.deleteError(), std::optional<QString>(QStringLiteral("Couldn't move 1 of 3 items to Trash")));
    std::vector<QString> left = namesOf(model.files());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<QString>{"b.iso", "d.iso"}));
    // Only the file that failed stays selected.
    EXPECT_EQ(model.selectedFiles(), QSet<QUuid>{named("b.iso").id});
    EXPECT_EQ(model.totalFound(), 200 * kMiB);

    // Nothing selected: nothing moves and nothing is told.
    model.setSelectedFiles({});
    // Remembers how many paths the trash has been asked to move, so any new request would show up.
    const auto before = trash.asked().size();
    model.setSearchText("");
    await(model.trashSelected());
    EXPECT_EQ(trash.asked().size(), before);
    EXPECT_EQ(model.files().size(), 2u);
    // The earlier message is kept, not cleared.
    EXPECT_EQ(model.deleteError(), std::optional<QString>(QStringLiteral("Couldn't move 1 of 3 items to Trash")));
}

TEST_F(LargeFiles, AMoveAskedForWhileOneRunsIsIgnored)
{
    for (const char* name : {"a.iso", "b.iso"}) sparse(at("Music/") + name, 100 * kMiB);
    scan();
    // The semaphore starts at zero, so the fake trash holds the first move until it is released,
    // keeping isDeleting true meanwhile.
    QSemaphore gate;
    trash.gate = &gate;
    const QFuture<void> first = model.trashFile(named("a.iso"));
    EXPECT_TRUE(model.isDeleting());
    model.toggleSelection(named("b.iso"));
    // A request made during a move comes back as an already finished future.
    EXPECT_TRUE(model.trashSelected().isFinished());  // ignored, not queued
    EXPECT_TRUE(model.trashFile(named("b.iso")).isFinished());
    // Releases more permits than needed, so no waiting move stays blocked.
    gate.release(10);
    await(first);
    // The trash was asked for a.iso only.
    EXPECT_EQ(trash.asked(), std::vector<std::string>{at("Music/a.iso")});
    EXPECT_EQ(namesOf(model.files()), std::vector<QString>{"b.iso"});
    EXPECT_FALSE(model.isDeleting());
}

TEST_F(LargeFiles, ANewerScanWinsOverAnOlderOne)
{
    sparse(at("Downloads/mid.iso"), 200 * kMiB);
    // A scan at 500 MB would find nothing; the second scan, at 50 MB, finds mid.iso.
    model.chooseThreshold(500);
    model.scanForLargeFiles();
    model.chooseThreshold(50);  // not scanned yet: no new scan from the chip
    model.scanForLargeFiles();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !model.isScanning(); }));
    // Lets any result of the older scan still queued be delivered, so the check shows it does not
    // replace the newer list.
    QCoreApplication::processEvents();
    EXPECT_EQ(namesOf(model.files()), std::vector<QString>{"mid.iso"});
}

TEST_F(LargeFiles, AFolderSwappedForALinkIsNeitherWalkedNorMovedFrom)
{
    sparse(at("Downloads/keep.iso"), 200 * kMiB);
    sparse(at("Downloads/sub/inner.iso"), 200 * kMiB);
    {
        // Set to replace the sub folder with a link while the scan walks it; nothing from inside
        // it may be listed, and the link's target must be left untouched.
        LinkSwap swap(at("Downloads/sub"));
        swap.armForWalk();
        scan();
        ASSERT_TRUE(swap.swapped());
        EXPECT_EQ(pathsOf(model.files()), std::vector<std::string>{at("Downloads/keep.iso")});
        EXPECT_TRUE(swap.sentinelUntouched());
    }

    // Listed, then its folder swapped just before the move: nothing moves, and the reason is given.
    sparse(at("Movies/other/clip.mov"), 300 * kMiB);
    scan();
    LinkSwap swap(at("Movies/other"));
    // Swapped after the scan listed clip.mov, so its listed path now leads through a link.
    swap.swapNow();
    model.toggleSelection(named("clip.mov"));
    await(model.trashSelected());
    // The batch message gives only counts; the single-file move below names the reason.
    EXPECT_EQ(model.deleteError(), std::optional<QString>(QStringLiteral("Couldn't move 1 of 1 items to Trash")));
    await(model.trashFile(named("clip.mov")));
    EXPECT_EQ(model.deleteError(),
              std::optional<QString>(QStringLiteral("Couldn't move \"clip.mov\" to Trash — it changed since the scan")));
    EXPECT_TRUE(swap.sentinelUntouched());
    // The file stays in the folder that was moved aside, and nothing reached the trash.
    EXPECT_TRUE(Paths::exists(at("Movies/other.moved-away/clip.mov")));
    EXPECT_FALSE(Paths::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/clip.mov"));
}
