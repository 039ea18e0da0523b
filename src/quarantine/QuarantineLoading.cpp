// The quarantine store's loading, on its worker: what a stopped batch left is settled, the manifest
// (or the one before it) is read, a journal left behind is merged over it with the deletions it
// announced finished, pairs split by a kill are put together again, and what no record names is
// counted.
#include "quarantine/QuarantineService.h"

#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "quarantine/QuarantineStoreSupport.h"

#include <QHash>
#include <QSet>
#include <cerrno>
#include <dirent.h>
#include <map>
#include <mutex>
#include <fcntl.h>
#include <sys/file.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

using namespace QuarantineStoreSupport;

namespace {
constexpr mode_t kStoreFileMode = 0600;

// The locks this process holds, by folder: the stores of one process over one folder share theirs.
// Never destroyed (AppLifetime.h).
struct HeldLocks {
    std::mutex mutex;
    std::map<std::string, std::weak_ptr<UniqueFd>> byFolder;
};
HeldLocks& heldLocks()
{
    static HeldLocks* const held = new HeldLocks;
    return *held;
}

// Whether the open store folder holds a list: a manifest (or the one before it), or a journal.
bool holdsAList(int folder)
{
    struct stat st;
    using namespace QuarantineManifest;
    for (const std::string& name : {kFileName, kPreviousFileName, kJournalFileName})
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    return false;
}

// The lock held on the folder at `dir` as it is now: none when the folder there is another one
// than the lock's (removed and made again), or none was had.
std::shared_ptr<UniqueFd> heldOn(HeldLocks& held, const std::string& dir)
{
    const QuarantineHeldFolder folder(dir, held.byFolder[dir].lock());
    return folder.unusableWhy().isEmpty() ? folder.lock() : nullptr;
}

// The store is one process's at a time: a run that is quitting may still be moving items into it,
// journalling them, saving its list. Waited for (off the main thread) until `giveUp` says so: then
// nothing. Without `giveUp`, asked once: nothing when another process holds it.
std::shared_ptr<UniqueFd> lockStore(const std::string& dir, const std::function<bool()>& giveUp, int* error = nullptr)
{
    HeldLocks& held = heldLocks();
    const std::lock_guard guard(held.mutex);
    if (std::shared_ptr<UniqueFd> lock = heldOn(held, dir)) return lock;
    auto lock = std::make_shared<UniqueFd>(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int err = lock->valid() ? 0 : errno;
    // Asked again and again rather than waited on: a wait on the lock itself cannot be given up.
    while (lock->valid() && ::flock(lock->get(), LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        if (err != EINTR && err != EWOULDBLOCK) {
            lock->reset();  // not held: never taken for the folder's lock
            break;
        }
        if (err == EWOULDBLOCK && (!giveUp || giveUp())) {
            if (error) *error = err;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(err == EINTR ? 0 : 20));
        err = 0;
    }
    if (error) *error = err;
    held.byFolder[dir] = lock;
    return lock;
}
}  // namespace

std::shared_ptr<UniqueFd> QuarantineService::waitForStore(const std::string& dir, const std::function<bool()>& giveUp)
{
    return lockStore(dir, giveUp);
}

QuarantineService::StoreFolder QuarantineService::holdStoreFolder(const QuarantineFileSystem& files, const std::string& dir)
{
    StoreFolder folder;
    std::shared_ptr<UniqueFd> lock;
    {
        HeldLocks& held = heldLocks();
        const std::lock_guard guard(held.mutex);
        lock = heldOn(held, dir);
    }
    if (!lock) {
        struct stat found;
        const bool wasThere = ::stat(dir.c_str(), &found) == 0 && S_ISDIR(found.st_mode);
        folder.error = makeStoreFolder(files, dir);
        if (folder.error.isEmpty()) {
            int err = 0;
            lock = lockStore(dir, {}, &err);
            if (err == EWOULDBLOCK) folder.error = QStringLiteral("%1 is in use by another process").arg(Paths::display(dir));
            else if (err != 0) folder.error = QStringLiteral("cannot lock %1: %2").arg(Paths::display(dir), FileOperations::errnoText(err));
            // A folder this batch did not make is taken only when it holds no list: one that does is
            // another store's (a copy put in its place, another home's), and its list is never written over.
            else if (wasThere && holdsAList(lock->get()))
                folder.error = QStringLiteral("%1 holds another quarantine list").arg(Paths::display(dir));
            if (!folder.error.isEmpty()) lock.reset();  // let go at once: the folder is not this store's
        }
    }
    folder.held = QuarantineHeldFolder(dir, std::move(lock));
    if (folder.usable()) {
        folder.volume = folder.held.device();
        return folder;
    }
    // The nearest place that is there decides which items are on the folder's file system.
    std::string volume = dir;
    struct stat st;
    while (::stat(volume.c_str(), &st) != 0 && volume != "/") volume = Paths::parentPath(volume);
    folder.volume = st.st_dev;
    return folder;
}

QuarantineService::Loaded QuarantineService::loadStore(const QuarantineFileSystem& files, const QuarantineHeldFolder& held,
                                                      int64_t purgeDays)
{
    const std::string& dir = held.path();
    Loaded loaded;
    // Private names a stopped batch left (a move's copy, an item renamed away) are settled first,
    // so what follows sees every item once.
    RecoveryRecord::resolveLeftovers();
    AtomicFile::removeLeftovers(Paths::join(dir, QuarantineManifest::kFileName));

    std::vector<QuarantineItem> items = readManifest(files, dir, loaded);
    QuarantineManifest::Journal journal;
    const bool journalLeft = readJournal(files, dir, journal, loaded);
    finishDeletions(files, dir, journal.purged, items, journal.entries);

    // Kept in place, in file order.
    size_t kept = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        QuarantineItem& item = items[i];
        if (!isTrustedRecord(dir, item)) {
            Log::notice(Log::deletion(), QStringLiteral("Dropped an untrusted quarantine record (not directly inside the quarantine folder, "
                                                        "or no absolute original path): %1")
                                             .arg(Paths::display(item.quarantinePath)));
            continue;
        }
        if (!mendPair(files, item)) continue;
        item.purgeDays = purgeDays;
        if (kept != i) items[kept] = std::move(item);
        ++kept;
    }
    items.resize(kept);
    if (journalLeft) mergeJournal(files, held, purgeDays, std::move(journal.entries), items, loaded);
    else loaded.items = QuarantineItemList(std::move(items));
    loaded.unrecorded = countUnrecordedItems(dir, loaded.items);
    loaded.realDir = Paths::resolved(dir);
    return loaded;
}

std::vector<QuarantineItem> QuarantineService::readManifest(const QuarantineFileSystem& files, const std::string& dir, Loaded& loaded)
{
    // The records of one manifest file, or nothing with the reason.
    auto read = [&](const std::string& path, int& err, QString& why) {
        std::optional<std::vector<QuarantineItem>> decoded;
        std::string bytes;
        err = readWhole(files, path, bytes);
        why = err ? readError(err) : QString();
        if (err == 0) decoded = QuarantineManifest::decode(bytes, &why);
        if (decoded) loaded.manifestBytes = bytes.size();
        return decoded;
    };
    // Kept for the user instead of being replaced by the next save: set aside, except a file this
    // user may not read (left as root's by a run as root), which is whole and stays as it is.
    auto setAside = [&](const std::string& path, int err, const QString& why) {
        if (err == EACCES || err == EPERM) {
            Log::error(Log::deletion(), QStringLiteral("Quarantine manifest %1 cannot be read (%2); kept as it is, and not "
                                                       "written over").arg(Paths::display(path), why));
            return false;
        }
        const std::string aside = AtomicFile::setAside(path);
        if (aside.empty()) {
            Log::error(Log::deletion(), QStringLiteral("Quarantine manifest unreadable (%1) and cannot be set aside; "
                                                       "it will not be overwritten").arg(why));
            return false;
        }
        Log::error(Log::deletion(), QStringLiteral("Quarantine manifest unreadable (%1); set aside as %2").arg(why, Paths::display(aside)));
        return true;
    };

    const std::string manifestPath = Paths::join(dir, QuarantineManifest::kFileName);
    int err = 0;
    QString why;
    if (std::optional<std::vector<QuarantineItem>> decoded = read(manifestPath, err, why)) {
        ::chmod(manifestPath.c_str(), kStoreFileMode);
        return std::move(*decoded);
    }
    if (err != ENOENT && !setAside(manifestPath, err, why)) loaded.saveBlocked = true;

    // Refused, or missing (a save cut short between its two renames): the list as the save before
    // left it, with the journal merged over it, loses only what that last save alone held.
    const std::string previousPath = Paths::join(dir, QuarantineManifest::kPreviousFileName);
    if (std::optional<std::vector<QuarantineItem>> previous = read(previousPath, err, why)) {
        Log::notice(Log::deletion(), QStringLiteral("Quarantine list read from the manifest before the last save"));
        return std::move(*previous);
    }
    if (err != ENOENT && !setAside(previousPath, err, why)) loaded.saveBlocked = true;
    loaded.manifestBytes = 0;
    return {};
}

bool QuarantineService::readJournal(const QuarantineFileSystem& files, const std::string& dir, QuarantineManifest::Journal& journal,
                                    Loaded& loaded)
{
    const std::string journalPath = Paths::join(dir, QuarantineManifest::kJournalFileName);
    std::string bytes;
    if (const int err = readWhole(files, journalPath, bytes); err != 0) {
        if (err != ENOENT) {
            loaded.journalUnread = true;
            Log::error(Log::deletion(), QStringLiteral("Quarantine journal unreadable (%1); kept").arg(readError(err)));
        }
        return false;
    }
    journal = QuarantineManifest::readJournal(bytes);
    if (journal.unreadableLines > 0) {
        // Only a last line cut short is a write that never finished; anything else may have named
        // an item that moved, so the journal is kept for a person to read.
        loaded.journalDamaged = !journal.onlyTailCutShort;
        Log::notice(Log::deletion(), QStringLiteral("Skipped %1 unreadable quarantine journal lines (%2)")
                                         .arg(journal.unreadableLines)
                                         .arg(loaded.journalDamaged ? QStringLiteral("the journal is kept")
                                                                    : QStringLiteral("a write cut short")));
    }
    return true;
}

void QuarantineService::finishDeletions(const QuarantineFileSystem& files, const std::string& dir, const std::vector<QUuid>& purged,
                                        std::vector<QuarantineItem>& items, std::vector<QuarantineItem>& entries)
{
    if (purged.empty()) return;
    const QSet<QUuid> ids(purged.begin(), purged.end());
    int finished = 0;
    // The user chose to delete these: what a stop left of them goes, never back to the Trash.
    auto finish = [&](QuarantineItem& item) {
        if (!ids.contains(item.id) || !isTrustedRecord(dir, item)) return false;
        QString error;
        for (const std::string* path : {item.companion ? &item.companion->quarantinePath : nullptr, &item.quarantinePath}) {
            if (path && error.isEmpty() && files.exists(*path)) error = files.removeTree(*path);
            if (path == &item.companion->quarantinePath && error.isEmpty()) item.companion.reset();
        }
        if (!error.isEmpty()) {
            Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(error));
            return false;
        }
        ++finished;
        return true;
    };
    std::erase_if(items, finish);
    std::erase_if(entries, finish);
    if (finished > 0) Log::notice(Log::deletion(), QStringLiteral("Finished deleting %1 quarantined items a stop cut short").arg(finished));
}

void QuarantineService::mergeJournal(const QuarantineFileSystem& files, const QuarantineHeldFolder& held, int64_t purgeDays,
                                     std::vector<QuarantineItem> entries, std::vector<QuarantineItem>& items, Loaded& loaded)
{
    const std::string& dir = held.path();
    // An item retried under another name was journalled again: its last entry holds.
    QHash<QUuid, size_t> lastEntry;
    lastEntry.reserve(static_cast<qsizetype>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) lastEntry.insert(entries[i].id, i);
    // The records never move while these look at their paths: the list has room for every entry.
    items.reserve(items.size() + entries.size());
    QSet<QUuid> ids;
    std::unordered_set<std::string_view> stored;
    auto remember = [&](const QuarantineItem& item) {
        ids.insert(item.id);
        stored.insert(item.quarantinePath);
        if (item.companion) stored.insert(item.companion->quarantinePath);
    };
    for (const QuarantineItem& item : items) remember(item);
    int merged = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        QuarantineItem& item = entries[i];
        if (lastEntry.value(item.id) != i || ids.contains(item.id) || stored.count(item.quarantinePath) ||
            (item.companion && stored.count(item.companion->quarantinePath)))
            continue;
        if (!isTrustedRecord(dir, item)) {
            Log::notice(Log::deletion(), QStringLiteral("Dropped an untrusted quarantine journal entry: %1")
                                             .arg(Paths::display(item.quarantinePath)));
            continue;
        }
        if (!mendPair(files, item)) continue;  // the move never happened, or it was undone
        item.purgeDays = purgeDays;
        items.push_back(std::move(item));
        remember(items.back());
        ++merged;
    }
    Log::info(Log::deletion(), QStringLiteral("Quarantine journal merged: %1 of %2 entries recorded").arg(merged).arg(entries.size()));
    entries = {};
    lastEntry = {};
    ids = {};
    stored = {};
    loaded.items = QuarantineItemList(std::move(items));

    // The journal goes once the manifest holds its records; a damaged one is set aside instead.
    if (loaded.saveBlocked) return;
    uint64_t written = 0;
    if (const QString error = writeManifest(held, loaded.items, written); !error.isEmpty()) {
        Log::error(Log::deletion(), QStringLiteral("Quarantine manifest not saved: %1").arg(error));
        return;
    }
    loaded.manifestBytes = written;
    const std::string journalPath = Paths::join(dir, QuarantineManifest::kJournalFileName);
    if (loaded.journalDamaged) {
        const std::string aside = AtomicFile::setAside(journalPath);
        if (aside.empty()) loaded.journalUnread = true;  // kept where it is: no save may remove it
        Log::error(Log::deletion(), QStringLiteral("Quarantine journal with unreadable lines kept as %1")
                                        .arg(Paths::display(aside.empty() ? journalPath : aside)));
        return;
    }
    if (::unlinkat(held.fd(), QuarantineManifest::kJournalFileName.c_str(), 0) != 0 && errno != ENOENT)
        Log::error(Log::deletion(), QStringLiteral("Quarantine journal not removed: %1").arg(FileOperations::errnoText(errno)));
}

bool QuarantineService::mendPair(const QuarantineFileSystem& files, QuarantineItem& item)
{
    const bool itemIn = files.exists(item.quarantinePath);
    if (!item.companion) return itemIn;
    const QuarantineItem::Companion& c = *item.companion;
    const bool companionIn = files.exists(c.quarantinePath);
    if (itemIn && companionIn) return true;
    if (!itemIn) {
        // The item left without it (a restore cut short): the companion follows it out.
        if (companionIn) {
            files.makeFolder(Paths::parentPath(c.originalPath));
            const FileOperations::MoveResult r = files.move(c.quarantinePath, c.originalPath);
            if (r.status == FileOperations::MoveStatus::moved)
                Log::notice(Log::deletion(), kPutBackText.arg(Paths::display(c.originalPath)));
            else
                Log::error(Log::deletion(), QStringLiteral("Quarantine: %1").arg(r.error));
        }
        return false;
    }
    // The companion is in neither place: a deletion removed it and a kill came before the item
    // went (on a full disk the two go unannounced). The item stays, recorded alone, as after a
    // removal that failed past the companion; back in the Trash without it, nothing would list it.
    if (!files.exists(c.originalPath)) {
        Log::notice(Log::deletion(), QStringLiteral("Quarantine: %1 is kept without its companion, which is gone")
                                         .arg(Paths::display(item.quarantinePath)));
        item.companion.reset();
        return true;
    }
    // The item came in and its companion did not. A kill between the two left a record that named
    // the companion, and the start settled it by that record before the store loaded; what is at
    // the companion's place now is not known to be it (a file trashed later has the same name), so
    // it is never taken: the item goes back beside it, or stays alone where its place is taken.
    files.makeFolder(Paths::parentPath(item.originalPath));
    const FileOperations::MoveResult back = files.move(item.quarantinePath, item.originalPath);
    if (back.status == FileOperations::MoveStatus::moved) {
        Log::notice(Log::deletion(), kPutBackText.arg(Paths::display(item.originalPath)));
        return false;
    }
    Log::error(Log::deletion(), kKeptAloneText.arg(Paths::display(item.originalPath), Paths::display(c.originalPath), back.error));
    item.companion.reset();
    return true;
}

int64_t QuarantineService::countUnrecordedItems(const std::string& dir, const QuarantineItemList& items)
{
    std::unordered_set<std::string> named;
    named.reserve(items.size() * 2);
    for (const QuarantineItem& item : items) {
        named.insert(Paths::lastComponent(item.quarantinePath));
        if (item.companion) named.insert(Paths::lastComponent(item.companion->quarantinePath));
    }
    std::vector<std::string> unnamed;
    if (DIR* folder = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(folder)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && !isStoreFile(name) && !named.count(name)) unnamed.push_back(name);
        }
        ::closedir(folder);
    }
    // A Trash item and its info file are one item: "<prefix>_<name>" and "<prefix>_<name>.trashinfo"
    // (the name cut the same way where it is long).
    static const std::string kInfoSuffix = ".trashinfo";
    auto stemOf = [](const std::string& stored) {
        const size_t underscore = stored.find('_');
        return underscore == std::string::npos ? stored : stored.substr(underscore + 1);
    };
    std::set<std::string> itemStems;
    for (const std::string& name : unnamed)
        if (!name.ends_with(kInfoSuffix)) itemStems.insert(stemOf(name));
    int64_t count = 0;
    QStringList names;
    for (const std::string& name : unnamed) {
        names << Paths::display(name);
        if (name.ends_with(kInfoSuffix)) {
            const std::string stem = stemOf(name.substr(0, name.size() - kInfoSuffix.size()));
            const auto at = itemStems.lower_bound(stem);
            const bool cut = name.size() + 4 > kLongestStoredName;  // cut, at most a character short
            if (at != itemStems.end() && (*at == stem || (cut && at->starts_with(stem)))) continue;  // counted with its item
        }
        ++count;
    }
    // Never removed: without a record nothing says where they belong.
    if (count > 0)
        Log::notice(Log::deletion(), QStringLiteral("Quarantine folder holds %1 items that no record names; they are kept: %2")
                                         .arg(count).arg(names.join(QStringLiteral(", "))));
    return count;
}
