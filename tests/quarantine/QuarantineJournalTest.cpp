// The quarantine's write-ahead journal: whatever stops a batch (a crash, a full disk), every file is
// afterwards at its original path or in the store with a record, and nothing unrecorded is removed.
// A restore or delete batch killed midway brings nothing it moved out or removed back into the list.
#include "QuarantineTestSupport.h"

#include "foundation/AppSettings.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "quarantine/QuarantineJournal.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/Gate.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

namespace {
const std::string kJournal = QuarantineManifest::kJournalFileName;

std::vector<std::string> fileNames(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(folder + "/f" + std::to_string(i));
    return paths;
}

std::vector<std::string> makeFiles(const std::string& folder, int count)
{
    std::vector<std::string> paths = fileNames(folder, count);
    for (int i = 0; i < count; ++i) writeFile(paths[i], "file " + std::to_string(i));
    return paths;
}

// Every file is either at its original path, with no record, or in the store under exactly one
// record; the store holds nothing else but the manifest (and the temporary of a save cut short).
// Returns the number of records.
size_t expectEveryFileAccountedFor(const QuarantineService& store, const std::vector<std::string>& paths)
{
    std::map<std::string, std::vector<const QuarantineItem*>> records;
    std::vector<std::string> storedNames;
    for (const QuarantineItem& item : store.items()) {
        records[item.originalPath].push_back(&item);
        storedNames.push_back(Paths::lastComponent(item.quarantinePath));
    }
    std::vector<std::string> lost;  // files neither in place nor recorded once with their bytes
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string content = "file " + std::to_string(i);
        const auto& found = records[paths[i]];
        const bool inPlace = Paths::exists(paths[i]) && found.empty() && readFile(paths[i]) == content;
        const bool stored = !Paths::exists(paths[i]) && found.size() == 1 && readFile(found[0]->quarantinePath) == content;
        if (!inPlace && !stored) lost.push_back(paths[i]);
    }
    EXPECT_EQ(lost.size(), 0u) << "for example " << lost.front();
    std::vector<std::string> entries = entriesOf(store.quarantineDir());
    std::erase_if(entries, [](const std::string& e) { return e.starts_with(QuarantineManifest::kFileName); });
    std::sort(storedNames.begin(), storedNames.end());
    EXPECT_EQ(entries, storedNames);
    EXPECT_EQ(readFile(store.manifestPath()), QuarantineManifest::encode(store.items()).toStdString());
    return store.items().size();
}

// After a batch of restores or deletions cut short: every file is back at its original path (or,
// deleting, gone) with no record, or still in the store under exactly one record; the store holds
// nothing that no record names. Returns the number of records.
size_t expectNothingRemovedComesBack(const QuarantineService& store, const std::vector<std::string>& paths, bool deleting)
{
    std::map<std::string, std::vector<const QuarantineItem*>> records;
    std::vector<std::string> storedNames;
    for (const QuarantineItem& item : store.items()) {
        records[item.originalPath].push_back(&item);
        storedNames.push_back(Paths::lastComponent(item.quarantinePath));
    }
    std::vector<std::string> wrong;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string content = "file " + std::to_string(i);
        const auto& found = records[paths[i]];
        const bool out = found.empty() && (deleting ? !Paths::exists(paths[i]) : readFile(paths[i]) == content);
        const bool stored = !Paths::exists(paths[i]) && found.size() == 1 && readFile(found[0]->quarantinePath) == content;
        if (!out && !stored) wrong.push_back(paths[i]);
    }
    EXPECT_EQ(wrong.size(), 0u) << "for example " << wrong.front();
    std::vector<std::string> entries = entriesOf(store.quarantineDir());
    std::erase_if(entries, [](const std::string& e) { return e.starts_with(QuarantineManifest::kFileName); });
    std::sort(storedNames.begin(), storedNames.end());
    EXPECT_EQ(entries, storedNames);
    return store.items().size();
}

// After `after` successful moves into the store, `then` runs on the worker.
void onMove(SeamFileSystem& files, int after, std::function<void()> then)
{
    auto count = std::make_shared<std::atomic<int>>(0);
    files.rename = [&files, after, then, count](const std::string& from, const std::string& to) {
        const int err = files.FileOperations::renameNoReplace(from, to);
        if (err == 0 && ++*count == after) then();
        return err;
    };
}

QuarantineItem entry(const std::string& store, const std::string& storedName, const std::string& original)
{
    QuarantineItem item;
    item.id = QUuid::createUuid();
    item.originalPath = original;
    item.quarantinePath = Paths::join(store, storedName);
    item.size = 4;
    item.quarantineDate = Date::fromSecondsSinceReferenceDate(800000000.5);
    item.categoryName = QStringLiteral("Duplicates");
    item.fileName = Paths::display(Paths::lastComponent(original));
    return item;
}
// A child's batch ends in its own kill; on a loaded machine (CI runs the areas side by side) it may
// take longer than the usual wait, and giving up early would make it exit instead.
template <class T>
void waitInChild(const QFuture<T>& future)
{
    TestEnvironment::waitUntil([future] { return future.isFinished(); });
}
}  // namespace

TEST(QuarantineJournal, AKillAnywhereInABatchLosesNoFile)
{
    constexpr int kFiles = 2000;
    struct Point {
        const char* name;
        int moves;  // killed from inside right after this many moves; 0: from outside, once half is in the store
    };
    const Point points[] = {
        {"after the first move", 1}, {"after a whole chunk", 256}, {"in the middle", 1000}, {"after the last move", kFiles},
        {"from outside", 0},
    };
    auto dirOf = [](const Point& point) { return TestEnvironment::scratch(std::string("home ") + point.name) + "/.Tarnby_Quarantine"; };
    auto filesOf = [](const Point& point) { return TestEnvironment::scratch(std::string("files ") + point.name); };
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        const Point& point = points[std::stoi(role)];
        auto files = std::make_shared<SeamFileSystem>();
        if (point.moves > 0) onMove(*files, point.moves, [] { ::raise(SIGKILL); });
        QuarantineService store(dirOf(point), files);
        waitLoaded(store);
        waitInChild(store.quarantine(fileNames(filesOf(point), kFiles), QStringLiteral("Duplicates")));
        ::_exit(point.moves > 0 ? 3 : 0);
    }
    for (size_t p = 0; p < std::size(points); ++p) {
        const Point& point = points[p];
        SCOPED_TRACE(point.name);
        const std::string dir = dirOf(point);
        const auto paths = makeFiles(filesOf(point), kFiles);

        const pid_t child = TestEnvironment::spawnChild(std::to_string(p));
        if (point.moves == 0) {
            TestEnvironment::waitUntil([&] { return entriesOf(dir).size() >= kFiles / 2; });
            ::kill(child, SIGKILL);  // a child that finished first is not hurt
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (point.moves > 0) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }

        QuarantineService store(dir);
        waitLoaded(store);
        const size_t recorded = expectEveryFileAccountedFor(store, paths);
        if (point.moves > 0) {
            EXPECT_EQ(recorded, static_cast<size_t>(point.moves));
        }
    }
}

TEST(QuarantineJournal, AKillInARestoreOrDeleteBatchBringsNothingBack)
{
    constexpr int kFiles = 1500;
    enum class Batch { restoreAll, restoreEach, deleteEach, purgeAll };
    struct Point {
        const char* name;
        Batch batch;
        int moves;  // killed from inside right after this many moves out of the store; 0: from outside, once half is out
    };
    const Point points[] = {
        {"restore all, after the first move", Batch::restoreAll, 1},
        {"restore all, in the middle", Batch::restoreAll, 700},
        {"restore all, after the last move", Batch::restoreAll, kFiles},
        {"restore all, from outside", Batch::restoreAll, 0},
        {"restore a selection, in the middle", Batch::restoreEach, 700},
        {"delete a selection, from outside", Batch::deleteEach, 0},
        {"purge all, from outside", Batch::purgeAll, 0},
    };
    auto dirOf = [](const Point& point) { return TestEnvironment::scratch(std::string("home ") + point.name) + "/.Tarnby_Quarantine"; };
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        const Point& point = points[std::stoi(role)];
        auto files = std::make_shared<SeamFileSystem>();
        QuarantineService store(dirOf(point), files);
        waitLoaded(store);
        if (point.moves > 0) {
            auto count = std::make_shared<std::atomic<int>>(0);
            files->rename = [&files = *files, storeDir = store.quarantineDir(), count,
                             after = point.moves](const std::string& from, const std::string& to) {
                const int err = files.FileOperations::renameNoReplace(from, to);
                if (err == 0 && Paths::parentPath(from) == storeDir && ++*count == after) ::raise(SIGKILL);
                return err;
            };
        }
        switch (point.batch) {
        case Batch::restoreAll: waitInChild(store.restoreAll()); break;
        case Batch::restoreEach: waitInChild(store.restoreEach(store.items())); break;
        case Batch::deleteEach: waitInChild(store.permanentlyDeleteEach(store.items())); break;
        case Batch::purgeAll: waitInChild(store.purgeAll()); break;
        }
        ::_exit(point.moves > 0 ? 3 : 0);
    }
    for (size_t p = 0; p < std::size(points); ++p) {
        const Point& point = points[p];
        SCOPED_TRACE(point.name);
        const std::string dir = dirOf(point);
        const auto paths = makeFiles(TestEnvironment::scratch(std::string("files ") + point.name), kFiles);
        {
            QuarantineService store(dir);
            waitLoaded(store);
            await(store.quarantine(paths, QStringLiteral("Duplicates")));
            ASSERT_EQ(store.items().size(), size_t(kFiles));
        }

        const pid_t child = TestEnvironment::spawnChild(std::to_string(p));
        if (point.moves == 0) {
            TestEnvironment::waitUntil([&] { return entriesOf(dir).size() <= kFiles / 2; });
            ::kill(child, SIGKILL);  // a child that finished first is not hurt
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (point.moves > 0) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        }

        QuarantineService store(dir);
        waitLoaded(store);
        const bool deleting = point.batch == Batch::deleteEach || point.batch == Batch::purgeAll;
        const size_t recorded = expectNothingRemovedComesBack(store, paths, deleting);
        if (point.moves > 0) {
            EXPECT_EQ(recorded, size_t(kFiles - point.moves));
        }
    }
}

TEST(QuarantineJournal, AFullDiskMovesWhatRoomAllowsOrKeepsTheJournalAndLosesNoFile)
{
    constexpr int kFiles = 300;
    const QString full = QuarantineService::kListNotSavedFormat.arg(QStringLiteral("No space left on device"));
    struct Case {
        const char* name;
        int fillAfterMoves;  // -1: full before the batch starts
        size_t fewest;       // moved at least (the first chunk was journalled before the disk filled)
        size_t most;
    };
    const Case cases[] = {
        {"at the first journal write", -1, 0, 0},
        {"at a later journal write", 1, 256, kFiles - 1},
        {"at the manifest write", kFiles, kFiles, kFiles},
    };
    const std::string disk = TestEnvironment::scratch("small-disk");
    const int status = TestEnvironment::runWithPrivateMounts([&] {
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m") != 0) return false;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string dir = disk + "/" + c.name + "/.Tarnby_Quarantine";
            const std::string filler = disk + "/filler";
            const auto paths = makeFiles(disk + "/" + c.name + " files", kFiles);
            size_t moved = 0;
            {
                auto files = std::make_shared<SeamFileSystem>();
                if (c.fillAfterMoves > 0) onMove(*files, c.fillAfterMoves, [&] { fillDisk(filler); });
                QuarantineService store(dir, files);
                waitLoaded(store);
                if (c.fillAfterMoves < 0) fillDisk(filler);
                const auto result = await(store.quarantine(paths, QStringLiteral("Duplicates")));
                moved = static_cast<size_t>(result.moved);
                EXPECT_GE(moved, c.fewest);
                EXPECT_LE(moved, c.most);
                EXPECT_EQ(store.items().size(), moved);
                // What moved is reported as moved, with the rest as failed; only a batch that moved
                // nothing reads as a failure of all.
                int64_t bytes = 0;
                for (const QuarantineItem& item : store.items()) bytes += static_cast<int64_t>(item.size);
                QString sentence = full;
                if (moved > 0) sentence = QuarantineService::kQuarantinedFormat.arg(moved).arg(FileStyleByteFormatter::format(bytes));
                if (moved > 0 && moved < kFiles) sentence += QuarantineService::kFailedSuffixFormat.arg(kFiles - moved);
                if (moved > 0) sentence += QuarantineService::kNotSavedSuffix;
                EXPECT_EQ(store.lastResult().value_or(QString()), sentence);
                EXPECT_TRUE(store.lastResultFailed());
            }
            if (moved > 0) {
                // A restart on the full disk lists every moved item; its save fails, so both files stay.
                EXPECT_TRUE(Paths::exists(dir + "/" + kJournal));
                const std::string journal = readFile(dir + "/" + kJournal);
                QuarantineService store(dir);
                waitLoaded(store);
                EXPECT_EQ(store.items().size(), moved);
                EXPECT_EQ(readFile(dir + "/" + kJournal), journal);
            }
            ::unlink(filler.c_str());
            QuarantineService store(dir);
            waitLoaded(store);
            EXPECT_EQ(expectEveryFileAccountedFor(store, paths), moved);
        }
        return !::testing::Test::HasFailure();
    });
    if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
    EXPECT_EQ(status, 0);
}

TEST(QuarantineJournal, ASaveAskedForWhileABatchIsMovingKeepsTheJournal)
{
    // Saves run on the store's worker in the order asked, each of the list as it was when asked:
    // the first batch's save, asked for while the second batch is journalled but not yet in the
    // list, must leave the journal. A third batch, held at its move, keeps any later save waiting
    // while the journal is looked at.
    const std::string dir = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    const auto paths = makeFiles(TestEnvironment::scratch("src"), 4);
    auto files = std::make_shared<SeamFileSystem>();
    Gate reachedSecond, goOn, reachedThird, goOnThird;
    files->rename = [&](const std::string& from, const std::string& to) {
        if (from == paths[2]) {
            reachedSecond.open();
            goOn.pass();
        }
        if (from == paths[3]) {
            reachedThird.open();
            goOnThird.pass();
        }
        return files->FileOperations::renameNoReplace(from, to);
    };
    QuarantineService store(dir, files);
    waitLoaded(store);
    const auto first = store.quarantine({paths[0]}, QStringLiteral("Duplicates"));
    const auto second = store.quarantine({paths[1], paths[2]}, QStringLiteral("Duplicates"));
    reachedSecond.pass();  // the second batch has journalled both and moved one
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return store.items().size() == 1u; }));  // the first's save is asked for
    const auto third = store.quarantine({paths[3]}, QStringLiteral("Duplicates"));
    goOn.open();
    reachedThird.pass();  // the first batch's save has run, the later ones wait behind the third
    waitFor(first);
    const auto entries = QuarantineManifest::decodeJournal(QByteArray::fromStdString(readFile(dir + "/" + kJournal)));
    EXPECT_TRUE(std::ranges::any_of(entries, [&](const QuarantineItem& e) { return e.originalPath == paths[1]; }));
    goOnThird.open();
    waitFor(second);
    waitFor(third);
    EXPECT_EQ(store.items().size(), 4u);
    waitFor(store.quarantine({}, QString()));  // a save after everything
    EXPECT_FALSE(Paths::exists(dir + "/" + kJournal));
    EXPECT_EQ(QuarantineManifest::decode(readFile(store.manifestPath()))->size(), 4u);
}

TEST(QuarantineJournal, ALeftJournalIsMergedByItsRulesAndUnrecordedItemsStay)
{
    ManualClock clock;  // the records are not yet due for the automatic purge
    Clock::setShared(&clock);
    const std::string dir = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    const std::string src = TestEnvironment::scratch("src");
    auto stored = [&](const std::string& name) { return writeFile(dir + "/" + name, name); };
    AppSettings::shared().setQuarantinePurgeDays(30);

    const QuarantineItem inManifest = entry(dir, "AAAAAAAA_m", src + "/m");
    const QuarantineItem moved = entry(dir, "BBBBBBBB_a", src + "/a");
    const QuarantineItem neverMoved = entry(dir, "CCCCCCCC_b", src + "/b");
    QuarantineItem firstTry = entry(dir, "DDDDDDDD_d", src + "/d");  // the name was taken: retried
    QuarantineItem retried = firstTry;
    retried.quarantinePath = dir + "/EEEEEEEE_d";
    QuarantineItem takenName = entry(dir, "FFFFFFFF_s", src + "/s");  // killed before the retry moved
    QuarantineItem notYetRetried = takenName;
    notYetRetried.quarantinePath = dir + "/99999999_s";
    const QuarantineItem outside = entry(dir, "../outside", src + "/o");
    const QuarantineItem cutShort = entry(dir, "12345678_c", src + "/c");
    for (const QuarantineItem& i : {inManifest, moved, retried, takenName, cutShort}) stored(Paths::lastComponent(i.quarantinePath));
    writeFile(TestEnvironment::home() + "/outside", "o");

    writeFile(dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode({inManifest}).toStdString());
    QByteArray journal = QuarantineManifest::encodeJournal(
        {inManifest, moved, neverMoved, firstTry, retried, takenName, notYetRetried, outside});
    const QByteArray lastLine = QuarantineManifest::encodeJournal({cutShort});
    writeFile(dir + "/" + kJournal, (journal + lastLine.left(lastLine.size() / 2)).toStdString());

    LogCapture log;
    QuarantineService store(dir);
    waitLoaded(store);
    std::vector<QuarantineItem> expected{inManifest, moved, retried};
    for (QuarantineItem& i : expected) i.purgeDays = 30;
    EXPECT_EQ(store.items(), expected);
    EXPECT_FALSE(Paths::exists(dir + "/" + kJournal));
    EXPECT_EQ(readFile(store.manifestPath()), QuarantineManifest::encode(expected).toStdString());
    EXPECT_TRUE(log.contains("com.tarnby.app.delete", "Skipped 1 unreadable quarantine journal lines"));
    EXPECT_TRUE(log.contains("com.tarnby.app.delete", "2 items that no record names"));
    EXPECT_EQ(readFile(TestEnvironment::home() + "/outside"), "o");

    // What no record names is never removed, not even by a purge of everything.
    EXPECT_EQ(await(store.purgeAll()).purged, 3);
    EXPECT_EQ(storeItems(dir), (std::vector<std::string>{"12345678_c", "FFFFFFFF_s"}));
}

TEST(QuarantineJournal, ALineCutShortIsDroppedBeforeTheNextAppend)
{
    // Its moves never started; left in place, it would swallow the start of the next line.
    const std::string path = TestEnvironment::scratch("store") + "/" + kJournal;
    const QuarantineItem first = entry(TestEnvironment::scratch("store"), "AAAAAAAA_w", "/somewhere/w");
    writeFile(path, QuarantineManifest::encodeJournal({first}).toStdString() + "{\"id\":\"1B4E28BA-2FA1");
    const QuarantineItem item = entry(TestEnvironment::scratch("store"), "BBBBBBBB_x", "/somewhere/x");
    {
        QuarantineJournal journal(heldFolder(TestEnvironment::scratch("store")));
        EXPECT_TRUE(journal.append({item}).isEmpty());
    }
    const QuarantineManifest::Journal read = QuarantineManifest::readJournal(readFile(path));
    EXPECT_EQ(read.unreadableLines, 0);
    std::vector<QuarantineItem> expected{first, item};
    for (QuarantineItem& i : expected) i.purgeDays = 0;
    EXPECT_EQ(read.entries, expected);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(QuarantineJournal, ADamagedLineKeepsTheJournalAndOnlyACutShortLastLineGoes)
{
    // A line that cannot be read may name an item that moved: the journal is set aside after the
    // merge instead of removed, so the item's original place is still written somewhere. A last
    // line cut short announced moves that never started: the journal goes as usual.
    ManualClock clock;  // the records are not yet due for the automatic purge
    Clock::setShared(&clock);
    struct Case {
        const char* what;
        std::function<std::string(const std::string& first, const std::string& second)> journal;
        bool keptAside;
    };
    const Case cases[] = {
        {"zero bytes inside the last line", [](const std::string& first, const std::string& second) {
             std::string damaged = second;
             damaged.replace(10, 8, std::string(8, '\0'));
             return first + damaged;
         }, true},
        {"a damaged line before a good one", [](const std::string& first, const std::string& second) {
             std::string damaged = second;
             damaged.replace(10, 8, std::string(8, '\0'));
             return damaged + first;
         }, true},
        {"the last line cut short", [](const std::string& first, const std::string& second) {
             return first + second.substr(0, second.size() / 2);
         }, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TestEnvironment::scratch("store" + std::to_string(n++)) + "/" + QuarantineService::kFolderName;
        const QuarantineItem first = entry(dir, "AAAAAAAA_a", "/somewhere/a");
        const QuarantineItem second = entry(dir, "BBBBBBBB_b", "/somewhere/b");
        writeFile(dir + "/AAAAAAAA_a", "a");
        writeFile(dir + "/BBBBBBBB_b", "b");
        writeFile(dir + "/" + kJournal, c.journal(QuarantineManifest::encodeJournal({first}).toStdString(),
                                                  QuarantineManifest::encodeJournal({second}).toStdString()));
        QuarantineService store(dir);
        waitLoaded(store);
        ASSERT_EQ(store.items().size(), 1u);
        EXPECT_EQ(store.items()[0].id, first.id);
        EXPECT_FALSE(Paths::exists(dir + "/" + kJournal));
        std::vector<std::string> aside;
        for (const std::string& e : entriesOf(dir))
            if (e.starts_with(kJournal + ".unreadable-")) aside.push_back(e);
        ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u);
        if (c.keptAside) {
            EXPECT_NE(readFile(dir + "/" + aside[0]).find("BBBBBBBB_b"), std::string::npos);
        }
        // The item without its record stays and is counted; the file set aside is not.
        EXPECT_EQ(store.unrecordedItemCount(), 1);
        EXPECT_EQ(readFile(dir + "/BBBBBBBB_b"), "b");
    }
}

TEST(QuarantineJournal, AStartWhileAnotherRunIsMovingWaitsForIt)
{
    // A run that is quitting may still be moving items into the store: a second start neither
    // merges its journal nor saves over its list until it lets the store go.
    const std::string dir = TestEnvironment::scratch("home") + "/" + QuarantineService::kFolderName;
    const std::string src = TestEnvironment::scratch("src");
    if (TestEnvironment::childRole() == "moving") {
        auto files = std::make_shared<SeamFileSystem>();
        files->rename = [&files = *files, src](const std::string& from, const std::string& to) {
            if (from == src + "/f1") {
                writeFile(src + "/../paused", "");
                TestEnvironment::waitForFile(src + "/../go");
            }
            return files.FileOperations::renameNoReplace(from, to);
        };
        QuarantineService store(dir, files);
        waitLoaded(store);
        waitInChild(store.quarantine(fileNames(src, 3), QStringLiteral("Duplicates")));
        ::_exit(store.items().size() == 3 ? 0 : 1);
    }
    const auto paths = makeFiles(src, 3);
    const pid_t child = TestEnvironment::spawnChild("moving");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return Paths::exists(src + "/../paused"); }));

    QuarantineService second(dir);
    TestEnvironment::waitUntil([&] { return second.isLoaded(); }, 1000);
    EXPECT_FALSE(second.isLoaded());
    EXPECT_TRUE(Paths::exists(dir + "/" + kJournal));  // neither merged nor removed

    writeFile(src + "/../go", "");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(waitLoaded(second));
    EXPECT_EQ(expectEveryFileAccountedFor(second, paths), 3u);
}
