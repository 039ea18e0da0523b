// The store's removals for good on a disk with no byte free: tmpfs, and ext4 filled by the home's
// owner (root's own blocks out of reach); with the room kept for a full disk, with none since before
// the first start, and after a move in on the full disk took it. Delete, Purge All and the automatic
// purge remove every chosen record; the room for their journal line comes only from a chosen
// record's files removed whole, so whatever stays keeps every byte, also beside another writer that
// takes the room or a reader that has a stored file mapped, and a kill at any step loses nothing.
#include "QuarantineTestSupport.h"

#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/FullHome.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

// Named: the tests of an area compile together, and other files have rows and roads of their own.
namespace quarantineFullDisk {
namespace {
enum class Road { deleteOne, purgeAll, autoPurge };
// The room kept for a full disk: there; never made (the disk was full before the first start, so
// no records folder either); given back to a move into the store on the full disk.
enum class State { reserveKept, fullBeforeFirstStart, reserveGivenBack };
// Another process beside a Delete: none; one that appends to the full disk in a loop, taking any
// room that is freed; one that has the chosen stored file mapped and reads it afterwards.
enum class Beside { nothing, writer, mapping };

// Names of the above, in their order.
const char* const kRoadNames[] = {"Delete", "Purge All", "the automatic purge"};
const char* const kStateNames[] = {"with the reserve", "full before the first start", "the reserve given back"};
const char* const kBesideNames[] = {"", ", another writer appending", ", the chosen file mapped by a reader"};
const char* nameOf(Road road) { return kRoadNames[static_cast<size_t>(road)]; }

struct Row {
    Road road;
    Disk disk;
    State state;
    Beside beside = Beside::nothing;
    std::string name() const
    {
        return std::string(nameOf(road)) + " on " + FileTest::nameOf(disk) + ", " + kStateNames[static_cast<size_t>(state)] +
               kBesideNames[static_cast<size_t>(beside)];
    }
};

constexpr int kPurgedRecords = 2000;
constexpr double kDay = 86400.0;
// The chosen Trash item of a Delete, and its bytes: a reader that maps it checks each one.
const char kChosenName[] = "report-100.odt";
constexpr size_t kChosenBytes = 20000;
constexpr char kChosenByte = 'r';

// Every regular file below `root` with its bytes, but the fillers, the store's own files, the
// records folder and the settings (they change as they should).
void collectFiles(const std::string& root, std::map<std::string, std::string>& out)
{
    for (const std::string& name : entriesOf(root)) {
        const std::string path = root + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || name.starts_with("filler") || name == "writer" || name.starts_with(".manifest") ||
            path == Paths::parentPath(RecoveryRecord::folder()) || path == std::string(std::getenv("XDG_CONFIG_HOME")) + "/tarnby")
            continue;
        if (S_ISDIR(st.st_mode)) collectFiles(path, out);
        else if (S_ISREG(st.st_mode)) out[path] = readFile(path);
    }
}

bool reserveIsThere() { return Paths::exists(RecoveryRecord::folder() + "/.reserve"); }

uint64_t bytesFree(const std::string& path)
{
    struct statvfs fs {};
    return ::statvfs(path.c_str(), &fs) == 0 ? uint64_t(fs.f_bavail) * fs.f_frsize : ~uint64_t(0);
}

QSet<QUuid> idsOf(const QuarantineItemList& items)
{
    QSet<QUuid> ids;
    for (const QuarantineItem& item : items) ids.insert(item.id);
    return ids;
}

// A store as an earlier run left it: a folder of `folderFiles` files when there are any, the Trash
// item kChosenName with its info file, then `plain` small records dated `date`, then three dated 5
// days later (for the automatic purge, never expired). Written by hand, so a disk full before the
// first start can hold it.
std::vector<QuarantineItem> makeStore(const std::string& home, const std::string& dir, int plain, Date date, int folderFiles = 0)
{
    EXPECT_EQ(FileOperations::shared().makeFolder(dir, 0700), QString());
    const std::string trash = home + "/.local/share/Trash";
    FileOperations::shared().makeFolder(trash + "/files");
    FileOperations::shared().makeFolder(trash + "/info");
    std::vector<QuarantineItem> items;
    auto add = [&](const std::string& name, const std::string& bytes, Date when, bool inTrash) {
        QuarantineItem item;
        item.id = QUuid::createUuid();
        item.originalPath = inTrash ? trash + "/files/" + name : home + "/files/" + name;
        item.quarantinePath = dir + "/" + item.id.toString(QUuid::WithoutBraces).left(8).toUpper().toStdString() + "_" + name;
        item.size = bytes.empty() ? folderFiles * 3000 : bytes.size();
        item.quarantineDate = when;
        item.categoryName = QStringLiteral("Large Files");
        item.fileName = QString::fromStdString(name);
        item.purgeDays = 7;
        if (bytes.empty()) {
            for (int i = 0; i < folderFiles; ++i) writeFile(item.quarantinePath + "/p" + std::to_string(i), std::string(3000, 'p'));
        } else {
            writeFile(item.quarantinePath, bytes);
        }
        if (inTrash) {
            const std::string info = "[Trash Info]\nPath=" + home + "/report-100.odt\nDeletionDate=2026-01-01T00:00:00\n";
            item.companion = QuarantineItem::Companion{trash + "/info/" + name + ".trashinfo", item.quarantinePath + ".trashinfo"};
            writeFile(item.companion->quarantinePath, info);
        }
        items.push_back(item);
    };
    if (folderFiles > 0) add("photos", {}, date, false);
    add(kChosenName, std::string(kChosenBytes, kChosenByte), date, true);
    for (int i = 0; i < plain; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        add(name, std::string(4, 'b'), date, false);
    }
    for (int i = 0; i < 3; ++i) add("later" + std::to_string(i), std::string(16384, 'l'), date.addingSeconds(5 * kDay), false);
    writeFile(dir + "/" + QuarantineManifest::kFileName, QuarantineManifest::encode(items).toStdString());
    return items;
}

// One row, in a fresh process with its own mount table: true when every check held.
bool runRow(const Row& row, const std::string& disk)
{
    if (!mountSmallHome(disk, "24m", row.disk, nobodyUid())) ::_exit(TestEnvironment::kMountsNotAllowed);
    if (!becomeNobody()) {
        ADD_FAILURE() << "cannot become nobody";
        return false;
    }
    ManualClock clock;
    Clock::setShared(&clock);
    const std::string home = disk + "/home";
    const std::string dir = home + "/" + QuarantineService::kFolderName;
    const std::string moved = writeFile(home + "/files/moved.txt", "moved in on the full disk");
    writeFile(home + "/Documents/unchosen.txt", std::string(30000, 'u'));
    std::vector<QuarantineItem> records = makeStore(home, dir, row.road == Road::deleteOne ? 2 : kPurgedRecords, clock.now());
    const QuarantineItem chosenPair = records.front();

    // The store as the state has it; the disk filled by the home's owner.
    std::unique_ptr<QuarantineService> store;
    if (row.state != State::fullBeforeFirstStart) {
        store = std::make_unique<QuarantineService>(dir);
        EXPECT_TRUE(waitLoaded(*store));
        EXPECT_TRUE(reserveIsThere()) << "a start with room keeps room for a full disk";
    }
    fillDisk(home + "/filler", true);
    if (row.state == State::reserveGivenBack) {
        EXPECT_EQ(await(store->quarantine({moved}, QStringLiteral("Large Files"))).moved, 1);
        records = store->items().toVector();
        fillDisk(home + "/filler2", true);
    }
    EXPECT_EQ(bytesFree(home), 0u);
    EXPECT_EQ(reserveIsThere(), row.state == State::reserveKept);
    if (row.state == State::fullBeforeFirstStart) {
        EXPECT_FALSE(Paths::exists(RecoveryRecord::folder()));
    }

    // What the road chooses.
    if (row.road == Road::autoPurge) {
        store.reset();
        clock.advance(8 * kDay);  // past the period of 7 days for all but the last three
    }
    if (!store && row.road != Road::autoPurge) {
        store = std::make_unique<QuarantineService>(dir);  // the first start, on the full disk
        EXPECT_TRUE(waitLoaded(*store));
    }
    QSet<QUuid> chosen;
    for (const QuarantineItem& r : records) {
        const bool expired = r.quarantineDate < clock.now().addingSeconds(-7 * kDay);
        if (row.road == Road::purgeAll || (row.road == Road::deleteOne && r.id == chosenPair.id) ||
            (row.road == Road::autoPurge && expired))
            chosen.insert(r.id);
    }
    std::set<std::string> chosenFiles;  // the stored files of the chosen records
    for (const QuarantineItem& r : records) {
        if (!chosen.contains(r.id)) continue;
        chosenFiles.insert(r.quarantinePath);
        if (r.companion) chosenFiles.insert(r.companion->quarantinePath);
    }
    std::map<std::string, std::string> before;
    collectFiles(home, before);

    // The road.
    {
        std::optional<FullHome::MappedReader> reader;
        std::optional<FullHome::Appender> writer;
        if (row.beside == Beside::mapping) {
            reader.emplace();
            EXPECT_TRUE(reader->start(chosenPair.quarantinePath, std::string(kChosenBytes, kChosenByte)));
        }
        if (row.beside == Beside::writer) writer.emplace(home + "/writer", 4);
        switch (row.road) {
        case Road::deleteOne: {
            const bool deleted = await(store->permanentlyDelete(chosenPair));
            EXPECT_EQ(deleted, !Paths::exists(chosenPair.quarantinePath));
            // A mapped file's room stays taken until its reader lets go: the list may not be saved.
            const QString sentence = QuarantineService::kDeletedPrefix + QString(kChosenName);
            if (row.beside == Beside::mapping) {
                EXPECT_TRUE(deleted);
                EXPECT_TRUE(store->lastResult().value_or(QString()).startsWith(sentence));
            } else if (row.beside == Beside::nothing) {
                EXPECT_TRUE(deleted);
                EXPECT_EQ(store->lastResult().value_or(QString()), sentence);
                EXPECT_FALSE(store->lastResultFailed());
            }
            break;
        }
        case Road::purgeAll: {
            uint64_t bytes = 0;
            for (const QuarantineItem& r : records) bytes += r.size;
            EXPECT_EQ(await(store->purgeAll()).purged, static_cast<int64_t>(records.size()));
            EXPECT_EQ(store->lastResult().value_or(QString()),
                      QuarantineService::kPurgedFormat.arg(records.size()).arg(FileStyleByteFormatter::format(bytes)));
            EXPECT_FALSE(store->lastResultFailed());
            break;
        }
        case Road::autoPurge:
            store = std::make_unique<QuarantineService>(dir);  // the next start purges what has expired
            EXPECT_TRUE(TestEnvironment::waitUntil(
                [&] { return store->isLoaded() && !idsOf(store->items()).intersects(chosen); }));
            await(store->quarantine({}, QString()));  // after its save, on the worker
            break;
        }
        if (reader) {
            EXPECT_TRUE(reader->readsToTheEnd()) << "the reader of the chosen file did not read it whole";
        }
        store.reset();
    }

    // Every chosen record's files are gone, or whole where its Delete failed; nothing else changed.
    std::map<std::string, std::string> after;
    collectFiles(home, after);
    for (const auto& [path, bytes] : before) {
        const auto now = after.find(path);
        if (now == after.end()) {
            EXPECT_TRUE(chosenFiles.count(path)) << path << " went, unchosen";
        } else if (chosenFiles.count(path) && row.beside != Beside::writer) {
            ADD_FAILURE() << path << " stayed, chosen";
        } else {
            EXPECT_EQ(now->second, bytes) << path << " changed";
        }
    }
    for (const auto& [path, bytes] : after) EXPECT_TRUE(before.count(path)) << path << " is new";

    // The next start, on the full disk, lists what stays; once the disk has room another start
    // lists the same: no journal line brings a deleted record back.
    QSet<QUuid> kept;
    for (const QuarantineItem& r : records)
        if (!chosen.contains(r.id) || after.count(r.quarantinePath)) kept.insert(r.id);
    {
        QuarantineService next(dir);
        EXPECT_TRUE(waitLoaded(next));
        EXPECT_EQ(idsOf(next.items()), kept);
        EXPECT_EQ(next.unrecordedItemCount(), 0);
        if (row.beside == Beside::nothing) {
            EXPECT_EQ(readFile(next.manifestPath()), QuarantineManifest::encode(next.items().toVector()).toStdString());
        }
    }
    for (const char* filler : {"/filler", "/filler2", "/writer"}) ::unlink((home + filler).c_str());
    QuarantineService later(dir);
    EXPECT_TRUE(waitLoaded(later));
    EXPECT_EQ(idsOf(later.items()), kept);
    // A chosen item a Delete left comes back whole.
    if (const std::optional<size_t> at = later.items().indexOf(chosenPair.id)) {
        EXPECT_TRUE(await(later.restore(later.items()[*at])));
        EXPECT_EQ(readFile(chosenPair.originalPath), std::string(kChosenBytes, kChosenByte));
    }
    EXPECT_TRUE(unfinishedRecords().empty());
    Clock::setShared(nullptr);
    return !::testing::Test::HasFailure();
}

// Runs each row in a fresh process of its own, as the home's owner; such a process runs only its row.
void runRows(const std::vector<Row>& rows)
{
    std::vector<std::string> refused;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::string role = row.name();
        if (!TestEnvironment::childRole().empty() && TestEnvironment::childRole() != role) continue;
        SCOPED_TRACE(role);
        const std::string disk = TestEnvironment::scratch("disk " + std::to_string(i));
        const int status = runFreshWithPrivateMounts(role, [&] { return runRow(row, disk); });
        if (status == TestEnvironment::kMountsNotAllowed) {
            refused.push_back(role);
        } else {
            EXPECT_EQ(status, 0);
        }
    }
    if (!refused.empty()) GTEST_SKIP() << "mounting is not allowed here (" << refused.size() << " rows, the first: " << refused[0] << ")";
}
}  // namespace

TEST(QuarantineFullDisk, EveryRemovalForGoodWorksWithNoByteFree)
{
    std::vector<Row> rows;
    for (const Road road : {Road::deleteOne, Road::purgeAll, Road::autoPurge})
        for (const Disk disk : {Disk::tmpfs, Disk::ext4})
            for (const State state : {State::reserveKept, State::fullBeforeFirstStart, State::reserveGivenBack})
                rows.push_back({road, disk, state});
    runRows(rows);
}

TEST(QuarantineFullDisk, ADeleteBesideAnotherWriterOrAMappingRemovesTheItemOrLeavesItWhole)
{
    std::vector<Row> rows;
    for (const Beside beside : {Beside::writer, Beside::mapping})
        for (const Disk disk : {Disk::tmpfs, Disk::ext4})
            for (const State state : {State::reserveKept, State::fullBeforeFirstStart, State::reserveGivenBack})
                rows.push_back({Road::deleteOne, disk, state, beside});
    runRows(rows);
}

TEST(QuarantineFullDisk, AKillAtAnyStepOfARemovalOnAFullDiskLosesNothing)
{
    // With no room kept (full before the first start), so the first record of each announcement
    // makes the room; killed at each step the file layer reports (each file removed, each step of
    // the list's save). The next start lists each record with what is left of its files, or not at
    // all with none left; nothing else changed, nothing came back into the Trash.
    struct KillRow {
        Road road;
        Disk disk;
    };
    const KillRow rows[] = {{Road::deleteOne, Disk::tmpfs}, {Road::deleteOne, Disk::ext4}, {Road::purgeAll, Disk::tmpfs},
                            {Road::purgeAll, Disk::ext4}};
    constexpr int kFolderFiles = 6;
    auto diskOf = [](size_t r, int step) { return TestEnvironment::scratch("kill " + std::to_string(r) + "-" + std::to_string(step)); };
    auto storeOf = [](const std::string& disk) { return disk + "/home/" + QuarantineService::kFolderName; };
    auto chosenOf = [](const std::vector<QuarantineItem>& records) {
        return *std::find_if(records.begin(), records.end(), [](const QuarantineItem& r) { return r.fileName == kChosenName; });
    };

    // The road, killed: "<row>/<step>/road", inside the mount table of the process that set it up.
    auto roleOf = [](size_t r, int step) { return std::to_string(r) + "/" + std::to_string(step); };
    const std::string role = TestEnvironment::childRole();
    if (role.ends_with("/road")) {
        const size_t r = std::stoul(role);
        const int step = std::stoi(role.substr(role.find('/') + 1));
        useSmallHome(diskOf(r, step));
        QuarantineService store(storeOf(diskOf(r, step)));
        waitLoaded(store);
        const std::vector<QuarantineItem> records = store.items().toVector();
        killAtStep(step);
        if (rows[r].road == Road::deleteOne) waitUntilFinished([f = store.permanentlyDelete(chosenOf(records))] { return f.isFinished(); });
        else waitUntilFinished([f = store.purgeAll()] { return f.isFinished(); });
        ::_exit(0);
    }

    // One kill point: the store on a full disk, the road killed, the next start checked. 3 when the
    // road ran to its end before the step came.
    auto killPoint = [&](size_t r, int step) {
        const KillRow& row = rows[r];
        const std::string disk = diskOf(r, step);
        if (!mountSmallHome(disk, "8m", row.disk, nobodyUid())) ::_exit(TestEnvironment::kMountsNotAllowed);
            if (!becomeNobody()) return false;
        const std::string home = disk + "/home";
        const std::string dir = storeOf(disk);
        const bool purge = row.road == Road::purgeAll;
        const std::vector<QuarantineItem> records = makeStore(home, dir, 3, Clock::shared().now(), purge ? kFolderFiles : 0);
        fillDisk(home + "/filler", true);
        std::set<std::string> chosenFiles;
        for (const QuarantineItem& record : records) {
            if (!purge && record.fileName != kChosenName) continue;
            chosenFiles.insert(record.quarantinePath);
            chosenFiles.insert(record.quarantinePath + "/");  // what is below it
            if (record.companion) chosenFiles.insert(record.companion->quarantinePath);
        }
        std::map<std::string, std::string> before;
        collectFiles(home, before);

        const pid_t child = TestEnvironment::spawnChild(roleOf(r, step) + "/road");
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ::_exit(3);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        QuarantineService next(dir);
        EXPECT_TRUE(waitLoaded(next));
        const QSet<QUuid> listed = idsOf(next.items());
        std::map<std::string, std::string> after;
        collectFiles(home, after);
        for (const auto& [path, bytes] : before) {
            const auto now = after.find(path);
            const bool ofChosen = chosenFiles.count(path) || chosenFiles.count(Paths::parentPath(path) + "/");
            if (now == after.end()) EXPECT_TRUE(ofChosen) << path << " went, unchosen";
            else EXPECT_EQ(now->second, bytes) << path << " changed";
        }
        for (const auto& [path, bytes] : after) EXPECT_TRUE(before.count(path)) << path << " is new";
        for (const QuarantineItem& record : records)
            EXPECT_EQ(listed.contains(record.id), Paths::exists(record.quarantinePath)) << record.fileName.toStdString();
        EXPECT_EQ(next.unrecordedItemCount(), 0);
        // With room again, a start lists the same: no journal line brings a deleted record back.
        ::unlink((home + "/filler").c_str());
        QuarantineService later(dir);
        EXPECT_TRUE(waitLoaded(later));
        EXPECT_EQ(idsOf(later.items()), listed);
        EXPECT_TRUE(unfinishedRecords().empty());
        return !::testing::Test::HasFailure();
    };
    if (!role.empty()) {
        const size_t r = std::stoul(role);
        runFreshWithPrivateMounts(role, [&] { return killPoint(r, std::stoi(role.substr(role.find('/') + 1))); });
        return;
    }
    for (size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(std::string(nameOf(rows[r].road)) + " on " + FileTest::nameOf(rows[r].disk));
        int step = 1;
        for (;; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const int status = runFreshWithPrivateMounts(roleOf(r, step), [&] { return killPoint(r, step); });
            if (status == TestEnvironment::kMountsNotAllowed) GTEST_SKIP() << "mounting is not allowed here";
            if (status == 3 || status != 0 || step > 60) {
                EXPECT_TRUE(status == 3 || status == 0) << status;
                break;
            }
        }
        EXPECT_GT(step, 3) << "too few steps were killed";
    }
}

}  // namespace quarantineFullDisk
