/*
 * Exercises the quarantine store against a real scratch home, with a SeamFileSystem injected to
 * steer device checks, the Trash, copy and removal failures and the drawn name prefixes, and a
 * ManualClock installed as the shared clock for dates and purge ages. Each fixture test builds a
 * loaded store with makeStore, calls quarantine, restore, delete, purge or their batch forms, and
 * awaits the returned futures. It then checks the files on disk, the records, and the manifest
 * text against QuarantineManifest::encode of the current items. It also checks the result sentence
 * with its failed flag, and the posts and progress signals. A few tests run a child process or a
 * private mount namespace to cover process exit and read-only sources.
 */
#include "QuarantineTestSupport.h"

#include "foundation/AppSettings.h"
#include "foundation/AtomicFile.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "scan/UserFolderWalk.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

namespace {
// Seconds in a day, for moving the manual clock across purge periods.
constexpr double kDay = 86400.0;

class QuarantineStore : public ::testing::Test {
protected:
    // The clock is a member, so it exists before SetUp installs it; from here on, quarantine dates
    // and purge ages are read from it.
    void SetUp() override { Clock::setShared(&clock); }

    // Every fixture store lives in the test home, so stores made one after another in a test see
    // each other's manifest.
    std::string storeDir() const { return Paths::join(TestEnvironment::home(), QuarantineService::kFolderName); }
    std::string manifest() const { return storeDir() + "/.manifest.json"; }

    // Each store gets the fixture's seam file system and is waited on until loaded, so load-time
    // work such as setting an unreadable manifest aside has happened before the test acts.
    std::unique_ptr<QuarantineService> makeStore()
    {
        auto store = std::make_unique<QuarantineService>(storeDir(), files);
        waitLoaded(*store);
        return store;
    }

    // Formats a size the way the store's sentences do, so expected sentences can be built from
    // byte counts.
    static QString bytesText(uint64_t n) { return FileStyleByteFormatter::format(static_cast<int64_t>(n)); }

    // Lets work queued before it finish: the store's worker and its results keep their order.
    static void settle(QuarantineService& store) { await(store.quarantine({}, QString())); }

    static std::string quarantineName(const QuarantineItem& item) { return Paths::lastComponent(item.quarantinePath); }

    // A fixed start time; tests move it with advance or setNow and compare record dates against
    // now.
    ManualClock clock{Date::fromSecondsSinceReferenceDate(800000000.25)};
    // Shared with each store; tests steer it per case through sameDevice, trash, copyFails,
    // sourceRemoval and prefixes.
    std::shared_ptr<SeamFileSystem> files = std::make_shared<SeamFileSystem>();
};
}  // namespace

// Quarantines a file and a folder of the same volume, and skips a missing path without counting it
// as moved.
TEST_F(QuarantineStore, FolderRoadMovesRecordsAndSavesTheManifest)
{
    PostCounter posts;
    const std::string dir = TestEnvironment::scratch("docs");
    writeFile(dir + "/report.pdf", std::string(1500, 'r'));
    writeFile(dir + "/folder/a", std::string(10, 'a'));
    writeFile(dir + "/folder/.secret", std::string(99, 's'));
    auto store = makeStore();
    // The store folder is created with owner-only access when the store loads.
    EXPECT_EQ(modeOf(storeDir()), 0700u);

    int changes = 0;
    bool sawProcessing = false;
    // Records whether any change signal arrived while the store said it was processing, so
    // isProcessing is proven true during the work and false after it.
    QObject::connect(store.get(), &QuarantineService::changed, [&] { ++changes; sawProcessing |= store->isProcessing(); });
    const auto result = await(store->quarantine({dir + "/report.pdf", dir + "/folder", dir + "/missing"}, "Duplicates"));

    EXPECT_EQ(result.moved, 2);
    // 1510 is the 1500 of report.pdf plus the 10 of folder/a; the 99 bytes of .secret are not in
    // the size, yet the folder moves with it.
    EXPECT_EQ(result.size, 1510u);
    EXPECT_EQ(result.movedPaths, (std::set<std::string>{dir + "/report.pdf", dir + "/folder"}));
    ASSERT_EQ(store->items().size(), 2u);
    const QuarantineItem& first = store->items()[0];
    EXPECT_EQ(first.originalPath, dir + "/report.pdf");
    // A stored name is eight uppercase hex characters, an underscore, then the original name.
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}_report\\.pdf$").match(QString::fromStdString(quarantineName(first))).hasMatch());
    EXPECT_EQ(Paths::parentPath(first.quarantinePath), storeDir());
    EXPECT_EQ(first.size, 1500u);
    EXPECT_EQ(first.quarantineDate, clock.now());
    EXPECT_EQ(first.categoryName, QStringLiteral("Duplicates"));
    EXPECT_EQ(first.fileName, QStringLiteral("report.pdf"));
    // Seven is the purge period with the setting left as it is.
    EXPECT_EQ(first.purgeDays, 7);
    EXPECT_EQ(store->items()[1].fileName, QStringLiteral("folder"));
    EXPECT_EQ(readFile(store->items()[1].quarantinePath + "/.secret"), std::string(99, 's'));  // moved whole
    EXPECT_EQ(store->totalSize(), 1510u);
    EXPECT_FALSE(files->exists(dir + "/report.pdf"));

    // The manifest on disk matches the encoded records exactly and is owner-only.
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());
    EXPECT_EQ(modeOf(manifest()), 0600u);
    EXPECT_EQ(*store->lastResult(), QuarantineService::kQuarantinedFormat.arg(2).arg(bytesText(1510)));
    // 1510 bytes shows as 2 KB in the sentence.
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 2 items (2 KB)"));
    EXPECT_FALSE(store->lastResultFailed());
    EXPECT_TRUE(sawProcessing);
    EXPECT_FALSE(store->isProcessing());
    EXPECT_GT(changes, 0);
    // A quarantine posts nothing, while deletes and purges post once each, as the tests below
    // show.
    EXPECT_EQ(posts.count(), 0);
}

// An empty request still writes the manifest as "[]" and leaves a sentence, with zero shown as
// "Zero KB".
TEST_F(QuarantineStore, EmptyListStillSavesAndReports)
{
    auto store = makeStore();
    const auto result = await(store->quarantine({}, "Duplicates"));
    EXPECT_EQ(result.moved, 0);
    EXPECT_EQ(result.size, 0u);
    EXPECT_TRUE(result.movedPaths.empty());
    EXPECT_EQ(readFile(manifest()), "[]");
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 0 items (Zero KB)"));
}

TEST_F(QuarantineStore, AnotherVolumeGoesToTheTrashWithoutARecord)
{
    const std::string away = TestEnvironment::scratch("away");
    // Paths under away count as another device, so the item goes to the user's Trash under
    // XDG_DATA_HOME, with its info file, and gets no record.
    files->sameDevice = [away](const std::string& p) { return !Paths::isSameOrBelow(p, away); };
    writeFile(away + "/old.log", "12345");
    auto store = makeStore();
    const auto result = await(store->quarantine({away + "/old.log"}, "Startup Items"));

    EXPECT_EQ(result.moved, 1);
    EXPECT_EQ(result.size, 5u);
    EXPECT_EQ(result.movedPaths, std::set<std::string>{away + "/old.log"});
    EXPECT_TRUE(store->items().empty());
    // Below a kilobyte the size is shown in bytes.
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 1 items (5 bytes)"));
    const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_EQ(readFile(trash + "/files/old.log"), "12345");
    EXPECT_TRUE(files->exists(trash + "/info/old.log.trashinfo"));
}

TEST_F(QuarantineStore, TrashFailureFallsBackToACopyIntoTheFolderAndRestoresAcrossVolumes)
{
    const std::string other = anotherVolume(*files);
    files->sameDevice = [other](const std::string& p) { return !Paths::isSameOrBelow(p, other); };
    // A non-empty text from the trash seam is taken as a failure, so the item falls back to a copy
    // into the store.
    files->trash = [](const std::string&) { return QStringLiteral("no Trash here"); };
    writeFile(other + "/photos/a.jpg", "jpeg");
    ::symlink("a.jpg", (other + "/photos/latest").c_str());
    ::chmod((other + "/photos/a.jpg").c_str(), 0604);
    auto store = makeStore();

    const auto result = await(store->quarantine({other + "/photos"}, "Similar Photos"));
    EXPECT_EQ(result.moved, 1);
    ASSERT_EQ(store->items().size(), 1u);
    const QuarantineItem item = store->items()[0];
    EXPECT_FALSE(files->exists(other + "/photos"));
    EXPECT_EQ(readFile(item.quarantinePath + "/a.jpg"), "jpeg");
    // The copy keeps the symbolic link as a link with its target text rather than copying what it
    // points to.
    EXPECT_EQ(linkTarget(item.quarantinePath + "/latest"), "a.jpg");
    EXPECT_EQ(entriesOf(storeDir()), (std::vector<std::string>{".manifest.json", quarantineName(item)}));

    EXPECT_TRUE(await(store->restore(item)));
    EXPECT_EQ(readFile(other + "/photos/a.jpg"), "jpeg");
    // Restoring across volumes keeps the file's mode, and the listing of other shows only photos,
    // so no temporary is left.
    EXPECT_EQ(modeOf(other + "/photos/a.jpg"), 0604u);
    EXPECT_TRUE(isLink(other + "/photos/latest"));
    EXPECT_EQ(entriesOf(other), std::vector<std::string>{"photos"});
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Restored: photos"));
}

// All copies fail: the source stays whole, the store holds only its manifest and the sentence
// counts one failure.
TEST_F(QuarantineStore, FailureMidCopyKeepsTheSourceAndIsReported)
{
    const std::string other = anotherVolume(*files);
    files->sameDevice = [](const std::string&) { return false; };
    files->trash = [](const std::string&) { return QStringLiteral("no Trash here"); };
    files->copyFails = [](const std::string&) { return QStringLiteral("Input/output error"); };
    writeFile(other + "/big.iso", std::string(4096, 'i'));
    auto store = makeStore();

    const auto result = await(store->quarantine({other + "/big.iso"}, "Smart Clean"));
    EXPECT_EQ(result.moved, 0);
    EXPECT_TRUE(result.movedPaths.empty());
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(readFile(other + "/big.iso"), std::string(4096, 'i'));
    EXPECT_EQ(entriesOf(storeDir()), std::vector<std::string>{".manifest.json"});
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 0 items (Zero KB) · 1 failed"));
    EXPECT_TRUE(store->lastResultFailed());
}

TEST_F(QuarantineStore, CopyWhoseSourceStaysIsRecordedButNotCountedAsRemoved)
{
    const std::string other = anotherVolume(*files);
    files->trash = [](const std::string&) { return QStringLiteral("no Trash here"); };
    // The copy succeeds but the source cannot be removed: a record is kept, yet moved stays 0 and
    // the sentence counts a failure.
    files->sourceRemoval = [](const std::string&) { return QStringLiteral("Permission denied"); };
    writeFile(other + "/x.txt", "x");
    auto store = makeStore();
    const auto result = await(store->quarantine({other + "/x.txt"}, "Smart Clean"));
    EXPECT_EQ(result.moved, 0);
    ASSERT_EQ(store->items().size(), 1u);  // the complete copy stays restorable
    EXPECT_EQ(readFile(store->items()[0].quarantinePath), "x");
    EXPECT_TRUE(store->lastResultFailed());
    EXPECT_TRUE(store->lastResult()->endsWith(QStringLiteral(" · 1 failed")));
}

TEST_F(QuarantineStore, CollidingStoredNameDrawsANewPrefix)
{
    // Prefixes are drawn in this order: the first item takes AAAAAAAA, the second draws AAAAAAAA
    // again, finds the name taken and draws BBBBBBBB.
    files->prefixes = {"AAAAAAAA", "AAAAAAAA", "BBBBBBBB"};
    writeFile(TestEnvironment::scratch("one") + "/same.txt", "one");
    writeFile(TestEnvironment::scratch("two") + "/same.txt", "two");
    auto store = makeStore();
    const auto result = await(store->quarantine(
        {TestEnvironment::scratch("one") + "/same.txt", TestEnvironment::scratch("two") + "/same.txt"}, "Duplicates"));
    EXPECT_EQ(result.moved, 2);
    ASSERT_EQ(store->items().size(), 2u);
    EXPECT_EQ(quarantineName(store->items()[0]), "AAAAAAAA_same.txt");
    EXPECT_EQ(quarantineName(store->items()[1]), "BBBBBBBB_same.txt");
    EXPECT_EQ(readFile(store->items()[0].quarantinePath), "one");
    EXPECT_EQ(readFile(store->items()[1].quarantinePath), "two");
}

TEST_F(QuarantineStore, RestoreNeverOverwritesAndRecreatesMissingFolders)
{
    PostCounter posts;
    const std::string dir = TestEnvironment::scratch("work");
    auto store = makeStore();
    writeFile(dir + "/deep/note.txt", "first");
    await(store->quarantine({dir + "/deep/note.txt"}, "Duplicates"));
    // The same path is quarantined twice with other contents, so both records share one original
    // path.
    writeFile(dir + "/deep/note.txt", "second");
    await(store->quarantine({dir + "/deep/note.txt"}, "Duplicates"));
    ASSERT_EQ(store->items().size(), 2u);
    // A copy of the list, since the store's items change as restores go through.
    const auto items = store->items();
    ::rmdir((dir + "/deep").c_str());

    EXPECT_TRUE(await(store->restore(items[0])));
    // The deep folder was removed while its file was away, and the restore made it again.
    EXPECT_EQ(readFile(dir + "/deep/note.txt"), "first");
    EXPECT_EQ(*store->lastResult(), QuarantineService::kRestoredPrefix + "note.txt");
    EXPECT_FALSE(store->lastResultFailed());

    // The place is taken again by the first restore, so the second fails, keeps its file and
    // record, and names why.
    EXPECT_FALSE(await(store->restore(items[1])));
    EXPECT_EQ(readFile(dir + "/deep/note.txt"), "first");
    EXPECT_EQ(readFile(items[1].quarantinePath), "second");
    EXPECT_EQ(store->items(), std::vector<QuarantineItem>{items[1]});
    EXPECT_TRUE(store->lastResult()->startsWith(QuarantineService::kRestoreFailedPrefix));
    EXPECT_TRUE(store->lastResult()->contains(QStringLiteral("already exists")));
    EXPECT_TRUE(store->lastResultFailed());

    // A record already restored has no file left: the move fails and nothing changes.
    EXPECT_FALSE(await(store->restore(items[0])));
    EXPECT_EQ(store->items().size(), 1u);
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());
    EXPECT_EQ(posts.count(), 0);
}

// The quarantined folder holds a link to a folder outside; deleting it must remove the link and
// leave the target's contents.
TEST_F(QuarantineStore, PermanentDeleteRemovesWithoutFollowingLinks)
{
    const std::string outside = TestEnvironment::scratch("outside");
    writeFile(outside + "/precious", "keep");
    const std::string dir = TestEnvironment::scratch("work");
    writeFile(dir + "/cache/entry", "e");
    ::symlink(outside.c_str(), (dir + "/cache/out").c_str());
    auto store = makeStore();
    await(store->quarantine({dir + "/cache"}, "Smart Clean"));
    const QuarantineItem item = store->items().at(0);

    PostCounter posts;
    EXPECT_TRUE(await(store->permanentlyDelete(item)));
    EXPECT_FALSE(files->exists(item.quarantinePath));
    EXPECT_EQ(readFile(outside + "/precious"), "keep");
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(*store->lastResult(), QuarantineService::kDeletedPrefix + "cache");
    EXPECT_EQ(readFile(manifest()), "[]");
    EXPECT_EQ(posts.count(), 1);

    // A second delete of the same record finds nothing, fails with its own sentence and posts
    // nothing more.
    EXPECT_FALSE(await(store->permanentlyDelete(item)));
    EXPECT_EQ(*store->lastResult(), QuarantineService::kDeleteFailedPrefix + "cache");
    EXPECT_TRUE(store->lastResultFailed());
    EXPECT_EQ(posts.count(), 1);
}

// A forged record pointing outside the store is refused by both delete and restore, and its target
// is untouched.
TEST_F(QuarantineStore, RecordsOutsideTheStoreAreNeverActedOn)
{
    const std::string outside = writeFile(TestEnvironment::scratch("o") + "/victim", "v");
    auto store = makeStore();
    QuarantineItem forged;
    forged.id = QUuid::createUuid();
    forged.quarantinePath = outside;
    forged.originalPath = TestEnvironment::scratch("o") + "/moved";
    forged.fileName = "victim";
    EXPECT_FALSE(await(store->permanentlyDelete(forged)));
    EXPECT_FALSE(await(store->restore(forged)));
    EXPECT_EQ(readFile(outside), "v");
}

// Three items of 1000, 2000 and 4000 bytes; b's stored file is removed directly so its deletion
// fails.
TEST_F(QuarantineStore, PurgeAllDeletesWhatItCanAndCountsTheRest)
{
    const std::string dir = TestEnvironment::scratch("work");
    auto store = makeStore();
    writeFile(dir + "/a", std::string(1000, 'a'));
    writeFile(dir + "/b", std::string(2000, 'b'));
    writeFile(dir + "/c", std::string(4000, 'c'));
    await(store->quarantine({dir + "/a", dir + "/b", dir + "/c"}, "Duplicates"));
    ::unlink(store->items()[1].quarantinePath.c_str());  // gone behind the store's back

    std::vector<std::optional<QuarantineService::OperationProgress>> seen;
    QObject::connect(store.get(), &QuarantineService::progressChanged, [&] { seen.push_back(store->progress()); });
    PostCounter posts;
    const auto result = await(store->purgeAll());

    EXPECT_EQ(result.purged, 2);
    // 5000 is a plus c; b's record stays because its deletion failed.
    EXPECT_EQ(result.size, 5000u);
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->items()[0].originalPath, dir + "/b");
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Purged 2 items (5 KB) · 1 failed"));
    EXPECT_TRUE(store->lastResultFailed());
    EXPECT_EQ(posts.count(), 1);
    EXPECT_FALSE(store->progress());
    EXPECT_FALSE(store->isProcessing());
    using P = QuarantineService::OperationProgress;
    // Each progress holds the label, items done, the total and bytes done: after a it is 1 and
    // 1000, after b's failure 2 and still 1000, after c 3 and 5000, then no progress once
    // finished.
    const std::vector<std::optional<P>> expected = {
        P{"Deleting", 0, 3, 0}, P{"Deleting", 1, 3, 1000}, P{"Deleting", 2, 3, 1000}, P{"Deleting", 3, 3, 5000}, std::nullopt};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());

    // An empty store reports and posts as well.
    auto empty = std::make_unique<QuarantineService>(TestEnvironment::scratch("empty-store"), files);
    waitLoaded(*empty);
    const auto none = await(empty->purgeAll());
    EXPECT_EQ(none.purged, 0);
    EXPECT_EQ(*empty->lastResult(), QStringLiteral("Purged 0 items (Zero KB)"));
    EXPECT_FALSE(empty->lastResultFailed());
    EXPECT_EQ(posts.count(), 2);
}

TEST_F(QuarantineStore, RestoreAllWalksTheSnapshotAndSumsUp)
{
    const std::string dir = TestEnvironment::scratch("work");
    auto store = makeStore();
    writeFile(dir + "/a", "aa");
    writeFile(dir + "/b", "bbb");
    writeFile(dir + "/c", "c");
    await(store->quarantine({dir + "/a", dir + "/b", dir + "/c"}, "Duplicates"));
    // b's place is taken again, so its restore must fail and leave it in the store.
    writeFile(dir + "/b", "new b");  // its place is taken again

    std::vector<std::optional<QuarantineService::OperationProgress>> seen;
    QObject::connect(store.get(), &QuarantineService::progressChanged, [&] { seen.push_back(store->progress()); });
    PostCounter posts;
    waitFor(store->restoreAll());

    EXPECT_EQ(readFile(dir + "/a"), "aa");
    EXPECT_EQ(readFile(dir + "/b"), "new b");
    EXPECT_EQ(readFile(dir + "/c"), "c");
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_EQ(store->items()[0].originalPath, dir + "/b");
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Restored 2 items · 1 failed"));
    EXPECT_TRUE(store->lastResultFailed());
    using P = QuarantineService::OperationProgress;
    // Bytes grow only on success: 2 after a, still 2 after b fails, 3 after c of one byte;
    // restores post nothing.
    const std::vector<std::optional<P>> expected = {
        P{"Restoring", 0, 3, 0}, P{"Restoring", 1, 3, 2}, P{"Restoring", 2, 3, 2}, P{"Restoring", 3, 3, 3}, std::nullopt};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(posts.count(), 0);

    // An empty store restoring all still leaves a sentence.
    QuarantineService empty(TestEnvironment::scratch("empty-store"), files);
    waitLoaded(empty);
    waitFor(empty.restoreAll());
    EXPECT_EQ(*empty.lastResult(), QStringLiteral("Restored 0 items"));
}

TEST_F(QuarantineStore, SelectionBatchesGoInTheGivenOrderPastFailures)
{
    const std::string dir = TestEnvironment::scratch("work");
    auto store = makeStore();
    for (const char* n : {"a", "b", "c"}) writeFile(dir + "/" + n, n);
    await(store->quarantine({dir + "/a", dir + "/b", dir + "/c"}, "Duplicates"));
    const auto items = store->items();
    // a's place is taken, so a's restore fails in the batch.
    writeFile(dir + "/a", "taken");

    QStringList sentences;
    // One sentence for each record of a batch, in the order given, whether it succeeded or failed.
    QObject::connect(store.get(), &QuarantineService::lastResultChanged, [&] { sentences << *store->lastResult(); });
    waitFor(store->restoreEach({items[2], items[0], items[1]}));
    ASSERT_EQ(sentences.size(), 3);
    EXPECT_EQ(sentences[0], QStringLiteral("Restored: c"));
    EXPECT_TRUE(sentences[1].startsWith(QStringLiteral("Failed to restore: ")));
    EXPECT_EQ(sentences[2], QStringLiteral("Restored: b"));

    // a is still in the store and is deleted; b was restored, has no file left and fails; the
    // store ends empty.
    waitFor(store->permanentlyDeleteEach({items[0], items[1]}));
    EXPECT_EQ(sentences.size(), 5);
    EXPECT_EQ(sentences[3], QStringLiteral("Permanently deleted: a"));
    EXPECT_EQ(sentences[4], QStringLiteral("Failed to delete: b"));
    EXPECT_TRUE(store->items().empty());
}

TEST_F(QuarantineStore, AutoPurgeAtThePeriodsEdge)
{
    const std::string dir = TestEnvironment::scratch("work");
    writeFile(dir + "/old", "o");
    writeFile(dir + "/new", "n");
    {
        auto store = makeStore();
        await(store->quarantine({dir + "/old"}, "Duplicates"));
        // new is quarantined one day after old.
        clock.advance(kDay);
        await(store->quarantine({dir + "/new"}, "Duplicates"));
    }
    // Seven days in all since old was quarantined: at exactly the period's length it is kept, and
    // nothing is posted.
    clock.advance(6 * kDay);  // "old" is exactly 7 days old: kept
    PostCounter posts;
    {
        auto store = makeStore();
        settle(*store);
        EXPECT_EQ(store->items().size(), 2u);
        EXPECT_EQ(posts.count(), 0);
    }
    // A quarter second more puts old past its period, so the next load purges it, posts once and
    // leaves no sentence.
    clock.advance(0.25);
    auto store = makeStore();
    // Read at once after load, before the purge has removed the record.
    const std::string oldPath = store->items().at(0).quarantinePath;
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store->items().size() == 1; }));
    EXPECT_EQ(store->items()[0].originalPath, dir + "/new");
    EXPECT_FALSE(files->exists(oldPath));
    EXPECT_EQ(posts.count(), 1);
    EXPECT_FALSE(store->lastResult());  // the automatic purge leaves no sentence
    settle(*store);  // its save, on the worker
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());
}

TEST_F(QuarantineStore, PurgePeriodIsClampedWhereUsed)
{
    struct Case {
        int64_t setting;
        double age;
        bool purged;
        int64_t shown;
    };
    // Each case gives the setting, the item's age, whether it is purged and the period shown: 0
    // and -30 become 1 day, 1000 becomes 365 and 30 stays 30; for example 0 keeps an item of 0.9
    // days and purges one of 1.1.
    const Case cases[] = {
        {0, 0.9 * kDay, false, 1}, {0, 1.1 * kDay, true, 1}, {-30, 0.5 * kDay, false, 1},
        {1000, 364 * kDay, false, 365}, {1000, 366 * kDay, true, 365}, {30, 29 * kDay, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        AppSettings::shared().setQuarantinePurgeDays(c.setting);
        const std::string dir = TestEnvironment::scratch("c");
        writeFile(dir + "/f", "f");
        const Date start = clock.now();
        {
            auto store = makeStore();
            await(store->quarantine({dir + "/f"}, "Duplicates"));
            EXPECT_EQ(store->items().at(0).purgeDays, c.shown);
            EXPECT_EQ(QuarantineService::purgePeriodDays(), c.shown);
        }
        clock.setNow(start.addingSeconds(c.age));
        auto store = makeStore();
        settle(*store);
        EXPECT_EQ(store->items().empty(), c.purged);
        // Empties the store and resets the clock, so the next case starts with no records at the
        // same time.
        waitFor(store->purgeAll());
        clock.setNow(start);
    }
    EXPECT_EQ(AppSettings::shared().quarantinePurgeDays(), 30);  // stored as given
}

TEST_F(QuarantineStore, ManifestReadsBackWithTheCurrentPeriodAndOnlyTrustedRecords)
{
    const std::string dir = TestEnvironment::scratch("work");
    writeFile(dir + "/keep", "k");
    writeFile(dir + "/gone", "g");
    std::vector<QuarantineItem> written;
    {
        auto store = makeStore();
        await(store->quarantine({dir + "/keep", dir + "/gone"}, "Uninstaller: Notes"));
        written = store->items();
    }
    ::unlink(written[1].quarantinePath.c_str());
    // Records pointing outside the folder, even through "..", are dropped.
    std::vector<QuarantineItem> onDisk = written;
    // Three forged records: one to a file outside, one escaping through "..", and one pointing at
    // the manifest itself; each is dropped and logged.
    for (const std::string& path : {writeFile(dir + "/outside", "o"), storeDir() + "/../.bashrc", storeDir() + "/.manifest.json"}) {
        QuarantineItem bad = written[0];
        bad.id = QUuid::createUuid();
        bad.quarantinePath = path;
        onDisk.push_back(bad);
    }
    writeFile(manifest(), QuarantineManifest::encode(onDisk).toStdString());
    AppSettings::shared().setQuarantinePurgeDays(30);

    LogCapture log;
    auto store = makeStore();
    ASSERT_EQ(store->items().size(), 1u);
    QuarantineItem expected = written[0];
    // purgeDays is read back from the current setting of 30, not from the record as saved.
    expected.purgeDays = 30;
    EXPECT_EQ(store->items()[0], expected);
    EXPECT_EQ(store->totalSize(), 1u);
    EXPECT_EQ(log.messages("com.tarnby.app.delete").filter("untrusted quarantine record").size(), 3);
    EXPECT_EQ(readFile(dir + "/outside"), "o");
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(onDisk).toStdString());  // not written at load
}

TEST_F(QuarantineStore, UnreadableManifestIsSetAsideNotOverwritten)
{
    // A record with only an id, so the manifest cannot be read as records.
    const std::string broken = "[{\"id\":\"1B4E28BA-2FA1-11D2-883F-0016D3CCA427\"}]";
    writeFile(manifest(), broken);
    ::chmod(storeDir().c_str(), 0755);
    LogCapture log;
    auto store = makeStore();
    EXPECT_EQ(modeOf(storeDir()), 0700u);  // tightened at start
    EXPECT_TRUE(store->items().empty());

    const auto entries = entriesOf(storeDir());
    ASSERT_EQ(entries.size(), 1u);
    // Set aside under .manifest.json.unreadable- followed by eight and six digits; the store
    // starts empty and writes no new manifest over it.
    EXPECT_TRUE(QRegularExpression("^\\.manifest\\.json\\.unreadable-\\d{8}-\\d{6}$")
                    .match(QString::fromStdString(entries[0])).hasMatch()) << entries[0];
    EXPECT_EQ(readFile(storeDir() + "/" + entries[0]), broken);
    EXPECT_FALSE(log.messages("com.tarnby.app.delete").filter("unreadable").isEmpty());

    writeFile(TestEnvironment::scratch("w") + "/f", "f");
    // A later save writes a fresh manifest and leaves the set-aside copy as it was.
    await(store->quarantine({TestEnvironment::scratch("w") + "/f"}, "Duplicates"));
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());
    EXPECT_EQ(readFile(storeDir() + "/" + entries[0]), broken);
}

TEST_F(QuarantineStore, ARefusedOrMissingManifestGivesWayToThePreviousOne)
{
    // Each save keeps the manifest it replaces. When the manifest is refused (and set aside) or
    // missing, the records of the one before come back, and the journal merges over them.
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "missing" : "refused");
        const std::string work = TestEnvironment::scratch(missing ? "missing" : "refused");
        std::vector<QuarantineItem> saved;
        {
            auto store = makeStore();
            writeFile(work + "/a", "a");
            writeFile(work + "/b", "b");
            await(store->quarantine({work + "/a"}, "Duplicates"));
            saved = store->items();
            await(store->quarantine({work + "/b"}, "Duplicates"));  // the first save is now the previous one
        }
        EXPECT_EQ(readFile(storeDir() + "/" + QuarantineManifest::kPreviousFileName), QuarantineManifest::encode(saved).toStdString());
        // Either removes the manifest or cuts it off mid-record, so the store must fall back to
        // the previous one.
        if (missing) ::unlink(manifest().c_str());
        else writeFile(manifest(), "[{\"id\":");

        auto store = makeStore();
        EXPECT_EQ(store->items(), saved);
        if (!missing) {
            const auto aside = entriesOf(storeDir());
            EXPECT_EQ(std::count_if(aside.begin(), aside.end(), [](const std::string& e) { return e.starts_with(".manifest.json.unreadable-"); }), 1);
        }
        // The item the last save alone held is kept, and said to have no record.
        EXPECT_EQ(store->unrecordedItemCount(), 1);
        // Clears the store so the next loop pass starts without a manifest or a previous one.
        FileOperations::shared().removeTree(storeDir());
    }
}

TEST_F(QuarantineStore, ManifestThatCannotBeSavedIsReportedAsAFailure)
{
    auto store = makeStore();
    ::mkdir(manifest().c_str(), 0700);  // a folder in the way: the rename into place fails
    writeFile(TestEnvironment::scratch("w") + "/f", "f");
    LogCapture log;
    const auto result = await(store->quarantine({TestEnvironment::scratch("w") + "/f"}, "Duplicates"));
    EXPECT_EQ(result.moved, 1);
    EXPECT_EQ(store->items().size(), 1u);
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 1 items (1 byte)") + QuarantineService::kNotSavedSuffix);
    EXPECT_TRUE(store->lastResultFailed());
    EXPECT_FALSE(log.messages("com.tarnby.app.delete").filter("not saved").isEmpty());
}

TEST_F(QuarantineStore, RefusesItsOwnFolderItsContentsAndWhatHoldsIt)
{
    auto store = makeStore();
    const std::string dir = TestEnvironment::scratch("work");
    writeFile(dir + "/f", "f");
    await(store->quarantine({dir + "/f"}, "Duplicates"));
    const QuarantineItem item = store->items().at(0);
    const std::string viaLink = TestEnvironment::home() + "/shortcut";
    ::symlink(storeDir().c_str(), viaLink.c_str());

    // Ten paths: the store, its manifest, a stored item, the home, the home's parent, a stored
    // item through a link to the store, a path through "..", a relative path, the root, and a name
    // that is not valid text.
    const std::vector<std::string> refused = {
        storeDir(), manifest(), item.quarantinePath, TestEnvironment::home(), Paths::parentPath(TestEnvironment::home()),
        viaLink + "/" + quarantineName(item), storeDir() + "/../.Tarnby_Quarantine", "relative/path", "/", dir + "/bad\xff",
    };
    std::ofstream(dir + "/bad\xff") << "x";  // bytes as they are, not through a text
    const auto result = await(store->quarantine(refused, "Duplicates"));
    EXPECT_EQ(result.moved, 0);
    EXPECT_EQ(store->items(), std::vector<QuarantineItem>{item});
    // Each refused path counts as a failure, so the sentence counts ten and the stored item and
    // manifest stay as they were.
    EXPECT_EQ(*store->lastResult(), QStringLiteral("Quarantined 0 items (Zero KB) · %1 failed").arg(refused.size()));
    EXPECT_EQ(readFile(item.quarantinePath), "f");
    EXPECT_EQ(readFile(dir + "/bad\xff"), "x");
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());

    // The link itself is not the store: it can go.
    EXPECT_EQ(await(store->quarantine({viaLink}, "Duplicates")).moved, 1);
    EXPECT_TRUE(Paths::isDirectory(storeDir()));
}

TEST_F(QuarantineStore, SharedStoreLivesInTheHomeAndAcceptsCallsFromOtherThreads)
{
    QuarantineService& store = QuarantineService::shared();
    EXPECT_EQ(store.quarantineDir(), storeDir());
    EXPECT_EQ(store.manifestPath(), manifest());
    const std::string path = writeFile(TestEnvironment::scratch("w") + "/f", "f");
    QFuture<QuarantineService::QuarantineResult> future;
    // The call is made on another thread and its future is awaited on this one.
    std::thread caller([&] { future = store.quarantine({path}, "Duplicates"); });
    caller.join();
    EXPECT_EQ(await(future).moved, 1);
    EXPECT_EQ(store.items().size(), 1u);
}

TEST_F(QuarantineStore, BatchesWriteTheManifestOnceASecondAndAtTheEnd)
{
    const std::string dir = TestEnvironment::scratch("work");
    auto store = makeStore();
    for (const char* n : {"a", "b", "c", "d"}) writeFile(dir + "/" + n, n);
    await(store->quarantine({dir + "/a", dir + "/b", dir + "/c", dir + "/d"}, "Duplicates"));
    const auto items = store->items();
    auto storedCount = [&] {
        std::ifstream in(manifest());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return QuarantineManifest::decode(QByteArray::fromStdString(text))->size();
    };

    std::vector<size_t> seen;
    QObject::connect(store.get(), &QuarantineService::lastResultChanged, [&] {
        seen.push_back(storedCount());
        // After the second record's sentence the clock moves past a second, so the third record's
        // write is due.
        if (seen.size() == 2) clock.advance(1.5);  // the next record's write is due
    });
    waitFor(store->restoreEach({items[0], items[1], items[2], items[3]}));
    // Records 1 and 2 leave the manifest as it was; record 3 comes after a second and writes.
    EXPECT_EQ(seen, (std::vector<size_t>{4, 4, 1, 1}));
    EXPECT_EQ(storedCount(), 0u);  // the end of the batch writes the rest
    EXPECT_TRUE(store->items().empty());

    // A single restore still writes at once.
    writeFile(dir + "/e", "e");
    // Writing a fresh manifest after a lone restore shows a single restore is not held back like a
    // batch.
    await(store->quarantine({dir + "/e"}, "Duplicates"));
    waitFor(store->restore(store->items()[0]));
    EXPECT_EQ(storedCount(), 0u);
}

TEST(QuarantineStoredName, LongNamesAreCutToFitWithTheirExtension)
{
    // Eight characters plus the underscore take 9 bytes, leaving 246 of the 255 for the name.
    const std::string prefix = "0123ABCD";
    const std::string e = "\xC3\xA9";  // two bytes
    struct Case {
        std::string name;
        std::string expected;
    };
    // For example 250 b and ".dmg" make 254 bytes; keeping ".dmg" leaves 242 for the rest. With
    // three two-byte characters the 242nd byte splits one, so all three go and 241 d remain. An
    // extension of 21 bytes is not kept apart, so the whole name is cut to 246.
    const Case cases[] = {
        {"short.txt", prefix + "_short.txt"},
        {std::string(246, 'a'), prefix + "_" + std::string(246, 'a')},  // exactly fits
        {std::string(250, 'b') + ".dmg", prefix + "_" + std::string(242, 'b') + ".dmg"},
        {std::string(255, 'c'), prefix + "_" + std::string(246, 'c')},
        // The cut falls inside "é": the whole character goes.
        {std::string(241, 'd') + e + e + e + ".zip", prefix + "_" + std::string(241, 'd') + ".zip"},
        // An extension longer than 16 bytes is not kept apart.
        {std::string(240, 'f') + "." + std::string(20, 'x'), prefix + "_" + std::string(240, 'f') + "." + std::string(5, 'x')},
    };
    for (const Case& c : cases) {
        const std::string stored = QuarantineService::storedName(prefix, c.name);
        EXPECT_EQ(stored, c.expected) << c.name.size();
        EXPECT_LE(stored.size(), 255u);
    }
}

TEST_F(QuarantineStore, ItemOfTheLongestNameIsQuarantinedAndRestored)
{
    const std::string dir = TestEnvironment::scratch("downloads");
    // 254 bytes, the longest name once the extension is counted; the stored name is cut but keeps
    // ".dmg", and the restore gives the full name back.
    const std::string name = std::string(250, 'n') + ".dmg";
    writeFile(dir + "/" + name, "disk image");
    auto store = makeStore();
    const auto result = await(store->quarantine({dir + "/" + name}, "Unused Disk Images"));
    ASSERT_EQ(result.moved, 1);
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_TRUE(store->items()[0].quarantinePath.ends_with(".dmg"));
    EXPECT_TRUE(await(store->restore(store->items()[0])));
    EXPECT_EQ(readFile(dir + "/" + name), "disk image");
}

TEST_F(QuarantineStore, WalkedItemThatChangedStaysAndIsNamed)
{
    const std::string root = TestEnvironment::scratch("pictures");
    writeFile(root + "/a/same.jpg", "jpeg");
    writeFile(root + "/b/edited.jpg", "jpeg");
    std::vector<WalkedItem> items;
    for (const char* p : {"/a/same.jpg", "/b/edited.jpg"}) {
        std::optional<WalkedItem> item = WalkedItem::ofPath(root + p);
        ASSERT_TRUE(item);
        items.push_back(*item);
    }
    // edited.jpg changes after it was walked, so it stays in place, is listed as changed and marks
    // the result failed.
    writeFile(root + "/b/edited.jpg", "jpeg, edited");
    auto store = makeStore();
    const auto result = await(store->quarantineWalked(items, "Similar Photos"));
    EXPECT_EQ(result.movedPaths, std::set<std::string>{root + "/a/same.jpg"});
    EXPECT_EQ(result.changedPaths, std::set<std::string>{root + "/b/edited.jpg"});
    EXPECT_EQ(readFile(root + "/b/edited.jpg"), "jpeg, edited");
    ASSERT_EQ(store->items().size(), 1u);
    EXPECT_TRUE(store->lastResultFailed());
}

TEST_F(QuarantineStore, AnItemDeeperThanAPathCanNameStaysOnItsVolumeAndComesBack)
{
    // 25 folders of 200 bytes: the path is far beyond PATH_MAX, the file on the store's volume.
    const std::string root = TestEnvironment::scratch("deep");
    const std::string name(200, 'd');
    auto openDeep = [&](int levels) { return FileTest::openDeep(root, name, levels); };
    // Twenty-five levels of 200-byte names put the file's path far past PATH_MAX; the folders are
    // reached through descriptors with openDeep.
    constexpr int kLevels = 25;
    int bottom = openDeep(kLevels);
    ASSERT_GE(bottom, 0);
    writeAt(bottom, "copy.bin", "duplicate");
    ::close(bottom);
    const std::vector<WalkedItem> found = walkedFiles(root);
    ASSERT_EQ(found.size(), 1u);
    ASSERT_GT(found[0].path.size(), size_t(PATH_MAX));

    auto store = makeStore();
    const auto result = await(store->quarantineWalked(found, "Duplicates"));
    EXPECT_EQ(result.moved, 1);
    EXPECT_EQ(result.size, 9u);
    ASSERT_EQ(store->items().size(), 1u);  // into the store, not the Trash
    EXPECT_EQ(store->items()[0].originalPath, found[0].path);
    EXPECT_EQ(store->items()[0].size, 9u);
    // The item stays on the store's volume, so it is recorded in the store and nothing goes to the
    // Trash.
    EXPECT_TRUE(entriesOf(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files").empty());

    // Restored into its folder, which is made again when it has gone meanwhile.
    const int parent = openDeep(kLevels - 1);
    ASSERT_EQ(::unlinkat(parent, name.c_str(), AT_REMOVEDIR), 0);
    ::close(parent);
    EXPECT_TRUE(await(store->restore(store->items()[0])));
    EXPECT_TRUE(store->items().empty());
    bottom = openDeep(kLevels);
    // Zeroed and larger than the nine bytes read, so the text ends with a zero for the string
    // compare.
    char back[16] = {};
    const int restored = ::openat(bottom, "copy.bin", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(restored, 0);
    EXPECT_EQ(::read(restored, back, sizeof back), 9);
    EXPECT_STREQ(back, "duplicate");
    ::close(restored);
    ::close(bottom);
}

TEST_F(QuarantineStore, ASourceOnAReadOnlyMountStaysWholeAndLeavesNoCopy)
{
    const std::string source = TestEnvironment::scratch("downloads-source");
    const std::string downloads = TestEnvironment::scratch("downloads");
    writeFile(source + "/old.zip", "zip bytes");
    writeFile(source + "/setup.iso", "iso bytes");
    // Runs with its own mounts: the source is bound over downloads and then made read-only; when
    // either mount fails the lambda returns false.
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        if (::mount(source.c_str(), downloads.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, downloads.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return false;
        const std::optional<WalkedItem> walked = WalkedItem::ofPath(downloads + "/setup.iso");
        EXPECT_TRUE(walked);
        auto store = makeStore();
        // Across the mount the item is copied, then cannot be renamed away: the copy goes.
        const auto byPath = await(store->quarantine({downloads + "/old.zip"}, "Old Downloads"));
        const auto byWalk = await(store->quarantineWalked({*walked}, "Duplicates"));
        EXPECT_EQ(byPath.moved + byWalk.moved, 0);
        EXPECT_TRUE(store->items().empty());
        EXPECT_TRUE(store->lastResultFailed());
        EXPECT_TRUE(storeItems(storeDir()).empty());
        EXPECT_EQ(readFile(downloads + "/old.zip"), "zip bytes");
        EXPECT_EQ(readFile(downloads + "/setup.iso"), "iso bytes");
        return !::testing::Test::HasFailure();
    });
    // Mounting refused in this environment skips the test rather than failing it.
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST_F(QuarantineStore, ABatchThatWouldTakeTheListPastWhatItsReaderTakesIsRefusedUpFront)
{
    constexpr size_t kLimit = 4000;
    QuarantineManifest::setFileSizeLimitForTests(kLimit);
    // Resets the limit when the test ends, whichever way it ends.
    struct Restore {
        ~Restore() { QuarantineManifest::setFileSizeLimitForTests(0); }
    } restore;
    const std::string dir = TestEnvironment::scratch("work");
    std::vector<std::string> first, second;
    for (int i = 0; i < 4; ++i) first.push_back(writeFile(dir + "/first-" + std::to_string(i), "f"));
    for (int i = 0; i < 12; ++i) second.push_back(writeFile(dir + "/second-" + std::to_string(i), "s"));
    auto store = makeStore();
    // Four records fit in 4000 bytes; twelve more would not, so that batch is refused before any
    // file moves.
    ASSERT_EQ(await(store->quarantine(first, "Duplicates")).moved, 4);

    LogCapture log;
    const auto refused = await(store->quarantine(second, "Duplicates"));
    EXPECT_EQ(refused.moved, 0);
    EXPECT_TRUE(refused.movedPaths.empty());
    const QString sentence = QuarantineService::kListFullFormat.arg(bytesText(kLimit));
    EXPECT_EQ(store->lastResult(), sentence);
    EXPECT_TRUE(store->lastResultFailed());
    EXPECT_TRUE(log.contains("com.tarnby.app.delete", sentence));
    for (const std::string& path : second) EXPECT_EQ(readFile(path), "s") << path;
    EXPECT_EQ(store->items().size(), 4u);
    // A refused batch writes no journal.
    EXPECT_FALSE(files->exists(storeDir() + "/" + QuarantineManifest::kJournalFileName));

    // What was written reads back, and the journal's writer keeps to the same limit.
    EXPECT_LE(readFile(manifest()).size(), kLimit);
    QuarantineService again(storeDir());
    waitLoaded(again);
    EXPECT_EQ(again.items().size(), 4u);
    QuarantineJournal journal(heldFolder(TestEnvironment::scratch("journal")));
    // Twenty records would take the journal past the limit: append returns the EFBIG text and
    // leaves the journal file empty.
    EXPECT_EQ(journal.append(std::vector<QuarantineItem>(20, store->items()[0])), FileOperations::errnoText(EFBIG));
    EXPECT_EQ(readFile(TestEnvironment::scratch("journal") + "/" + QuarantineManifest::kJournalFileName), "");
}

TEST_F(QuarantineStore, SavesRunOffTheMainThreadInTheOrderOfTheChanges)
{
    // Each save writes the list as it was when asked, on the store's worker, after what was asked
    // before: a slow first save never lands over a later one.
    const std::string work = TestEnvironment::scratch("work");
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) paths.push_back(writeFile(work + "/f" + std::to_string(i), "f"));
    auto store = makeStore();
    await(store->quarantine(paths, "Duplicates"));
    std::atomic<int> saves{0};
    AtomicFile::setStepHookForTests([&](AtomicFile::Step step, const std::string&) {
        // Only the first save is slowed, so a later save would land first if saves were not kept
        // in order.
        if (step == AtomicFile::Step::written && saves++ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    const QuarantineItemList items = store->items();
    const auto restored = store->restore(items[0]);
    const auto deleted = store->permanentlyDelete(items[1]);
    const auto restoredToo = store->restore(items[2]);
    EXPECT_TRUE(await(restored) && await(deleted) && await(restoredToo));
    AtomicFile::setStepHookForTests({});
    // Three changes each asked for a save; the manifest must end as the last one wrote it, with
    // one record left.
    EXPECT_GE(saves.load(), 3);
    EXPECT_EQ(readFile(manifest()), QuarantineManifest::encode(store->items()).toStdString());
    EXPECT_EQ(store->items().size(), 1u);
}

TEST_F(QuarantineStore, ASaveUnderWayFinishesBeforeTheProcessEnds)
{
    const std::string work = TestEnvironment::scratch("work");
    if (TestEnvironment::childRole() == "quits") {
        QuarantineService& store = QuarantineService::shared();
        waitLoaded(store);
        // The save is slowed, so the exit below comes while it is still under way.
        AtomicFile::setStepHookForTests([](AtomicFile::Step step, const std::string&) {
            if (step == AtomicFile::Step::written) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
        store.quarantine({work + "/f"}, "Duplicates");
        TestEnvironment::waitUntil([&] { return store.items().size() == 1; });  // its save is asked for, not yet done
        // std::exit rather than _exit, so the process ends through its normal exit path with the
        // save pending.
        std::exit(0);
    }
    writeFile(work + "/f", "f");
    const pid_t child = TestEnvironment::spawnChild("quits");
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The child's save finished: the manifest holds its one record and no journal is left behind.
    const auto saved = QuarantineManifest::decode(readFile(manifest()));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), 1u);
    EXPECT_FALSE(Paths::exists(storeDir() + "/" + QuarantineManifest::kJournalFileName));
}
