#include "platform/RecordSettling.h"

#include "foundation/AppLifetime.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FreedesktopTrash.h"
#include "platform/UniqueFd.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Entry = RecoveryRecord::Entry;
using Match = FileSystemId::Match;
using MoveStatus = FileOperations::MoveStatus;
const QString kMoveUndoneText = QStringLiteral("%1 stays in its place: its move did not finish");

// What settling one entry came to: settled once none of its private names is left; otherwise
// `left` is the private path its item may wait under (empty when it waits under none).
struct Settled {
    bool settled = true;
    std::string left;
};

// Whether the entry of status `st`, found in a folder on `folder`, is the one a record names: its
// file system and inode, its type, and for a regular file also its size and time when the record
// holds them.
bool isRecordedEntry(const struct stat& st, const FileSystemId& folder, const Entry& e)
{
    if (FileSystemId::ofEntry(st, folder).against(e.fileSystem()) != Match::same || st.st_ino != e.identity.inode ||
        (e.type != 0 && (st.st_mode & S_IFMT) != e.type))
        return false;
    // The device may be another one now: size and time are what tell a later file.
    const FileIdentity now = FileIdentity::of(st);
    return !e.contentRecorded || !S_ISREG(st.st_mode) || (now.size == e.identity.size && now.mtimeNs == e.identity.mtimeNs);
}

// A folder of a left record's entry, opened by its path. `here` when it is on the file system the
// record names for it (or the record names none); otherwise another file system is at that path (a
// volume that is away with its mount point left, or another disk mounted there): the absence of a
// private name there says nothing, and nothing there is removed.
struct RecordedFolder {
    std::string path;
    UniqueFd fd;
    FileSystemId found;
    Match match = Match::same;
    bool here = false;

    RecordedFolder(std::string folder, const FileSystemId& recorded) : path(std::move(folder)), fd(FileOperations::openFolder(path))
    {
        found = FileSystemId::ofOpen(fd.get());
        if (!found.isRecorded()) fd.reset();
        match = recorded.isRecorded() ? found.against(recorded) : Match::same;
        here = fd.valid() && match == Match::same;
    }
    bool reached() const { return fd.valid(); }
    int get() const { return fd.get(); }
    bool has(const std::string& name) const { return fd.valid() && FileOperations::existsAt(fd.get(), name); }
    Settled left(const std::string& name) const { return {false, Paths::join(path, name)}; }
    // Settled once `name` is not in it, which counts only here.
    Settled unless(const std::string& name) const
    {
        struct stat st;
        if (here && ::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return {};
        return left(name);
    }
    // The private name `away` in a folder that is not here: what is under it goes back under `name`
    // (never replacing, else beside it), never removed. That settles the entry only where the record
    // knows the folder by its device alone: the find then shows the recorded disk back under another
    // number. On another file system by its stable id, the recorded one may still come back with its
    // own; and not found, the item may be on the disk that is away.
    Settled putBackFound(const std::string& away, const std::string& name, const std::string& itemPath) const
    {
        if (!has(away) || FileOperations::putBackQuietly(fd.get(), away, fd.get(), name, itemPath).empty()) return left(away);
        Log::notice(Log::deletion(), QStringLiteral("Put back %1: found on another file system than its record names, where "
                                                    "nothing is removed")
                                         .arg(Paths::display(itemPath)));
        return match == Match::otherDevice ? Settled{} : left(away);
    }
};

// A removal's item under its private name `away`; for an info file, `item` is the Trash item it
// goes with and `itemAway` that item's private name.
Settled settleRemoval(const Entry& e, const std::string& away, const Entry* item, const std::string& itemAway)
{
    const std::string entry = Paths::lastComponent(e.path);
    // Not reachable now (a volume that is away, a folder renamed): nothing is removed, and the
    // entry stays recorded for a later start.
    const RecordedFolder dir(Paths::parentPath(e.path), e.folder);
    if (!dir.here) return dir.putBackFound(away, entry, e.path);
    struct stat st;
    if (::fstatat(dir.get(), away.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Chosen for removal and renamed away: finished while it is that entry; anything else goes back.
        if (isRecordedEntry(st, dir.found, e)) {
            if (const QString err = FileOperations::removeEntryAt(dir.get(), away, e.path, &st); !err.isEmpty()) {
                Log::error(Log::deletion(), err);
                if (!AppLifetime::stopRequested() && FileOperations::existsAt(dir.get(), away))
                    FileOperations::putBackQuietly(dir.get(), away, dir.get(), entry, e.path);
            } else {
                Log::notice(Log::deletion(), QStringLiteral("Finished removing %1").arg(Paths::display(e.path)));
            }
        } else {
            FileOperations::putBackQuietly(dir.get(), away, dir.get(), entry, e.path);
        }
    }
    if (Settled s = dir.unless(away); !s.settled || !item) return s;
    // An info file goes once the Trash item it describes went: never while the item is anywhere,
    // and never another one that took its name (and perhaps its inode number) since.
    struct stat itemSt;
    if (::fstatat(dir.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !isRecordedEntry(st, dir.found, e)) return {};
    const RecordedFolder itemDir(Paths::parentPath(item->path), item->folder);
    if (!itemDir.here) return {false, {}};
    if (::fstatat(itemDir.get(), Paths::lastComponent(item->path).c_str(), &itemSt, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::fstatat(itemDir.get(), itemAway.c_str(), &itemSt, AT_SYMLINK_NOFOLLOW) == 0)
        return {};
    if (const QString err = FileOperations::removeEntryAt(dir.get(), entry, e.path, &st); err.isEmpty())
        Log::notice(Log::deletion(), QStringLiteral("Removed %1: its Trash item is gone").arg(Paths::display(e.path)));
    else
        Log::error(Log::deletion(), err);
    return {};
}

// A move's source under its private name `away`, and its copy `copy` in the target's folder.
Settled settleMove(const Entry& e, const std::string& away, const std::string& copy)
{
    const std::string entry = Paths::lastComponent(e.path);
    const std::string targetName = Paths::lastComponent(e.target);
    const RecordedFolder from(Paths::parentPath(e.path), e.folder);
    if (e.target.empty()) {  // nowhere to look for a copy: the source goes back under its own name
        if (!from.here) return from.putBackFound(away, entry, e.path);
        if (from.has(away)) FileOperations::renameAtWithoutReplacing(from.get(), away, from.get(), entry);
        return from.unless(away);
    }
    const RecordedFolder to(Paths::parentPath(e.target), e.targetFolder);
    // Whether the move finished cannot be told without its target's folder: nothing is touched.
    if (!to.reached()) return from.here && !from.has(away) ? to.left(copy) : from.left(away);
    if (!to.here) {
        // Another file system at the target's folder: nothing there is removed, and whether the move
        // finished cannot be told from it. The source renamed away goes back, never removed, once
        // that folder shows the move's work: its copy there (complete, since the source is renamed
        // away only after the copy is flushed) goes back under the target's name, or the target is
        // there. Otherwise both wait for the disk, and so does a copy whose source is at its name
        // (it may be cut short).
        if (!from.has(away)) return to.left(copy);
        const bool copyThere = to.has(copy);
        if (!copyThere && !to.has(targetName)) return from.left(away);
        const Settled copySettled = copyThere ? to.putBackFound(copy, targetName, e.target) : to.left(copy);
        if (to.has(copy)) return copySettled;  // it could not go back: the source stays as it is
        if (!from.here) {
            const Settled source = from.putBackFound(away, entry, e.path);
            return source.settled ? copySettled : source;
        }
        FileOperations::putBackQuietly(from.get(), away, from.get(), entry, e.path);
        const Settled source = from.unless(away);
        return source.settled ? copySettled : source;
    }
    // A copy under its private name was never renamed into place: the move did not happen. The
    // source is whole meanwhile (at its name or under its private one), so the copy always goes.
    const bool copyLeft = to.has(copy);
    if (copyLeft) {
        if (const QString err = FileOperations::removeEntryAt(to.get(), copy, Paths::join(to.path, copy), nullptr, false);
            !err.isEmpty())
            Log::error(Log::deletion(), err);
    }
    if (!from.here) {
        // Another file system at the source's folder: a source found there goes back, never removed.
        if (Settled s = to.unless(copy); !s.settled) return s;
        return from.putBackFound(away, entry, e.path);
    }
    struct stat st;
    if (::fstatat(from.get(), away.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool targetThere = to.has(targetName);
        if (!copyLeft && targetThere && isRecordedEntry(st, from.found, e)) {
            // The copy is in place: the source goes, as the move would have done.
            if (const QString err = FileOperations::removeEntryAt(from.get(), away, e.path, &st); !err.isEmpty()) {
                Log::error(Log::deletion(), err);
                if (!AppLifetime::stopRequested() && from.has(away))
                    FileOperations::putBackQuietly(from.get(), away, from.get(), entry, e.path);
            } else {
                Log::notice(Log::deletion(), QStringLiteral("Finished moving %1 to %2").arg(Paths::display(e.path), Paths::display(e.target)));
            }
        } else if (!copyLeft && !targetThere) {
            // Neither the copy nor the target: the source is the only one, and goes back under its own
            // name only, never beside it; while that name is taken it stays recorded.
            if (FileOperations::renameAtWithoutReplacing(from.get(), away, from.get(), entry) == 0)
                Log::notice(Log::deletion(), kMoveUndoneText.arg(Paths::display(e.path)));
        } else {
            FileOperations::putBackQuietly(from.get(), away, from.get(), entry, e.path);
            Log::notice(Log::deletion(), kMoveUndoneText.arg(Paths::display(e.path)));
        }
    }
    if (Settled s = to.unless(copy); !s.settled) return s;
    return from.unless(away);
}

// A Trash item and its info file moved as a pair (`companion` recorded after `item`), after each
// entry's own names are settled.
Settled settlePair(const Entry& item, const Entry& companion)
{
    if (item.target.empty() || companion.target.empty()) return {};
    const RecordedFolder itemTo(Paths::parentPath(item.target), item.targetFolder);
    const RecordedFolder companionTo(Paths::parentPath(companion.target), companion.targetFolder);
    const RecordedFolder companionFrom(Paths::parentPath(companion.path), companion.folder);
    // What is missing counts, and what goes back goes, only in the folders the record names.
    if (!itemTo.here || !companionTo.here || !companionFrom.here || !RecordedFolder(Paths::parentPath(item.path), item.folder).here)
        return {false, {}};
    const bool itemIn = itemTo.has(Paths::lastComponent(item.target));
    const bool companionIn = companionTo.has(Paths::lastComponent(companion.target));
    if (itemIn == companionIn) return {};  // together, both moved or neither
    const FileOperations& files = FileOperations::shared();
    if (!itemIn) {
        // The info file came without its item: it goes back to its place.
        const FileOperations::MoveResult back = files.move(companion.target, companion.path);
        if (back.status == MoveStatus::moved)
            Log::notice(Log::deletion(), QStringLiteral("Put back %1").arg(Paths::display(companion.path)));
        else
            Log::error(Log::deletion(), back.error);
        return {};
    }
    // The item moved and its info file did not: the info file follows only while it is the entry
    // the record names, never another one put at its place since (a file trashed later).
    struct stat st, folder;
    const std::string companionName = Paths::lastComponent(companion.path);
    if (::fstatat(companionFrom.get(), companionName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        isRecordedEntry(st, companionFrom.found, companion) && ::fstat(companionFrom.get(), &folder) == 0) {
        WalkedItem recorded;
        recorded.path = companion.path;
        recorded.root = Paths::parentPath(companion.path);
        recorded.rootDevice = folder.st_dev;
        recorded.rootStableId = companionFrom.found.stable;
        recorded.rootInode = folder.st_ino;
        recorded.identity = FileIdentity::of(st);
        recorded.type = st.st_mode & S_IFMT;
        const FileOperations::MoveResult r = files.moveWalked(recorded, FileOperations::MoveTarget::at(companion.target));
        if (r.status == MoveStatus::moved) {
            Log::notice(Log::deletion(),
                        QStringLiteral("%1 followed %2").arg(Paths::display(companion.path), Paths::display(item.path)));
            return {};
        }
        Log::error(Log::deletion(), r.error);
    }
    // Otherwise the item goes back beside it when its place is free, else it stays where it is, alone.
    const FileOperations::MoveResult back = files.move(item.target, item.path);
    if (back.status == MoveStatus::moved)
        Log::notice(Log::deletion(), QStringLiteral("Put back %1: its info file did not follow").arg(Paths::display(item.path)));
    else
        Log::error(Log::deletion(), QStringLiteral("%1 stays at %2 without its info file: %3")
                                        .arg(Paths::display(item.path), Paths::display(item.target), back.error));
    return {};
}

// The lines this process has named waiting records with. Never destroyed (AppLifetime.h).
std::mutex& namedMutex()
{
    static auto* const mutex = new std::mutex;
    return *mutex;
}
std::set<QString>& named()
{
    static auto* const lines = new std::set<QString>;
    return *lines;
}
}  // namespace

std::vector<RecordSettling::Waiting> RecordSettling::settle(const std::string& token, const std::vector<Entry>& entries)
{
    std::vector<Settled> settled(entries.size());
    auto partner = [&](size_t i) -> const Entry* {
        const long p = entries[i].pairedWith;
        return p >= 0 && static_cast<size_t>(p) < i ? &entries[static_cast<size_t>(p)] : nullptr;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::string away = RecoveryRecord::awayNameOf(token, i);
        const Entry* item = partner(i);
        const size_t p = item ? static_cast<size_t>(e.pairedWith) : 0;
        switch (e.kind) {
        case RecoveryRecord::Kind::remove:
            settled[i] = settleRemoval(e, away, item, item ? RecoveryRecord::awayNameOf(token, p) : std::string());
            break;
        case RecoveryRecord::Kind::move:
            settled[i] = settleMove(e, away, RecoveryRecord::copyNameOf(away));
            // A pair is mended once both of its moves are as far as they go alone.
            if (item && item->kind == RecoveryRecord::Kind::move && settled[i].settled && settled[p].settled)
                settled[i] = settlePair(*item, e);
            break;
        case RecoveryRecord::Kind::trash:
            if (!FreedesktopTrash::removeOrphanedInfo(e.path, e.folder)) settled[i] = {false, {}};
            break;
        }
    }
    std::vector<Waiting> waiting;
    for (size_t i = 0; i < settled.size(); ++i)
        if (!settled[i].settled) waiting.push_back({i, std::move(settled[i].left)});
    return waiting;
}

void RecordSettling::logWaiting(const std::string& recordPath, const std::vector<Entry>& entries, const std::vector<Waiting>& waiting)
{
    QStringList lines{QStringLiteral("The unfinished-work record %1 cannot be settled yet: %2 of its %3 entries wait for a later start")
                          .arg(Paths::display(recordPath))
                          .arg(waiting.size())
                          .arg(entries.size())};
    // Where a person finds an item that waits, and only a name that is there.
    for (const Waiting& w : waiting) {
        struct stat st;
        if (w.keptAs.empty() || w.entry >= entries.size() || ::lstat(w.keptAs.c_str(), &st) != 0) continue;
        lines << QStringLiteral("%1 waits as %2").arg(Paths::display(entries[w.entry].path), Paths::display(w.keptAs));
    }
    {
        const std::lock_guard lock(namedMutex());
        if (!named().insert(lines.join(QLatin1Char('\n'))).second) return;
    }
    for (const QString& line : lines) Log::error(Log::deletion(), line);
}

void RecordSettling::newStartForTests()
{
    const std::lock_guard lock(namedMutex());
    named().clear();
}
