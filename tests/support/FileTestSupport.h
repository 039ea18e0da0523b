// Helpers of the tests that move and remove files: FileOperations (or a subclass of it) with seams a
// test sets, a folder that counts as another volume, small file readers, and a watchdog for readers
// that meet a FIFO.
#pragma once

#include "platform/FileOperations.h"
#include "support/TestEnvironment.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace FileTest {

// Copies the first half of an open file's bytes into another.
void copyHalf(int fromFd, int toFd);

// The real operations of `Base`, with the seams a test sets (unset ones behave as the real ones).
template <class Base = FileOperations>
class SeamFileOperations : public Base {
public:
    std::function<bool(const std::string&)> sameDevice;
    std::function<QString(const std::string&)> trash;  // empty: moved to the Trash
    std::function<int(const std::string&, const std::string&)> rename;
    std::function<QString(const std::string&)> copyFails;  // a non-empty text fails the copy of that file
    std::function<QString(const std::string&)> sourceRemoval;  // given the source's original path
    // renameat2 between open folders (also the rename of a source away before its removal).
    std::function<int(int, const std::string&, int, const std::string&)> renameAt;
    // An errno fails the flush of that open file or folder (0: flushed as usual).
    std::function<int(int fd)> flushFails;

    bool onSameDevice(const std::string& path, dev_t device) const override
    {
        return sameDevice ? sameDevice(path) : Base::onSameDevice(path, device);
    }
    bool onSameDevice(const WalkedItem& item, dev_t device) const override
    {
        return sameDevice ? sameDevice(item.path) : Base::onSameDevice(item, device);
    }
    QString moveToTrash(const std::string& path, FileOperations::RecordSlot slot = {}) const override
    {
        return trash ? trash(path) : Base::moveToTrash(path, slot);
    }
    int renameNoReplace(const std::string& from, const std::string& to) const override
    {
        return rename ? rename(from, to) : Base::renameNoReplace(from, to);
    }
    QString copyData(int fromFd, int toFd, const std::string& fromPath) const override
    {
        if (copyFails) {
            if (QString e = copyFails(fromPath); !e.isEmpty()) {
                copyHalf(fromFd, toFd);  // as a disk that fills up would
                return e;
            }
        }
        return Base::copyData(fromFd, toFd, fromPath);
    }
    QString removeMovedSource(int dirFd, const std::string& privateName, const std::string& path) const override
    {
        return sourceRemoval ? sourceRemoval(path) : Base::removeMovedSource(dirFd, privateName, path);
    }
    int renameAtNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const override
    {
        return renameAt ? renameAt(fromDir, fromName, toDir, toName) : Base::renameAtNoReplace(fromDir, fromName, toDir, toName);
    }
    int flush(int fd) const override
    {
        if (flushFails)
            if (const int err = flushFails(fd); err != 0) return err;
        return Base::flush(fd);
    }
};

// A folder on another file system than the test's home (the shared-memory tmpfs), or empty when
// there is none; removed with the test.
std::string otherVolumeFolder();
// A scratch folder renames out of or into which fail as across devices under `rename`.
std::string fakeOtherVolume(std::function<int(const std::string&, const std::string&)>& rename,
                            std::function<int(const std::string&, const std::string&)> realRename);

// A folder that counts as another volume: the tmpfs when there is one, else a scratch folder with
// renames out of or into it failing as across devices (set on `files`).
template <class Base>
std::string anotherVolume(SeamFileOperations<Base>& files)
{
    if (std::string folder = otherVolumeFolder(); !folder.empty()) return folder;
    return fakeOtherVolume(files.rename, [&files](const std::string& from, const std::string& to) {
        return files.Base::renameNoReplace(from, to);
    });
}

// Makes a FIFO at `path` (its folders too).
void makeFifo(const std::string& path);
// Runs `reader` on this thread while a watchdog waits up to `limit` for it to return. A reader still
// blocked then (on the FIFO at `fifo`, waiting for a writer) is woken by the watchdog opening the
// FIFO for writing, so the test fails instead of hanging. True when the reader returned by itself.
bool returnsWithoutAWriter(const std::string& fifo, const std::function<void()>& reader,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(TestEnvironment::kHangMs));

// Exchanges two entries in one step (renameat2 RENAME_EXCHANGE).
void exchangeEntries(const std::string& a, const std::string& b);
// Puts a link to `target` where `folder` is, in one step; the folder stays whole as `folder`.real.
void swapForLink(const std::string& folder, const std::string& target);
// Writes until the file system holding `path` has no byte left (the last blocks in small files
// beside it, "<path>.<n>"), the room kept for a full disk given back first (or kept, with
// `keepReserve`: a disk that filled after the first start).
void fillDisk(const std::string& path, bool keepReserve = false);
// The file systems a small home is tried on: tmpfs, where a folder takes no block, and ext4 (most
// Linux homes), where a new folder, or a name its folder's blocks cannot hold, needs room.
enum class Disk { tmpfs, ext4 };
const char* nameOf(Disk disk);
// Mounts a file system of `size` (e.g. "24m") at `folder` (a tmpfs, or ext4 made in an image file
// beside `folder` and mounted through a loop device) and points HOME and the XDG folders of the test
// into it, made and owned by `owner`, with a runtime folder of the owner's beside it (on the
// test's own file system, as a session's is on a tmpfs of its own). Only with a private mount table
// (TestEnvironment::runWithPrivateMounts, or runFreshWithPrivateMounts); false when mounting, or
// making the file system, is refused.
bool mountSmallHome(const std::string& folder, const std::string& size, Disk disk = Disk::tmpfs, uid_t owner = 0);
// Points HOME, the XDG folders and XDG_RUNTIME_DIR at the small home mountSmallHome made at `folder`
// again: in a child started after the mount, whose test start pointed them at the test's own.
void useSmallHome(const std::string& folder);
// A volume of its own: an ext4 file system of `size` made in the image file `image`, loop-mounted at
// `folder` (made when missing). Only with a private mount table; false when mounting, or making the
// file system, is refused.
bool mountExt4Image(const std::string& image, const std::string& folder, const std::string& size = "8m");
// Unmounts the loop-mounted volume at `folder`, its mount point left as an empty folder (as an fstab
// mount leaves it when its disk is away), while its loop device stays attached to the image for the
// life of this process: mounting that image again gets the same device number back.
bool unmountKeepingLoopDevice(const std::string& folder);
// Mounts the volume of `image` at `folder` again after unmountKeepingLoopDevice: on the loop device
// it had or, with `anotherDevice`, from a copy of the image on another loop device (the same file
// system, its UUID included, back under another device number). False when refused.
bool mountAgain(const std::string& image, const std::string& folder, bool anotherDevice);
// After unmountKeepingLoopDevice: another disk under the device number the volume had, a new ext4
// file system made with mkfs (not a copy) on that loop device, mounted at `folder`. The first
// disk's image is kept first as `keptImage`, to be mounted again later (under another number).
// False when refused.
bool mountAnotherDiskUnderItsNumber(const std::string& image, const std::string& folder, const std::string& keptImage);
// A volume of its own: a btrfs file system made in the image file `image` (sparse; btrfs takes at
// least 114 MB), loop-mounted at `folder` (made when missing). Only with a private mount table;
// false when mounting, or making the file system, is refused (or btrfs-progs is missing).
bool mountBtrfsImage(const std::string& image, const std::string& folder);
// Unmounts the btrfs volume at `folder`, mounts a tmpfs at `placeholder` to take the anonymous
// device number that btrfs gives it at each mount, and mounts `image` there again: the same file
// system under another number, as after a reboot. Another mount of the machine may free a number
// meanwhile: the caller checks that the number changed. False when refused.
bool mountAgainUnderAnotherNumber(const std::string& image, const std::string& folder, const std::string& placeholder);
// The user "nobody", who owns a home it fills: ext4 keeps blocks that only root may take.
uid_t nobodyUid();
gid_t nobodyGid();
// Lets every user pass through the folders above `path` (the test's temporary area is private), so
// a process of "nobody" reaches a home of its own there.
void letOthersThrough(const std::string& path);
// Drops this process to "nobody" for good (a child that fills its disk and cleans as the home's
// owner). False when refused.
bool becomeNobody();
// Runs `body` in a fresh process of the test binary (TestEnvironment::spawnChild: no pool of this
// process is inherited half-made) with a private mount table. The test calls it with the same
// `role` in both processes; the child runs `body` and exits. The child's exit status, or
// TestEnvironment::kMountsNotAllowed. A test may run several roles: a child started for one of
// them passes over the others (0).
int runFreshWithPrivateMounts(const std::string& role, const std::function<bool()>& body);
// Opens the folder `levels` deep below `root`, each level named `name`, making what is missing;
// reached through descriptors, so deeper than a path can name. The caller closes it; -1 on failure.
int openDeep(const std::string& root, const std::string& name, int levels);
// Writes `contents` into a new file `name` of the open folder `dirFd`.
void writeAt(int dirFd, const std::string& name, const std::string& contents);
// Every regular file a walk of `root` finds, as the removals check it.
std::vector<WalkedItem> walkedFiles(const std::string& root);

std::string readFile(const std::string& path);
unsigned modeOf(const std::string& path);
std::vector<std::string> entriesOf(const std::string& folder);  // sorted, hidden ones included
// The private names (".tarnby-…") and temporaries (".…tmp-…") in a folder; none when it is missing.
std::vector<std::string> privateNamesIn(const std::string& folder);
// In a child that is to be killed: SIGKILL at the `step`th step the file layer reports (a record
// written, a FileOperations step, a save's step), counted from 1.
void killAtStep(int step);
// The unfinished-work records left in their folder.
std::vector<std::string> unfinishedRecords();
// A record as a killed batch leaves it: written and unlocked, with the private names of its entries.
struct LeftRecord {
    std::vector<std::string> away;
    std::vector<std::string> copy;
};
LeftRecord leaveRecord(std::vector<RecoveryRecord::Entry> entries);
// The entries of a quarantine folder that are items: without the store's own files (".manifest…").
std::vector<std::string> storeItems(const std::string& storeFolder);
bool isLink(const std::string& path);
std::string linkTarget(const std::string& path);

}  // namespace FileTest
