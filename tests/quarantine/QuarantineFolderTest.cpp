// The store's folder as a batch finds it: gone since the store started, replaced by another folder,
// or never had, it is made again (0700) and locked before anything moves, so its items are recorded
// and restorable, never sent to the Trash. Where it cannot be made (a full ext4 home, a home its user
// cannot write), a folder that is gone is no other volume: items on the home's file system stay where
// they are and fail, the log names why the folder cannot be made, and only an item truly on another
// volume goes to that volume's Trash. A batch keeps to the folder it holds until its last item: one
// moved aside mid-batch takes the items that reached it, with their records, and the rest stay
// where they are; a folder put in its place takes nothing, and one holding another store's list is
// never written over, also by the store's saves.
#include "QuarantineTestSupport.h"

#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineService.h"
#include "support/FullHome.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QuarantineTest;
using TestEnvironment::writeFile;

namespace {
const QString kDeletion = QStringLiteral("com.tarnby.app.delete");
const char kInfo[] = "[Trash Info]\nPath=/home/user/Documents/notes\nDeletionDate=2020-01-01T00:00:00\n";

std::string desktopTrash() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }

// A freedesktop Trash item "files/<name>" with its info file, as a Smart Clean of the Trash hands it over.
QuarantineService::WalkedUnit trashUnit(const std::string& trash, const std::string& name, const std::string& bytes)
{
    const std::string item = writeFile(trash + "/files/" + name, bytes);
    const std::string info = writeFile(trash + "/info/" + name + ".trashinfo", kInfo);
    return {*WalkedItem::ofPath(item), true, WalkedItem::ofPath(info)};
}

// Whether another process can take the lock the store takes on `folder`.
bool anotherProcessCanLock(const std::string& folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::_exit(fd < 0 ? 2 : ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the child could not open " << folder;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
}  // namespace

TEST(QuarantineFolder, AFolderGoneOrNotTheLockedOneIsMadeAgainAndLockedBeforeABatch)
{
    enum class Before { removed, replaced, neverMade };
    struct Case {
        const char* name;
        Before before;
    };
    const Case cases[] = {
        {"removed while the store runs", Before::removed},
        {"replaced by another folder", Before::replaced},
        {"missing when the store started", Before::neverMade},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = TestEnvironment::scratch(c.name);
        // Never made at the start: its parent was a file then.
        const std::string parent = c.before == Before::neverMade ? base + "/blocked" : base;
        const std::string dir = parent + "/" + QuarantineService::kFolderName;
        if (c.before == Before::neverMade) writeFile(parent, "in the way");
        const std::string doc = writeFile(base + "/docs/report.txt", std::string(3000, 'r'));
        const QuarantineService::WalkedUnit pair = trashUnit(desktopTrash(), std::string("notes ") + c.name, "trashed notes");
        const std::string trashItem = pair.item.path;
        const FullHome::Snapshot trashBefore = FullHome::snapshotOf(desktopTrash());

        QuarantineService store(dir);
        ASSERT_TRUE(waitLoaded(store));
        EXPECT_EQ(Paths::exists(dir), c.before != Before::neverMade);
        switch (c.before) {
        case Before::removed: EXPECT_EQ(FileOperations::shared().removeTree(dir), QString()); break;
        case Before::replaced:
            EXPECT_EQ(FileOperations::shared().removeTree(dir), QString());
            ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
            ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
            break;
        case Before::neverMade:
            ASSERT_EQ(::unlink(parent.c_str()), 0);
            ASSERT_EQ(::mkdir(parent.c_str(), 0755), 0);
            break;
        }

        const std::vector<QuarantineService::WalkedUnit> units{{*WalkedItem::ofPath(doc), false, {}}, pair};
        const QuarantineService::QuarantineResult r = await(store.quarantineWalked(units, QStringLiteral("Smart Clean")));
        EXPECT_EQ(r.moved, 2);
        EXPECT_EQ(r.movedPaths, (std::set<std::string>{doc, trashItem}));
        EXPECT_FALSE(store.lastResultFailed()) << store.lastResult()->toStdString();
        EXPECT_EQ(modeOf(dir), 0700u);
        EXPECT_FALSE(anotherProcessCanLock(dir)) << "the folder made again is not locked";
        // In the folder with their records, journalled there and saved there; the Trash gave up
        // only the pair.
        ASSERT_EQ(store.items().size(), 2u);
        EXPECT_EQ(storeItems(dir).size(), 3u);
        EXPECT_EQ(readFile(dir + "/" + QuarantineManifest::kFileName), QuarantineManifest::encode(store.items()).toStdString());
        EXPECT_FALSE(Paths::exists(dir + "/" + QuarantineManifest::kJournalFileName));
        FullHome::Snapshot trashWithoutPair = trashBefore;
        trashWithoutPair.erase(trashItem);
        trashWithoutPair.erase(pair.companion->path);
        EXPECT_EQ(FullHome::snapshotOf(desktopTrash()), trashWithoutPair);

        for (const QuarantineItem& item : store.items().toVector()) EXPECT_TRUE(await(store.restore(item)));
        EXPECT_EQ(readFile(doc), std::string(3000, 'r'));
        EXPECT_EQ(FullHome::snapshotOf(desktopTrash()), trashBefore);
        EXPECT_TRUE(storeItems(dir).empty());
    }
}

TEST(QuarantineFolder, AFolderThatCannotBeMadeTakesNothingAndOnlyAnotherVolumeGoesToItsTrash)
{
    enum class Home { fullExt4, notWritable };
    struct Case {
        std::string name;
        FullHome::State state;
        Home home;
        bool otherTrash;  // the other volume has a Trash its user can make
        const char* why;  // the folder's own error
    };
    const Case cases[] = {
        {"ext4 full at the first start", {Disk::ext4, FullHome::Reserve::none, true}, Home::fullExt4, true, "No space left on device"},
        {"a home its user cannot write", {Disk::tmpfs, FullHome::Reserve::none, true}, Home::notWritable, true, "Permission denied"},
        {"a home its user cannot write, and no Trash on the other volume", {Disk::tmpfs, FullHome::Reserve::none, true},
         Home::notWritable, false, "Permission denied"},
    };
    const bool mounted = FullHome::eachRow(cases, [&](const Case& c, FullHome::Row& row) {
        row.mount();
        const std::string home = row.home();
        const std::string dir = row.path(QuarantineService::kFolderName);
        // Two in the home, by walk and by path; a Trash item with its info file; two on another volume.
        const std::string doc = writeFile(row.path("Documents/report.txt"), std::string(3000, 'r'));
        const std::string cache = writeFile(row.path(".cache/app/cache.bin"), std::string(2000, 'c'));
        writeFile(row.path(".local/share/Trash/files/notes"), "trashed notes");
        writeFile(row.path(".local/share/Trash/info/notes.trashinfo"), kInfo);
        const std::string other = TestEnvironment::scratch(c.name + " other volume");
        if (::mount("tmpfs", other.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0) return false;
        const std::string otherWalked = writeFile(other + "/work/old.iso", "iso bytes");
        const std::string otherPath = writeFile(other + "/work/old.log", "log bytes");
        // The user's own folder there; the volume's top is theirs only where they may make its Trash.
        for (const std::string& p : {other + "/work", otherWalked, otherPath}) {
            EXPECT_EQ(::chown(p.c_str(), nobodyUid(), nobodyGid()), 0);
        }
        if (c.otherTrash) {
            EXPECT_EQ(::chown(other.c_str(), nobodyUid(), nobodyGid()), 0);
        }
        if (c.home == Home::fullExt4) {
            if (!row.fill()) return false;
        } else {
            EXPECT_EQ(::chown(row.path("Documents").c_str(), nobodyUid(), nobodyGid()), 0);
            for (const char* p : {"Documents/report.txt", ".cache/app", ".cache/app/cache.bin", ".local/share/Trash",
                                  ".local/share/Trash/files", ".local/share/Trash/files/notes", ".local/share/Trash/info",
                                  ".local/share/Trash/info/notes.trashinfo"}) {
                EXPECT_EQ(::chown(row.path(p).c_str(), nobodyUid(), nobodyGid()), 0) << p;
            }
            EXPECT_EQ(::chown(home.c_str(), 0, 0), 0);
            if (!becomeNobody()) return false;
        }
        auto homeAsItIs = [&] {
            FullHome::Snapshot s = FullHome::snapshotOf(home);
            std::erase_if(s, [&](const auto& entry) {
                return Paths::isSameOrBelow(entry.first, Paths::parentPath(RecoveryRecord::folder())) ||
                       Paths::isSameOrBelow(entry.first, row.path(".config/tarnby"));
            });
            return s;
        };

        QuarantineService store(dir);
        EXPECT_TRUE(waitLoaded(store));
        EXPECT_FALSE(Paths::exists(dir));
        const FullHome::Snapshot before = homeAsItIs();
        const QuarantineService::WalkedUnit pair{*WalkedItem::ofPath(row.path(".local/share/Trash/files/notes")), true,
                                                 WalkedItem::ofPath(row.path(".local/share/Trash/info/notes.trashinfo"))};
        LogCapture log;
        const std::vector<QuarantineService::WalkedUnit> units{
            {*WalkedItem::ofPath(doc), false, {}}, pair, {*WalkedItem::ofPath(otherWalked), false, {}}};
        const QuarantineService::QuarantineResult walked = await(store.quarantineWalked(units, QStringLiteral("Smart Clean")));
        const QString walkedSentence = store.lastResult().value_or(QString());
        const QuarantineService::QuarantineResult byPath = await(store.quarantine({cache, otherPath}, QStringLiteral("Smart Clean")));

        // Nothing in the home moved, nothing went into the desktop Trash, and no folder was made.
        EXPECT_EQ(homeAsItIs(), before);
        EXPECT_FALSE(Paths::exists(dir));
        EXPECT_TRUE(store.items().empty());
        const std::string otherTrash = other + "/.Trash-" + std::to_string(nobodyUid());
        using PathSet = std::set<std::string>;
        if (c.otherTrash) {
            EXPECT_EQ(walked.movedPaths, PathSet{otherWalked});
            EXPECT_EQ(byPath.movedPaths, PathSet{otherPath});
            EXPECT_EQ(readFile(otherTrash + "/files/old.iso"), "iso bytes");
            EXPECT_EQ(readFile(otherTrash + "/files/old.log"), "log bytes");
        } else {
            EXPECT_TRUE(walked.movedPaths.empty());
            EXPECT_TRUE(byPath.movedPaths.empty());
            EXPECT_EQ(readFile(otherWalked), "iso bytes");
            EXPECT_EQ(readFile(otherPath), "log bytes");
        }
        EXPECT_EQ(walked.moved, int64_t(walked.movedPaths.size()));
        EXPECT_EQ(byPath.moved, int64_t(byPath.movedPaths.size()));
        EXPECT_EQ(walked.size, c.otherTrash ? 9u : 0u);
        // Each item left in place counts as failed.
        EXPECT_TRUE(walkedSentence.endsWith(QuarantineService::kFailedSuffixFormat.arg(c.otherTrash ? 2 : 3))) << walkedSentence.toStdString();
        EXPECT_TRUE(store.lastResult()->endsWith(QuarantineService::kFailedSuffixFormat.arg(c.otherTrash ? 1 : 2)));
        EXPECT_TRUE(store.lastResultFailed());

        // Once a batch, the folder's own error; never the journal's missing file.
        const QStringList lines = log.messages(kDeletion);
        const QStringList unavailable = lines.filter(QStringLiteral("Quarantine folder unavailable"));
        EXPECT_EQ(unavailable.size(), 2) << lines.join('\n').toStdString();
        for (const QString& line : unavailable) {
            EXPECT_TRUE(line.contains(QLatin1String(c.why))) << line.toStdString();
            EXPECT_TRUE(line.contains(QString::fromStdString(dir))) << line.toStdString();
        }
        EXPECT_TRUE(lines.filter(QLatin1String("No such file or directory")).isEmpty()) << lines.join('\n').toStdString();
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

TEST(QuarantineFolder, ABatchKeepsToTheFolderItHoldsWhenItsPathChangesMidBatch)
{
    enum class Then { removed, emptyFolder, plainFile, anotherStore };
    struct Case {
        const char* name;
        Then then;
        bool nextBatchTakesIt;  // a later batch holds the folder at the path again
    };
    const Case cases[] = {
        {"moved aside", Then::removed, true},
        {"replaced by an empty folder", Then::emptyFolder, true},
        {"replaced by a plain file", Then::plainFile, false},
        {"replaced by another store's folder", Then::anotherStore, false},
    };
    // More than the first chunk of the journal, so that later chunks are prepared after the change.
    constexpr int kItems = 300;
    constexpr int kChangedAt = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = TestEnvironment::scratch(std::string("held ") + c.name);
        const std::string dir = base + "/" + QuarantineService::kFolderName;
        const std::string aside = base + "/quarantine moved aside";
        const std::string otherList = "[]";
        const std::string otherJournal = "{\"other\":\"store\"}\n";
        const std::vector<std::string> ownFiles{QuarantineManifest::kJournalFileName, QuarantineManifest::kFileName};
        std::vector<QuarantineService::WalkedUnit> units;
        std::vector<std::string> paths;
        for (int i = 0; i < kItems; ++i) {
            paths.push_back(writeFile(base + "/cache/file-" + std::to_string(i), "bytes " + std::to_string(i)));
            units.push_back({*WalkedItem::ofPath(paths.back()), false, {}});
        }
        const FullHome::Snapshot trashBefore = FullHome::snapshotOf(desktopTrash());

        auto store = std::make_unique<QuarantineService>(dir);
        ASSERT_TRUE(waitLoaded(*store));
        // Once, as the item is checked and before it moves: the folder goes aside and something else
        // may take its name.
        std::atomic<int> checked{0};
        FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string&) {
            if (step != FileOperations::Step::checked || ++checked != kChangedAt) return;
            EXPECT_EQ(::rename(dir.c_str(), aside.c_str()), 0);
            switch (c.then) {
            case Then::removed: break;
            case Then::emptyFolder: EXPECT_EQ(::mkdir(dir.c_str(), 0700), 0); break;
            case Then::plainFile: writeFile(dir, "not a folder"); break;
            case Then::anotherStore:
                writeFile(dir + "/" + QuarantineManifest::kFileName, otherList);
                writeFile(dir + "/" + QuarantineManifest::kJournalFileName, otherJournal);
                break;
            }
        });
        LogCapture log;
        const QuarantineService::QuarantineResult r = await(store->quarantineWalked(units, QStringLiteral("Smart Clean")));
        FileOperations::setStepHookForTests({});
        const QString sentence = store->lastResult().value_or(QString());

        // The items that reached the held folder went into it, wherever it is now; the rest stay.
        EXPECT_EQ(r.moved, kChangedAt);
        EXPECT_EQ(r.moved, int64_t(r.movedPaths.size()));
        const std::set<std::string> inHeld(paths.begin(), paths.begin() + kChangedAt);
        EXPECT_EQ(r.movedPaths, inHeld);
        auto notInPlace = [&](int from) {
            std::vector<std::string> out;
            for (int i = from; i < kItems; ++i)
                if (readFile(paths[size_t(i)]) != "bytes " + std::to_string(i)) out.push_back(paths[size_t(i)]);
            return out;
        };
        EXPECT_EQ(notInPlace(kChangedAt), std::vector<std::string>{});
        EXPECT_EQ(FullHome::snapshotOf(desktopTrash()), trashBefore) << "an item went to the Trash";
        EXPECT_TRUE(store->lastResultFailed());
        EXPECT_TRUE(sentence.contains(QuarantineService::kFailedSuffixFormat.arg(kItems - kChangedAt))) << sentence.toStdString();
        EXPECT_TRUE(sentence.endsWith(QuarantineService::kNotSavedSuffix)) << sentence.toStdString();
        EXPECT_EQ(log.messages(kDeletion).filter(QStringLiteral("Quarantine stopped:")).size(), 1);
        switch (c.then) {
        case Then::removed: EXPECT_FALSE(Paths::exists(dir)); break;
        case Then::emptyFolder: EXPECT_TRUE(entriesOf(dir).empty()); break;
        case Then::plainFile: EXPECT_EQ(readFile(dir), "not a folder"); break;
        case Then::anotherStore:
            EXPECT_EQ(entriesOf(dir), ownFiles);
            break;
        }

        // Deletions and saves keep to the folder the store holds: a purge there removes nothing, and
        // says the list could not be saved.
        const QuarantineService::PurgeResult purged = await(store->purgeAll());
        EXPECT_EQ(purged.purged, 0);
        EXPECT_EQ(store->items().size(), size_t(kChangedAt));
        EXPECT_TRUE(store->lastResultFailed());
        EXPECT_TRUE(store->lastResult()->endsWith(QuarantineService::kNotSavedSuffix)) << store->lastResult()->toStdString();

        // A later batch holds the folder again only where it may: one with another store's list is not taken.
        const std::string later = writeFile(base + "/later.log", "later");
        const QuarantineService::QuarantineResult next =
            await(store->quarantineWalked({{*WalkedItem::ofPath(later), false, {}}}, QStringLiteral("Smart Clean")));
        EXPECT_EQ(next.moved, c.nextBatchTakesIt ? 1 : 0);
        EXPECT_EQ(Paths::exists(later), !c.nextBatchTakesIt);
        if (c.then == Then::anotherStore) {
            EXPECT_TRUE(log.contains(kDeletion, QStringLiteral("holds another quarantine list")));
            EXPECT_EQ(readFile(dir + "/" + QuarantineManifest::kFileName), otherList);
            EXPECT_EQ(readFile(dir + "/" + QuarantineManifest::kJournalFileName), otherJournal);
            EXPECT_EQ(entriesOf(dir), ownFiles);
        }
        EXPECT_EQ(FullHome::snapshotOf(desktopTrash()), trashBefore);
        store.reset();

        // The folder moved back: every item that reached it is recorded there, and restores.
        if (c.then == Then::plainFile) {
            ASSERT_EQ(::unlink(dir.c_str()), 0);
        } else if (Paths::exists(dir)) {
            ASSERT_EQ(::rename(dir.c_str(), (base + "/put aside").c_str()), 0);
        }
        ASSERT_EQ(::rename(aside.c_str(), dir.c_str()), 0);
        QuarantineService back(dir);
        ASSERT_TRUE(waitLoaded(back));
        std::set<std::string> recorded;
        for (const QuarantineItem& item : back.items()) recorded.insert(item.originalPath);
        EXPECT_EQ(recorded, inHeld);
        EXPECT_EQ(back.unrecordedItemCount(), 0);
        for (const QuarantineItem& item : back.items().toVector()) EXPECT_TRUE(await(back.restore(item)));
        EXPECT_EQ(notInPlace(0), std::vector<std::string>{});
    }
}

