// A freedesktop Trash entry (files/<name> with info/<name>.trashinfo) is one unit through a cleanup:
// into the quarantine as one record that restores and deletes whole, or off the disk together;
// whatever stops the cleanup (a kill, a full disk, an info file that cannot follow) leaves every
// entry whole in the Trash or whole in the store, and the result counts only whole entries.
#include "support/CleanerTestSupport.h"

#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "support/FileTestSupport.h"
#include "support/FullHome.h"
#include "support/JunkHome.h"
#include "support/LogCapture.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CleanerTest;
using FileTest::entriesOf;
using FileTest::storeItems;
using FileTest::fillDisk;
using FileTest::readFile;

namespace {
using StoreFiles = FileTest::SeamFileOperations<QuarantineFileSystem>;

bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string itemContent(const std::string& name) { return "content of " + name; }
std::string infoContent(const std::string& name)
{
    return "[Trash Info]\nPath=/home/user/Documents/" + name + "\nDeletionDate=2020-01-01T00:00:00\n";
}

// A home of its own whose freedesktop Trash (in `dataHome`, by default below the home) holds `count`
// files "entry-<i>" (made `nameLength` long when given), each with its info file (made unless
// `make` is false: a child process takes over the home its parent made).
struct TrashHome {
    JunkHome home;
    std::string trash;
    std::vector<std::string> names;

    TrashHome(const std::string& root, int count, std::string dataHome = {}, bool make = true, size_t nameLength = 0) : home(root)
    {
        if (dataHome.empty()) dataHome = home.path(".local/share");
        ::setenv("HOME", home.root().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.path(".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        home.folder(".config");
        trash = dataHome + "/Trash";
        for (int i = 0; i < count; ++i) {
            std::string name = "entry-" + std::to_string(i);
            if (name.size() < nameLength) name += " of a Trash emptied on a full disk" + std::string(nameLength, '.');
            if (nameLength > 0) name.resize(nameLength);
            if (make) {
                TestEnvironment::writeFile(item(name), itemContent(name));
                TestEnvironment::writeFile(info(name), infoContent(name));
            }
            names.push_back(name);
        }
    }
    std::string item(const std::string& name) const { return trash + "/files/" + name; }
    std::string info(const std::string& name) const { return trash + "/info/" + name + ".trashinfo"; }
    std::string storeDir() const { return home.path(QuarantineService::kFolderName); }
};

// The store has read its files (off the main thread).
bool loaded(const QuarantineService& store)
{
    return TestEnvironment::waitUntil([&store] { return store.isLoaded(); });
}

// Every entry is whole in the Trash with no record, or gone from it with one record whose item and
// info file are both in the store; the store holds nothing else. Returns the number quarantined.
size_t expectEveryEntryWhole(const QuarantineService& store, const TrashHome& t)
{
    std::map<std::string, int> records;
    for (const QuarantineItem& item : store.items()) ++records[item.originalPath];
    std::multiset<std::string> stored;
    for (const std::string& e : entriesOf(store.quarantineDir()))  // the manifest, its journal and a save cut short aside
        if (!e.starts_with(QuarantineManifest::kFileName) && e != QuarantineManifest::kJournalFileName)
            stored.insert(readFile(store.quarantineDir() + "/" + e));
    std::vector<std::string> broken;
    size_t quarantined = 0;
    for (const std::string& name : t.names) {
        const bool itemInTrash = present(t.item(name));
        const bool infoInTrash = present(t.info(name));
        bool whole = false;
        if (itemInTrash && infoInTrash) {
            whole = readFile(t.item(name)) == itemContent(name) && readFile(t.info(name)) == infoContent(name) &&
                    records[t.item(name)] == 0;
        } else if (!itemInTrash && !infoInTrash) {
            whole = records[t.item(name)] == 1 && stored.count(itemContent(name)) == 1 && stored.count(infoContent(name)) == 1;
            ++quarantined;
        }
        if (!whole) broken.push_back(name);
    }
    EXPECT_EQ(broken.size(), 0u) << "for example " << broken.front() << (present(t.item(broken.front())) ? " (in the Trash)" : "")
                                 << (present(t.info(broken.front())) ? " (its info file in the Trash)" : "");
    EXPECT_EQ(stored.size(), 2 * quarantined);
    EXPECT_EQ(store.items().size(), quarantined);
    return quarantined;
}

// What a cleanup on a full disk moved is all there at the next start on that disk, and at the one
// after `filler` is gone.
void expectRecordedAtTheNextStarts(const TrashHome& t, size_t moved, const std::string& filler)
{
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "the next start on the full disk" : "a start with room again");
        if (!full) ::unlink(filler.c_str());
        QuarantineService store(t.storeDir());
        EXPECT_TRUE(loaded(store));
        EXPECT_EQ(expectEveryEntryWhole(store, t), moved);
    }
}

// After `after` renames into the store folder, `then` runs on the store's worker.
void afterMovesIntoStore(StoreFiles& files, const std::string& storeDir, int after, std::function<void()> then)
{
    struct stat st {};
    ASSERT_EQ(::stat(storeDir.c_str(), &st), 0);
    auto count = std::make_shared<std::atomic<int>>(0);
    files.renameAt = [&files, dev = st.st_dev, ino = st.st_ino, count, after, then](int fromDir, const std::string& from, int toDir,
                                                                                   const std::string& to) {
        const int err = files.QuarantineFileSystem::renameAtNoReplace(fromDir, from, toDir, to);
        struct stat target {};
        if (err == 0 && ::fstat(toDir, &target) == 0 && target.st_dev == dev && target.st_ino == ino && ++*count == after) then();
        return err;
    };
}

class TrashUnit : public EngineTest {
protected:
    // Scans the home in `t` with `engine` and cleans what is selected (the Trash is preselected).
    // Real work on a disk: only a hang may run out of time, never a busy machine.
    static CleanerService::CleanResult scanAndClean(CleanerService& engine, bool permanent)
    {
        engine.scanAll();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        const QFuture<CleanerService::CleanResult> f = permanent ? engine.cleanSelectedPermanently() : engine.cleanSelected();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return f.isFinished(); }));
        return f.resultCount() > 0 ? f.result() : CleanerService::CleanResult{};
    }
};
}  // namespace

TEST_F(TrashUnit, AQuarantinedTrashEntryIsOneRecordRestoredAndDeletedWhole)
{
    TrashHome t(TestEnvironment::scratch("home"), 3);
    const std::string folder = t.home.folder(".local/share/Trash/files/photos");
    TestEnvironment::writeFile(folder + "/a.jpg", "jpeg");
    TestEnvironment::writeFile(t.info("photos"), infoContent("photos"));
    QuarantineService store(t.storeDir());
    CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));

    const auto r = scanAndClean(engine, false);
    EXPECT_EQ(r.cleaned, 4);
    EXPECT_TRUE(r.failed.empty());
    ASSERT_EQ(store.items().size(), 4u);  // one record per entry
    EXPECT_TRUE(entriesOf(t.trash + "/files").empty());
    EXPECT_TRUE(entriesOf(t.trash + "/info").empty());

    auto recordOf = [&](const std::string& path) {
        for (const QuarantineItem& q : store.items())
            if (q.originalPath == path) return q;
        ADD_FAILURE() << "no record of " << path;
        return QuarantineItem{};
    };
    // Restored, the entry is back in the Trash with the info file that says where it came from.
    for (const std::string& path : {t.item("entry-0"), folder}) EXPECT_TRUE(await(store.restore(recordOf(path)))) << path;
    EXPECT_EQ(readFile(t.item("entry-0")), itemContent("entry-0"));
    EXPECT_EQ(readFile(t.info("entry-0")), infoContent("entry-0"));
    EXPECT_EQ(readFile(folder + "/a.jpg"), "jpeg");
    EXPECT_EQ(readFile(t.info("photos")), infoContent("photos"));

    // Deleted and purged, nothing of an entry is left behind in the store.
    EXPECT_TRUE(await(store.permanentlyDelete(recordOf(t.item("entry-1")))));
    EXPECT_EQ(await(store.purgeAll()).purged, 1);
    EXPECT_TRUE(store.items().empty());
    EXPECT_TRUE(storeItems(store.quarantineDir()).empty());
    for (const char* gone : {"entry-1", "entry-2"}) {
        EXPECT_FALSE(present(t.item(gone)));
        EXPECT_FALSE(present(t.info(gone)));
    }
}

TEST_F(TrashUnit, AKillAnywhereInTheTrashCategoryLeavesEveryEntryWhole)
{
    constexpr int kEntries = 300;  // two journal chunks
    struct Point {
        const char* name;
        int moves;  // killed from inside right after this many moves into the store; 0: from outside
    };
    const Point points[] = {
        {"between the first item and its info file", 1},
        {"after the first whole entry", 2},
        {"between an item and its info file in the second chunk", 2 * 256 + 1},
        {"between the last item and its info file", 2 * kEntries - 1},
        {"from outside", 0},
    };
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        const Point& point = points[std::stoi(role)];
        TrashHome t(TestEnvironment::scratch(point.name), kEntries, {}, false);
        auto storeFiles = std::make_shared<StoreFiles>();
        QuarantineService store(t.storeDir(), storeFiles);
        if (point.moves > 0) afterMovesIntoStore(*storeFiles, t.storeDir(), point.moves, [] { ::raise(SIGKILL); });
        CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch(std::string("system ") + point.name));
        scanAndClean(engine, false);
        ::_exit(point.moves > 0 ? 3 : 0);
    }
    for (size_t p = 0; p < std::size(points); ++p) {
        const Point& point = points[p];
        SCOPED_TRACE(point.name);
        TrashHome t(TestEnvironment::scratch(point.name), kEntries);
        const pid_t child = TestEnvironment::spawnChild(std::to_string(p));
        if (point.moves == 0) {
            TestEnvironment::waitUntil([&] { return entriesOf(t.storeDir()).size() >= kEntries; });
            ::kill(child, SIGKILL);  // a child that finished first is not hurt
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (point.moves > 0) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }

        // The next start mends what the kill cut in two.
        QuarantineService store(t.storeDir());
        ASSERT_TRUE(loaded(store));
        const size_t quarantined = expectEveryEntryWhole(store, t);
        if (point.moves > 0) {
            EXPECT_LE(quarantined, size_t((point.moves + 1) / 2));
        }
    }
}

TEST_F(TrashUnit, AFullDiskLeavesNoInfoFileWithoutItsItem)
{
    constexpr int kEntries = 1000;
    const std::string disk = TestEnvironment::scratch("small-disk");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16m") != 0) return false;
        TrashHome t(disk + "/home", kEntries);
        size_t moved = 0;
        {
            auto storeFiles = std::make_shared<StoreFiles>();
            QuarantineService store(t.storeDir(), storeFiles);
            // Full once the first chunk's records are journalled and its first item has moved.
            afterMovesIntoStore(*storeFiles, t.storeDir(), 1, [&] { fillDisk(disk + "/filler"); });
            CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));
            const auto r = scanAndClean(engine, false);
            // The first chunk, and then what the room its own records gave back allows; the rest
            // stays whole in the Trash, failed.
            EXPECT_GE(r.cleaned, 256);
            EXPECT_LT(r.cleaned, kEntries);
            EXPECT_EQ(r.failed.size(), size_t(kEntries - r.cleaned));
            EXPECT_TRUE(store.lastResultFailed());
            moved = expectEveryEntryWhole(store, t);
            EXPECT_EQ(moved, size_t(r.cleaned));
        }
        // And so does the next start on the full disk, and the one after the disk has room again.
        expectRecordedAtTheNextStarts(t, moved, disk + "/filler");
        return !::testing::Test::HasFailure();
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST_F(TrashUnit, ALargeTrashIsEmptiedForGoodOnADiskWithNoByteFree)
{
    constexpr int kEntries = 5000;
    const std::vector<FullHome::State> states = {{FileTest::Disk::tmpfs, FullHome::Reserve::kept, true},
                                                 {FileTest::Disk::tmpfs, FullHome::Reserve::none, true}};
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(states), [&](const FullHome::Case&, FullHome::Row& row) {
        row.mount("48m");
        TrashHome t(row.home(), kEntries, {}, true, 60);
        std::set<std::string> chosen;
        for (const std::string& name : t.names) chosen.insert({t.item(name), t.info(name)});
        if (!row.fill()) return false;

        QuarantineService store(t.storeDir());
        CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));
        const auto r = scanAndClean(engine, true);
        EXPECT_EQ(r.cleaned, kEntries);
        EXPECT_TRUE(r.failed.empty()) << r.failed.size() << " failed, for example " << r.failed.front();
        EXPECT_TRUE(entriesOf(t.trash + "/files").empty());
        EXPECT_TRUE(entriesOf(t.trash + "/info").empty());
        EXPECT_TRUE(row.expectOnlyChosenGone(chosen).empty());
        row.expectNextStartLeavesNothing(chosen);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST_F(TrashUnit, AQuarantineCleanupOnAFullDiskMovesWhatRoomAllowsAndListsTheRest)
{
    constexpr int kEntries = 1500;
    const std::string disk = TestEnvironment::scratch("full-disk");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        if (!FileTest::mountSmallHome(disk, "24m")) return false;
        TrashHome t(disk + "/home", kEntries);
        RecoveryRecord::resolveLeftovers();
        FileTest::fillDisk(disk + "/filler", true);
        size_t moved = 0;
        {
            LogCapture log;
            QuarantineService store(t.storeDir());
            CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));
            const auto r = scanAndClean(engine, false);
            // Some moved (the room kept for a full disk), and not shown as a failure of all.
            EXPECT_GT(r.cleaned, 0);
            EXPECT_LT(r.cleaned, kEntries);
            EXPECT_EQ(r.failed.size(), size_t(kEntries - r.cleaned));
            moved = expectEveryEntryWhole(store, t);
            EXPECT_EQ(moved, size_t(r.cleaned));
            uint64_t bytes = 0;
            for (const QuarantineItem& item : store.items()) bytes += item.size;
            const QString sentence = QuarantineService::kQuarantinedFormat.arg(r.cleaned).arg(FileStyleByteFormatter::format(bytes)) +
                                     QuarantineService::kFailedSuffixFormat.arg(r.failed.size());
            EXPECT_TRUE(store.lastResult()->startsWith(sentence)) << store.lastResult()->toStdString();
            // Each one that stayed is named with the system's reason.
            const QStringList lines = log.messages(QStringLiteral("com.tarnby.app.delete"));
            for (const std::string& path : r.failed) {
                const QStringList named = lines.filter(QString::fromStdString(path)).filter(QStringLiteral("No space left on device"));
                EXPECT_FALSE(named.isEmpty()) << path;
                if (named.isEmpty()) break;
            }
        }
        // Every moved item is recorded: at a start on the full disk, and once there is room again.
        expectRecordedAtTheNextStarts(t, moved, disk + "/filler");
        return !::testing::Test::HasFailure();
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST_F(TrashUnit, AnInfoFileThatCannotFollowTakesItsItemBackAndCountsAsFailed)
{
    TrashHome t(TestEnvironment::scratch("home"), 4);
    auto storeFiles = std::make_shared<StoreFiles>();
    // A disk that fills as two info files would go.
    storeFiles->renameAt = [&](int fromDir, const std::string& from, int toDir, const std::string& to) {
        if (from == "entry-1.trashinfo" || from == "entry-3.trashinfo") return ENOSPC;
        return storeFiles->QuarantineFileSystem::renameAtNoReplace(fromDir, from, toDir, to);
    };
    QuarantineService store(t.storeDir(), storeFiles);
    CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));

    const auto r = scanAndClean(engine, false);
    EXPECT_EQ(r.cleaned, 2);
    EXPECT_EQ(std::set<std::string>(r.failed.begin(), r.failed.end()), (std::set<std::string>{t.item("entry-1"), t.item("entry-3")}));
    EXPECT_EQ(expectEveryEntryWhole(store, t), 2u);
    for (const char* back : {"entry-1", "entry-3"}) EXPECT_TRUE(present(t.item(back))) << back;
    // What stayed is still offered.
    ASSERT_EQ(engine.categories().size(), 1u);
    EXPECT_EQ(engine.categories()[0]->items().size(), 2u);
}

TEST_F(TrashUnit, ThePermanentRoadCountsAnItemWhoseInfoFileStaysAsFailed)
{
    TrashHome t(TestEnvironment::scratch("home"), 2);
    files.refuse = {t.info("entry-1")};
    QuarantineService store(t.storeDir());
    CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));
    LogCapture log;

    const auto r = scanAndClean(engine, true);
    EXPECT_EQ(r.cleaned, 1);
    EXPECT_EQ(r.failed, std::vector<std::string>{t.item("entry-1")});
    for (const std::string& gone : {t.item("entry-0"), t.info("entry-0"), t.item("entry-1")}) EXPECT_FALSE(present(gone)) << gone;
    EXPECT_TRUE(present(t.info("entry-1")));
    EXPECT_TRUE(log.contains(QStringLiteral("com.tarnby.app.cleaner"),
                             CleanerService::kDeleteFailedText.arg(QString::fromStdString(t.info("entry-1")),
                                                                   QStringLiteral("Operation not permitted"))));
}

TEST_F(TrashUnit, ATrashOnAnotherFileSystemIsNotCleanedIntoItself)
{
    const std::string root = TestEnvironment::scratch("home");
    const std::string dataHome = root + "/.local/share";
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        // The data folder, and with it the Trash, on a file system of its own.
        JunkHome(root).folder(".local/share");
        if (::mount("tmpfs", dataHome.c_str(), "tmpfs", 0, "size=4m") != 0) return false;
        TrashHome t(root, 3);
        QuarantineService store(t.storeDir());
        CleanerService engine(t.home.root(), store, files, TestEnvironment::scratch("system"));

        const auto r = scanAndClean(engine, false);
        EXPECT_EQ(r.cleaned, 3);
        EXPECT_TRUE(r.failed.empty());
        // Copied into the store with their info files, not renamed inside the same Trash.
        EXPECT_TRUE(entriesOf(t.trash + "/files").empty());
        EXPECT_TRUE(entriesOf(t.trash + "/info").empty());
        EXPECT_EQ(expectEveryEntryWhole(store, t), 3u);

        // And back again, whole, across the file systems.
        QuarantineItem first;
        for (const QuarantineItem& q : store.items())
            if (q.originalPath == t.item("entry-0")) first = q;
        EXPECT_TRUE(await(store.restore(first)));
        EXPECT_EQ(readFile(t.item("entry-0")), itemContent("entry-0"));
        EXPECT_EQ(readFile(t.info("entry-0")), infoContent("entry-0"));
        EXPECT_EQ(expectEveryEntryWhole(store, t), 2u);
        return !::testing::Test::HasFailure();
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}
