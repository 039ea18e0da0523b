// The one safe way to move and remove the user's files, for every module: moves that never replace
// anything (across volumes through a temporary copy that cannot half-happen), removal that never
// follows a link nor enters a mount point, sizes that do not follow links, and the user's freedesktop
// Trash. Stateless: use FileOperations::shared() from any thread, or hold a subclass whose seams a
// test overrides to fake a device boundary or make one step fail.
//
//   const FileOperations& files = FileOperations::shared();
//   if (auto r = files.move(from, to); r.status != FileOperations::MoveStatus::moved) report(r.error);
//   auto r = files.moveWalked(walkedItem, FileOperations::MoveTarget::trash());  // only what the walk saw
//   RecoveryRecord record(entries);                         // one record for a batch
//   files.removeWalked(walkedItem, record.slot(i));
//
// Paths are absolute file-system bytes. Every error is a sentence for the user, and a failure
// leaves the item where it was (or says exactly what is left where).
//
// How an item is acted on, and what a kill at any step leaves:
// - Only the entry that was checked is acted on. A walked item is reached again below its walk's
//   root through descriptors (no link, no other mount on the way) and must have the identity the
//   walk recorded; what is copied is read through the descriptor whose device and inode were
//   compared; whatever is renamed is checked again after the rename, and an entry exchanged in
//   meanwhile goes back (under a free name made from its own when its name was taken: "changed").
// - Removal for good renames the item to a private name in its own folder first, checks it there,
//   and only then removes it through descriptors; what a failure part-way leaves goes back.
// - A cross-volume move copies under a private name in the target's folder and flushes the copy,
//   renames the source to a private name in its folder and checks it, renames the copy into place,
//   flushes, and only then removes the source. A failed flush undoes the move.
// - A move into the Trash writes its info file first (freedesktop Trash specification).
// - Every private name, and every Trash move, is written down first: the chunk of the batch's
//   RecoveryRecord that holds the entry (or a record of the one call, made here) is synced before
//   the first name exists, under a lock held until the batch ends. The private names are derived
//   from the record (".tarnby-<token>-<index>", and "…-copy" for a copy), so the next start finds
//   each one again and settles it: RecordSettling.h states how.
// - On a full disk a record's chunk is written in the room kept for it, else in the user's runtime
//   folder, then smaller; with no room anywhere, a removal for good makes room by unlinking what it
//   was chosen to remove (makeRoomFrom), never by emptying a file.
// - The quit's request to stop (AppLifetime::stopRequested) ends a removal between two files, its item left under
//   its private name and recorded, and undoes a cross-volume copy between two chunks.
// - The quarantine store journals its records before its moves (QuarantineJournal) and its purges
//   before their removals, and settles both when it loads.
//
// Calls that still act by path, and why each stays:
// - Restore, restore all, and putting an item back when its info file cannot follow or a kill split
//   a pair: move(stored, original), from our own store to the place the record names; so does the
//   restore's own undo when the info file cannot follow (QuarantineService).
// - Our own stores and files, inside folders we create (0700): quarantine purges, deletes and the
//   automatic purge (removeTree on stored paths only); the manifest and journal; the feature-print
//   cache; the settings file, health reports and startup cache (AtomicFile).
// - The download record: /usr/bin/sqlite3 writes the database by path after a regular-file and
//   within-the-roots check (a write, not a removal; sqlite keeps a journal beside the path).
// - Login apps: autostart files created exclusively, a user's own rewritten with AtomicFile.
// - System-wide startup jobs: the administrator script's `mv -n -T`; `systemctl enable|disable`.
// - Developer Cleanup's tool runs: the tools' own cleanup commands, each run on its own folders.
// - Maintenance runs `update-desktop-database` on the user's applications folder.
// - QuarantineService::quarantine(paths) (with moveToTrash(path) for another volume) and the Space
//   Scanner's DeleteService (moveToTrash(path), removeTree by path): no screen calls either.
#pragma once

#include "platform/RecoveryRecord.h"
#include "platform/WalkedItem.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

class FileOperations {
public:
    enum class MoveStatus {
        moved,
        exists,           // something is already at the target; nothing was changed
        failed,           // nothing was changed (a partial copy is cleaned away)
        movedSourceLeft,  // across volumes: the copy is complete at the target, the source is not gone
        changed,          // not the item the walk saw (gone, replaced, changed, or now behind a link); left alone
    };
    // Where moveWalked puts an item: the user's Trash, or a path of ours (the quarantine's stored name).
    // With `folder`, a descriptor of the target's folder that the caller holds open, the item goes
    // into that folder under the path's last name, whatever folder the path names by then.
    struct MoveTarget {
        std::string path;  // empty: the Trash
        int folder = -1;
        static MoveTarget trash() { return {}; }
        static MoveTarget at(std::string path, int folder = -1) { return {std::move(path), folder}; }
        bool isTrash() const { return path.empty(); }
    };
    // The entry of a batch's record that a call's private names come from; none: the call writes a
    // record of its own when it needs one.
    using RecordSlot = RecoveryRecord::Slot;
    struct MoveResult {
        MoveStatus status = MoveStatus::failed;
        QString error;  // a sentence for the user; empty when moved
    };

    // The real operations, shared by every caller.
    static const FileOperations& shared();

    virtual ~FileOperations() = default;

    // Moves `from` (a file, link or folder; a link is moved, not followed) to `to`, never replacing
    // an item at `to` (renameat2 RENAME_NOREPLACE, or a fallback that cannot replace either). Across
    // volumes it copies under a temporary name in the target folder, keeping links as links, modes,
    // owners and times, flushes the copy, renames it into place and only then removes the source.
    MoveResult move(const std::string& from, const std::string& to, RecordSlot slot = {}) const;

    // Moves an item that a walk (or a listing, WalkedItem::ofPath) found, and only that item: (1) its
    // root is opened by its path and must be the folder the walk recorded; (2) the item's folder is
    // opened below the root with links and other mounts refused; (3) the entry there must still
    // have the recorded identity; (4) it is renamed from that folder without replacing anything,
    // into the Trash or to `target` (across volumes through a copy, as move() does). Anything else
    // is MoveStatus::changed and nothing moves.
    virtual MoveResult moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot = {}) const;
    // Removes such an item for good: after the same checks it is renamed to a private name in its
    // own folder, checked again there (another entry exchanged in goes back: changed), and only
    // then removed through descriptors. What a failure part-way leaves goes back under its name.
    // A kill in between leaves the item whole under the private name, in its folder, where the next
    // start finishes the removal. Moved on success.
    MoveResult removeWalked(const WalkedItem& item, RecordSlot slot = {}) const;
    // Renames such an item within its own folder to `newName`, never replacing anything, and only
    // while it is the entry the walk saw (checked again after the rename; otherwise it goes back).
    MoveResult renameWalked(const WalkedItem& item, const std::string& newName) const;
    // Whether the item is still there as the walk saw it, reached the same way.
    bool isUnchanged(const WalkedItem& item) const;
    // Opens a listed regular file for reading: without following a link at its name, without
    // waiting on a device or a pipe, and only when it is still the file the walk saw (device and
    // inode; -1 with errno ESTALE otherwise). Files deeper than a path can name are reached below
    // their root.
    static int openWalkedFile(const WalkedItem& item);

    // Removes a file, a link or a folder with everything in it, never following a link nor
    // entering a mount point. Empty on success; otherwise the first failure (what could be removed
    // is removed). Only for our own stores: a user's file goes through removeWalked or removeEntryAt.
    QString removeTree(const std::string& path) const;
    // The same for the entry `name` of a folder the caller opened and listed, reached through that
    // descriptor only (`path` names it in messages). With `expected`, the entry must still be that
    // file or folder (device and inode); `stoppable`: the quit's request to stop ends it between two
    // files, what is left staying where it is.
    static QString removeEntryAt(int dirFd, const std::string& name, const std::string& path, const struct stat* expected = nullptr,
                                 bool stoppable = true);

    // Moves the item (a link as a link) into the user's freedesktop Trash: the home Trash, or the
    // item's own volume's Trash. Empty on success; otherwise why the item stayed where it was.
    virtual QString moveToTrash(const std::string& path, RecordSlot slot = {}) const;

    // Bytes of a file or link (its own size), or the sum over the non-hidden files and links below a
    // folder; hidden entries are not counted and hidden folders not entered; links are never
    // followed. 0 when nothing is there.
    uint64_t sizeOf(const std::string& path) const;
    // The same for a walked item, reached below its root (also deeper than a path can name); 0 when
    // it is not the entry the walk saw.
    uint64_t sizeOf(const WalkedItem& item) const;

    // Whether there is an entry at `path` (a link counts, wherever it points).
    bool exists(const std::string& path) const;
    // The same for the entry `name` of an open folder.
    static bool existsAt(int dirFd, const std::string& name);

    // Creates `folder` with any missing parents; when `mode` is given and the folder itself is made
    // here, it gets that mode (a folder that was there keeps its own). Empty on success; `err`, when
    // given, gets the errno of a failure (0 on success).
    QString makeFolder(const std::string& folder, std::optional<mode_t> mode = std::nullopt, int* err = nullptr) const;

    // Whether the entry at `path` (not what a link points to) is on the device `device`.
    virtual bool onSameDevice(const std::string& path, dev_t device) const;
    // The same for a walked item: the device the walk recorded.
    virtual bool onSameDevice(const WalkedItem& item, dev_t device) const;

    // Renames `fromName` of `fromDir` to `name` in `toDir` without replacing anything; when the name
    // is taken, to a free name made from it ("<name> (recovered)", "<name> (recovered 2)", …), and a
    // log line names both. The name it got, or empty when it stayed (logged too). `path` names
    // the item in the log.
    static std::string putBack(int fromDir, const std::string& fromName, int toDir, const std::string& name,
                               const std::string& path);
    // putBack without a line for a failure (errno says why): a left record's entry that stays is
    // named once by the start that could not settle it.
    static std::string putBackQuietly(int fromDir, const std::string& fromName, int toDir, const std::string& name,
                                      const std::string& path);
    // Renames without replacing anything: renameat2 RENAME_NOREPLACE, or, where the file system does
    // not know it, a fallback that cannot replace a file or a folder with contents either. 0, or the errno.
    static int renameAtWithoutReplacing(int fromDir, const std::string& fromName, int toDir, const std::string& toName);
    // Opens a folder by its absolute path, also one deeper than a path can name (a component at a
    // time, a link followed as the kernel would). The descriptor, or -1 with errno set.
    static int openFolder(const std::string& path);

    // What making room from a chosen item came to.
    enum class Room {
        none,     // nothing could be freed
        freed,    // a whole file below the chosen folder went; the folder is still to be removed
        removed,  // the chosen item itself went: its removal is done
    };
    // Frees room for the record of a removal for good where no place could take it (the records'
    // folder is full and there is no runtime folder with room), from the item chosen, the entry
    // `name` of the checked folder `dirFd` that must still be `expected`: by unlinking only, never by
    // emptying a file, so whatever stays is unchanged and a program holding the file keeps its data.
    // A regular file of one name, or a link, is unlinked at once right after its check: with no
    // private name there is nothing to record (the one exception to renaming first: for one system
    // call, an entry exchanged in under its name would go instead). A folder gives up one whole
    // regular file below it, through its checked descriptor; one with nothing left to give (a file
    // still open or mapped frees nothing) goes at once, as a file does. Only on the records' file
    // system (room elsewhere writes no record: such an item stays whole and fails), and never a
    // mount point.
    static Room makeRoomFrom(int dirFd, const std::string& name, const WalkedItem& expected);

    // For tests: called in every walked move, rename and removal of the process (until cleared with
    // an empty function) with the item's path at each step: once the item is checked and before it
    // is acted on; once a cross-volume copy is complete; once the item (or a move's source) is
    // renamed away to its private name; once a copy is renamed into place; once a Trash info file
    // is written, before the item moves; before each file (or link) a removal unlinks.
    enum class Step { checked, copied, renamedAway, inPlace, infoWritten, removing };
    using StepHook = std::function<void(Step, const std::string& path)>;
    static void setStepHookForTests(StepHook hook);
    // Calls the hook (for the Trash, which writes its own info files).
    static void reached(Step step, const std::string& path);

    // The system's sentence for an errno value.
    static QString errnoText(int err);
    // Writes all of `bytes` to the open file, past interruptions and short writes: 0, or the errno.
    static int writeAll(int fd, std::string_view bytes);

    // --- Seams for tests ---------------------------------------------------------------------
    // rename without replacing (renameat2 RENAME_NOREPLACE): 0, or the errno.
    virtual int renameNoReplace(const std::string& from, const std::string& to) const;
    // Copies the bytes of one open regular file into another; empty on success.
    virtual QString copyData(int fromFd, int toFd, const std::string& fromPath) const;
    // Removes the source of a cross-volume move once its copy is in place: the source already
    // renamed to a private name in its folder `dirFd` (`path` names the original in messages).
    virtual QString removeMovedSource(int dirFd, const std::string& privateName, const std::string& path) const;
    // renameat2 RENAME_NOREPLACE between two open folders: 0, or the errno.
    virtual int renameAtNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const;
    // Flushes an open file or folder to disk (fsync): 0, or the errno.
    virtual int flush(int fd) const;

private:
    class Names;
    int renameSafely(const std::string& from, const std::string& to) const;
    int renameAtSafely(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const;
    MoveResult moveWalkedTo(const WalkedItem& item, int parentFd, const std::string& name, const MoveTarget& target,
                            RecordSlot slot) const;
    MoveResult moveAcrossDevices(const std::string& from, const std::string& to, RecordSlot slot) const;
    // A cross-volume move from `entry` of `fromDir`, which must be `expected`: the copy is made
    // under the private name `temp` in `toDir` from the entry as opened and compared; then the
    // source is renamed away to `away` (a source that cannot be is whole: the copy goes, failed) and
    // checked again, the copy renamed into place, and the source removed.
    MoveResult moveByCopy(int fromDir, const std::string& entry, const std::string& fromPath, int toDir, const std::string& to,
                          const WalkedItem& expected, const std::string& temp, const std::string& away) const;
    // Removes `entry` of `parentFd` (already checked) through the private name `away`, putting back
    // what a failure leaves. `expected`: re-checked after the rename; `changed` otherwise.
    // `renameError`, when given, gets the errno of the rename away (0 once it is renamed).
    MoveResult removeChecked(int parentFd, const std::string& entry, const std::string& path, const WalkedItem* expected,
                             const std::string& away, int* renameError = nullptr) const;
    // Copies `fromName` of `fromDir` to `toName` of `toDir`, each entry created exclusively. With
    // `expected`, the entry opened must have that identity (else ESTALE); below it, each entry
    // opened must be the one listed.
    QString copyAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                   const std::string& fromPath, const WalkedItem* expected) const;
};
