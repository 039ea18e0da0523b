// FileOperations' room on a full disk: where no record of a removal can be written anywhere, room
// comes from what the user chose to remove, by unlinking only (the protocol is in RecoveryRecord.h).
#include "platform/FileOperations.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileReading.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Whether the folder lets this user rename and remove `entry` (of stat `st`) from it.
bool mayRemoveFrom(int dirFd, const struct stat& dirSt, const struct stat& st)
{
    if (::faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return false;
    const uid_t me = ::geteuid();
    return me == 0 || !(dirSt.st_mode & S_ISVTX) || st.st_uid == me || dirSt.st_uid == me;
}

// Whether the entry `name` of `dirFd` is the root of a mount: a bind-mounted file or folder lives
// elsewhere, and is never removed for room.
bool isMountedEntry(int dirFd, const std::string& name)
{
    struct statx sx;
    return ::statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0 ||
           ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT));
}

// Unlinks the first regular file below the open, checked folder `dirFd` (of stat `dirSt`) that frees
// room on `device`: one name, some blocks, no mount; reached through descriptors only, no link
// followed and no other mount entered.
bool unlinkFirstFileBelow(int dirFd, const struct stat& dirSt, dev_t device, int depth)
{
    if (depth > 64) return false;
    std::vector<std::string> names;
    if (!FileReading::listNamesAt(dirFd, names)) return false;
    for (const std::string& n : names) {
        struct stat st;
        if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != device || isMountedEntry(dirFd, n)) continue;
        if (S_ISREG(st.st_mode)) {
            if (st.st_nlink == 1 && st.st_blocks > 0 && mayRemoveFrom(dirFd, dirSt, st) && ::unlinkat(dirFd, n.c_str(), 0) == 0)
                return true;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) continue;
        UniqueFd sub(::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (sub.valid() && ::fstat(sub.get(), &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino &&
            unlinkFirstFileBelow(sub.get(), opened, device, depth + 1))
            return true;
    }
    return false;
}
}  // namespace

FileOperations::Room FileOperations::makeRoomFrom(int dirFd, const std::string& name, const WalkedItem& expected)
{
    struct stat dirSt, st;
    if (::fstat(dirFd, &dirSt) != 0 || ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Room::none;
    // Room elsewhere writes no record: an item on another file system stays whole, and fails.
    if (!expected.isEntry(st) || st.st_dev != RecoveryRecord::recordsDevice() || !mayRemoveFrom(dirFd, dirSt, st) ||
        isMountedEntry(dirFd, name))
        return Room::none;
    if (S_ISDIR(st.st_mode)) {
        UniqueFd dir(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (!dir.valid() || ::fstat(dir.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
            return Room::none;
        if (unlinkFirstFileBelow(dir.get(), opened, st.st_dev, 0)) {
            Log::notice(Log::deletion(), QStringLiteral("The disk is full: a file of %1, chosen for removal, was removed first to make room "
                                                        "for the record of its removal")
                                             .arg(Paths::display(expected.path)));
            return Room::freed;
        }
        // Nothing below gives room (what held data went already but is still open or mapped, or
        // none ever held any): the rest goes at once, as a file does, through the checked folder.
        dir.reset();
        if (!removeEntryAt(dirFd, name, expected.path, &st).isEmpty()) return Room::none;
        Log::notice(Log::deletion(), QStringLiteral("The disk is full and no record of the removal could be written: %1 was removed at once")
                                         .arg(Paths::display(expected.path)));
        return Room::removed;
    }
    // A file of one name or a link goes at once, right after its check: with no private name there is
    // nothing to record.
    if ((!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) || (S_ISREG(st.st_mode) && st.st_nlink != 1)) return Room::none;
    reached(Step::removing, expected.path);
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) return Room::none;
    Log::notice(Log::deletion(), QStringLiteral("The disk is full and no record of the removal could be written: %1 was removed at once")
                                     .arg(Paths::display(expected.path)));
    return Room::removed;
}
