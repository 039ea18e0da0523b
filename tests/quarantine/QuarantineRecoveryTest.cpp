// What a kill leaves of the store's roads, settled by the next start: each item once (at its place,
// in the store with its record, or in a Trash with its info file), no private name or temporary left,
// and a deletion the user chose finished rather than brought back.
#include "QuarantineTestSupport.h"

#include "foundation/AtomicFile.h"
#include "foundation/Paths.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

namespace {
// Text of a Trash info file; Item::make fills %1 with the item's own path, so each info file names
// where its item lived.
const char kInfoFormat[] = "[Trash Info]\nPath=%1\nDeletionDate=2026-01-01T00:00:00\n";
// Each tree holds this many top-level files plus one sub folder, so isWholeTree expects kFiles + 1
// root entries; with 3 a whole tree is f0, f1, f2 and sub.
constexpr int kFiles = 3;

// Writes f0 to f(files-1), each holding "file i", plus sub/deep holding "deep", so a tree has
// plain files and a nested folder to move; isWholeTree checks exactly this shape.
void makeTree(const std::string& root, int files)
{
    for (int i = 0; i < files; ++i) writeFile(root + "/f" + std::to_string(i), "file " + std::to_string(i));
    writeFile(root + "/sub/deep", "deep");
}

// True only when nothing is missing, extra or altered: a torn copy, a stray leftover entry or a
// file with other text all make it false.
bool isWholeTree(const std::string& root, int files)
{
    // The + 1 is the sub folder makeTree adds, so a root count off by one in either direction
    // already fails before any file is read.
    if (entriesOf(root).size() != static_cast<size_t>(files) + 1 || readFile(root + "/sub/deep") != "deep") return false;
    for (int i = 0; i < files; ++i)
        if (readFile(root + "/f" + std::to_string(i)) != "file " + std::to_string(i)) return false;
    return true;
}

// One item of a road: a small folder, and the info file that goes with it when it is a Trash item.
struct Item {
    // Where the item's folder is before the road runs; also the key the store's record must carry
    // as its original path.
    std::string path;
    std::string info;  // empty: none

    // Builds the item's tree and, for a Trash item, its info file; the parent calls it for every
    // item before the child runs.
    void make() const
    {
        makeTree(path, kFiles);
        if (!info.empty())
            writeFile(info, QString::fromLatin1(kInfoFormat).arg(QString::fromStdString(path)).toStdString());
    }
    // The walked unit for this item: the folder, whether a companion goes with it, and the walked
    // info file when there is one; the folder's ofPath result is dereferenced, so make must have
    // run first.
    QuarantineService::WalkedUnit unit() const
    {
        return {*WalkedItem::ofPath(path), !info.empty(), info.empty() ? std::nullopt : WalkedItem::ofPath(info)};
    }
};

// Two Trash items, x-tag and y-tag, each with its .trashinfo; for tag "2-5" in Trash T they are
// T/files/x-2-5 with T/info/x-2-5.trashinfo, and likewise y. The tag keeps each step's names apart
// in a Trash that every step shares.
std::vector<Item> trashItems(const std::string& trash, const std::string& tag)
{
    std::vector<Item> items;
    for (const std::string& name : {"x-" + tag, "y-" + tag})
        items.push_back({trash + "/files/" + name, trash + "/info/" + name + ".trashinfo"});
    return items;
}


// The parent and the child both derive the store folder from the step's base this way, so the
// child's killed run and the parent's next start open the same store.
std::string storeOf(const std::string& base) { return base + "/" + QuarantineService::kFolderName; }

// The Trash of the volume that holds `volume` (a folder on the test's second file system).
std::string volumeTrash(const std::string& volume)
{
    // Climbs from volume while each parent folder is still on the same device, stopping at "/" or
    // where stat fails, so top ends at the highest folder of that file system; the per-user
    // .Trash-<euid> there is the Trash the checks look in.
    std::string top = volume;
    struct stat st {};
    ::stat(volume.c_str(), &st);
    for (struct stat up {}; top != "/" && ::stat(Paths::parentPath(top).c_str(), &up) == 0 && up.st_dev == st.st_dev;)
        top = Paths::parentPath(top);
    return top + "/.Trash-" + std::to_string(::geteuid());
}

// A road of the store, in `base` (and `volume`, on another file system), tagged `tag`.
struct Road {
    const char* name;
    // Called with the same base, volume folder and tag in parent and child, so both get the same
    // paths and the parent can check what the killed child left.
    std::function<std::vector<Item>(const std::string& base, const std::string& volume, const std::string& tag)> items;
    bool prepareInParent;  // the items are quarantined before the child starts
    // Performs the road in the child; the kill is armed before it runs.
    std::function<void(QuarantineService&, const std::vector<Item>&)> run;
};

// One walked batch under the category "Trash", waited on until its future is finished, so a caller
// sees the whole batch done or, in a child, is killed inside it.
void quarantineAll(QuarantineService& store, const std::vector<Item>& items)
{
    std::vector<QuarantineService::WalkedUnit> units;
    for (const Item& i : items) units.push_back(i.unit());
    waitUntilFinished([f = store.quarantineWalked(std::move(units), QStringLiteral("Trash"))] { return f.isFinished(); });
}

// Built once on first use; a child's role carries an index into this list, so the order must not
// change between parent and child.
const std::vector<Road>& roads()
{
    static const std::vector<Road> all = {
        {"quarantining Trash items on the store's volume",
         [](const std::string& b, const std::string&, const std::string& tag) { return trashItems(b + "/Trash", tag); }, false,
         quarantineAll},
        {"quarantining Trash items from another volume",
         [](const std::string&, const std::string& v, const std::string& tag) { return trashItems(v + "/Trash", tag); }, false,
         quarantineAll},
        {"quarantining items of another volume into its Trash",
         [](const std::string&, const std::string& v, const std::string& tag) {
             // Plain items on the other volume: no info file, so their units carry no companion.
             return std::vector<Item>{{v + "/data/a-" + tag, {}}, {v + "/data/b-" + tag, {}}};
         },
         false, quarantineAll},
        {"restoring Trash items to another volume",
         [](const std::string&, const std::string& v, const std::string& tag) { return trashItems(v + "/Trash", tag); }, true,
         [](QuarantineService& store, const std::vector<Item>&) {
             // The items are ignored: restoreAll acts on whatever the parent already put into the
             // store, which is why this road sets prepareInParent.
             waitUntilFinished([f = store.restoreAll()] { return f.isFinished(); });
         }},
    };
    return all;
}

// Each item once and whole, with its info file wherever it is: at its place, in the store under
// its record, or in its volume's Trash; nothing else in any of those places.
void expectEachItemOnce(const QuarantineService& store, const std::vector<Item>& items, const std::string& trash)
{
    // Original path to record, to find each item's record, plus the stored names of every record
    // and companion, to compare with what actually lies in the store folder.
    std::map<std::string, const QuarantineItem*> recorded;
    std::vector<std::string> storedNames;
    for (const QuarantineItem& r : store.items()) {
        recorded[r.originalPath] = &r;
        storedNames.push_back(Paths::lastComponent(r.quarantinePath));
        if (r.companion) storedNames.push_back(Paths::lastComponent(r.companion->quarantinePath));
    }
    // Folders swept for private names at the end: the store, the Trash's two folders, then each
    // item's parent and info parent added in the loop; a folder listed twice is just checked
    // twice.
    std::vector<std::string> folders{store.quarantineDir(), trash + "/files", trash + "/info"};
    for (const Item& item : items) {
        SCOPED_TRACE(item.path);
        folders.push_back(Paths::parentPath(item.path));
        if (!item.info.empty()) folders.push_back(Paths::parentPath(item.info));
        // Where the item would sit in the volume's Trash, found by its last name component.
        const std::string trashed = trash + "/files/" + Paths::lastComponent(item.path);
        const bool inPlace = Paths::exists(item.path);
        const auto found = recorded.find(item.path);
        const bool inStore = found != recorded.end();
        const bool inTrash = Paths::exists(trashed);
        // Zero places means the item was lost, two or more that it was duplicated by the kill and
        // the recovery.
        EXPECT_EQ(int(inPlace) + int(inStore) + int(inTrash), 1) << "in place " << inPlace << ", in the store " << inStore
                                                                   << ", in the Trash " << inTrash;
        if (inPlace) {
            EXPECT_TRUE(isWholeTree(item.path, kFiles));
            if (!item.info.empty()) {
                EXPECT_TRUE(Paths::exists(item.info)) << "the item is back without its info file";
            }
        }
        if (inStore) {
            const QuarantineItem& r = *found->second;
            EXPECT_TRUE(isWholeTree(r.quarantinePath, kFiles));
            // A record has a companion exactly when its item had an info file; an info file must
            // never stay at its place while the store holds it too.
            EXPECT_EQ(r.companion.has_value(), !item.info.empty());
            if (r.companion) {
                EXPECT_TRUE(Paths::exists(r.companion->quarantinePath));
                EXPECT_FALSE(Paths::exists(item.info)) << "the info file is in the store and at its place";
            }
        }
        if (inTrash) {
            EXPECT_TRUE(isWholeTree(trashed, kFiles));
            EXPECT_TRUE(Paths::exists(trash + "/info/" + Paths::lastComponent(item.path) + ".trashinfo"));
        } else {
            EXPECT_FALSE(Paths::exists(trash + "/info/" + Paths::lastComponent(item.path) + ".trashinfo"))
                << "an info file without its item";
        }
    }
    // storeItems is compared as a sorted list, so any entry in the store folder without a record,
    // or any record without its entry, fails here.
    std::sort(storedNames.begin(), storedNames.end());
    EXPECT_EQ(storeItems(store.quarantineDir()), storedNames);
    for (const std::string& folder : folders) EXPECT_TRUE(privateNamesIn(folder).empty()) << folder;
    // The recovery must have finished its work: no unfinished record and no item left in the store
    // without a record.
    EXPECT_TRUE(unfinishedRecords().empty());
    EXPECT_EQ(store.unrecordedItemCount(), 0);
}
}  // namespace

TEST(QuarantineRecovery, AKillAtEveryStepOfAStoreRoadIsSettledByTheNextStart)
{
    // In the child the role is "road/step", for example "2/5"; the tag rebuilt from it is "2-5",
    // the parent's tag, so base, volume folder and item names all match.
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        const size_t slash = role.find('/');
        const Road& road = roads()[std::stoul(role.substr(0, slash))];
        const std::string tag = role.substr(0, slash) + "-" + role.substr(slash + 1);
        const std::string base = TestEnvironment::scratch("road " + tag);
        QuarantineService store(storeOf(base));
        waitLoaded(store);
        // Armed only once the store has loaded, so the kill falls among the road's steps and not
        // the load's.
        killAtStep(std::stoi(role.substr(slash + 1)));
        // The child learns its volume folder from the file the parent wrote at the base, since its
        // role carries only the two indices.
        road.run(store, road.items(base, readFile(base + "/volume"), tag));
        ::_exit(0);
    }
    const std::string volume = otherVolumeFolder();
    if (volume.empty()) GTEST_SKIP() << "no second file system here";
    const std::string trash = volumeTrash(volume);
    // Remembered so that a Trash this test creates is removed at the end, and one that was already
    // there is left.
    const bool trashWasThere = Paths::exists(trash);
    for (size_t r = 0; r < roads().size(); ++r) {
        const Road& road = roads()[r];
        SCOPED_TRACE(road.name);
        bool finished = false;
        int step = 1;
        // Steps are tried from 1 upward until a child runs the whole road without reaching its
        // kill step, with 150 as a bound.
        for (; !finished && step < 150; ++step) {
            SCOPED_TRACE("killed at step " + std::to_string(step));
            const std::string tag = std::to_string(r) + "-" + std::to_string(step);
            const std::string base = TestEnvironment::scratch("road " + tag);
            // Each step has its own folder on the other volume, tagged like its base, so no step
            // sees another's items.
            const std::string itsVolume = volume + "/" + tag;
            ::mkdir(itsVolume.c_str(), 0700);
            writeFile(base + "/volume", itsVolume);
            const std::vector<Item> items = road.items(base, itsVolume, tag);
            for (const Item& item : items) item.make();
            // The restore road needs its items in the store before the child starts, so they are
            // quarantined here and both must have been recorded.
            if (road.prepareInParent) {
                QuarantineService store(storeOf(base));
                waitLoaded(store);
                quarantineAll(store, items);
                ASSERT_EQ(store.items().size(), items.size());
            }

            const pid_t child = TestEnvironment::spawnChild(std::to_string(r) + "/" + std::to_string(step));
            int status = 0;
            ::waitpid(child, &status, 0);
            // A normal exit with 0 means the road ended before the kill step came; any other end
            // must be a SIGKILL, or the step count is meaningless.
            finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!finished) {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            }

            QuarantineService store(storeOf(base));  // the next start
            // The load is where recovery happens, so it must complete before the store is checked.
            ASSERT_TRUE(waitLoaded(store));
            expectEachItemOnce(store, items, trash);
            for (const Item& item : items) {  // the volume's Trash is shared by every step
                FileOperations::shared().removeTree(trash + "/files/" + Paths::lastComponent(item.path));
                FileOperations::shared().removeTree(trash + "/info/" + Paths::lastComponent(item.path) + ".trashinfo");
            }
        }
        // After the loop step is one past the finishing run, so step above 6 means the road
        // finished on run 6 or later, with at least five runs killed before it.
        EXPECT_TRUE(finished) << "the road never ran to its end";
        EXPECT_GT(step, 6) << "too few steps were killed";
    }
    // Items were cleared after each step, so only the folder this test created is left to remove.
    if (!trashWasThere && Paths::exists(trash)) FileOperations::shared().removeTree(trash);
}

TEST(QuarantineRecovery, ADeletionAKillCutShortIsFinishedNotBroughtBack)
{
    // Killed before, between and during the two removals of a Trash item and its info file (the info
    // file goes first): the next start finishes the deletion; nothing comes back into the Trash.
    enum class When { beforeTheRemovals, betweenTheRemovals, duringTheItemsRemoval };
    // folder picks a folder of kFolderFiles files or a single file; purgeAll picks purgeAll over
    // permanentlyDelete; when picks the removal at which the child is killed.
    struct Point {
        const char* name;
        bool folder;
        bool purgeAll;
        When when;
    };
    const Point points[] = {
        {"a file, deleted, before the removals", false, false, When::beforeTheRemovals},
        {"a file, deleted, between the removals", false, false, When::betweenTheRemovals},
        {"a folder, purged, before the removals", true, true, When::beforeTheRemovals},
        {"a folder, purged, between the removals", true, true, When::betweenTheRemovals},
        {"a folder, deleted, during its removal", true, false, When::duringTheItemsRemoval},
        {"a folder, purged, during its removal", true, true, When::duringTheItemsRemoval},
    };
    // Forty files, so the during-removal points kill at the twentieth removal, with half the
    // folder gone and half still there.
    constexpr int kFolderFiles = 40;
    // The parent and the child both name the base by point index, so they use the same store.
    auto baseOf = [](size_t p) { return TestEnvironment::scratch("deletion " + std::to_string(p)); };
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) {
        // The role is just the point's index.
        const Point& point = points[std::stoul(role)];
        QuarantineService store(storeOf(baseOf(std::stoul(role))));
        waitLoaded(store);
        // Copied before the hook is set, since the hook tells the item's removals from the info
        // file's by this record's stored path.
        const QuarantineItem record = store.items().at(0);
        // Counts removals under the item's path for the during-removal points; held by shared
        // pointer and captured by value so the hook keeps its own reference.
        auto removals = std::make_shared<std::atomic<int>>(0);
        // Only removing steps count. Before the removals kills at the first removal of anything.
        // Between kills at the first removal under the item's path, after the info file has gone.
        // During kills at the twentieth removal under it.
        FileOperations::setStepHookForTests([&, removals](FileOperations::Step step, const std::string& path) {
            if (step != FileOperations::Step::removing) return;
            const bool ofItem = path.starts_with(record.quarantinePath);
            if (point.when == When::beforeTheRemovals ||
                (ofItem && point.when == When::betweenTheRemovals) ||
                (ofItem && point.when == When::duringTheItemsRemoval && ++*removals == kFolderFiles / 2))
                ::raise(SIGKILL);
        });
        // Reaching the exit below means no kill happened, which the parent rejects.
        if (point.purgeAll) waitUntilFinished([f = store.purgeAll()] { return f.isFinished(); });
        else waitUntilFinished([f = store.permanentlyDelete(record)] { return f.isFinished(); });
        ::_exit(0);
    }
    for (size_t p = 0; p < std::size(points); ++p) {
        const Point& point = points[p];
        SCOPED_TRACE(point.name);
        const std::string base = baseOf(p);
        const std::string item = base + "/Trash/files/x";
        const std::string info = base + "/Trash/info/x.trashinfo";
        if (point.folder) {
            for (int i = 0; i < kFolderFiles; ++i) writeFile(item + "/f" + std::to_string(i), "f");
        } else {
            writeFile(item, "x");
        }
        // Only the info file's presence matters here; its Path is never visited.
        writeFile(info, "[Trash Info]\nPath=/home/user/x\nDeletionDate=2026-01-01T00:00:00\n");
        {
            // The store of this scope is gone before the child starts, so the child opens the
            // store with the item already recorded.
            QuarantineService store(storeOf(base));
            waitLoaded(store);
            // One unit: the item with its info file as companion.
            await(store.quarantineWalked(std::vector<QuarantineService::WalkedUnit>{
                                             {*WalkedItem::ofPath(item), true, WalkedItem::ofPath(info)}},
                                         QStringLiteral("Trash")));
            ASSERT_EQ(store.items().size(), 1u);
        }
        const pid_t child = TestEnvironment::spawnChild(std::to_string(p));
        int status = 0;
        ::waitpid(child, &status, 0);
        // Every point's hook raises SIGKILL at some removal, so a normal exit means the hook never
        // fired.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        QuarantineService store(storeOf(base));  // the next start
        ASSERT_TRUE(waitLoaded(store));
        // The next start finishes the deletion: no record, nothing in the store folder, no item or
        // info file back in the Trash and no journal left.
        EXPECT_TRUE(store.items().empty());
        EXPECT_TRUE(storeItems(store.quarantineDir()).empty());
        EXPECT_TRUE(entriesOf(base + "/Trash/files").empty()) << "the deleted item came back into the Trash";
        EXPECT_TRUE(entriesOf(base + "/Trash/info").empty());
        EXPECT_FALSE(Paths::exists(store.quarantineDir() + "/" + QuarantineManifest::kJournalFileName));
    }
}
