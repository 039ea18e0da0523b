// Which file system a folder or an entry is on, as a record names it for a later start: by statfs's
// f_fsid where that stays the same across a remount and a reboot (ext2/3/4 derive it from the file
// system's UUID; btrfs from its UUID and the subvolume), else by the device number. The number alone
// does not survive: a btrfs subvolume gets an anonymous one at each mount, dm, LVM and USB disks
// take theirs from the order they come up in (tmpfs has a random f_fsid, xfs one made from the
// device number: neither gains from it). Plain values, compared where a left record is settled.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

struct statfs;

struct FileSystemId {
    dev_t device = 0;
    uint64_t stable = 0;  // f_fsid where it is stable, else 0

    // How a file system found now stands to the one a record names.
    enum class Match {
        same,         // the recorded one: the same stable id (whatever its device number is now), or,
                      // where the record has none, the same device
        other,        // another one: the record has a stable id, and this one another or none
        otherDevice,  // the record has no stable id, and this is another device: another disk, or the
                      // recorded one under another number
    };
    Match against(const FileSystemId& recorded) const;
    // Whether a record names one at all (a target's folder that was missing when recorded does not).
    bool isRecorded() const { return device != 0 || stable != 0; }
    bool operator==(const FileSystemId&) const = default;

    // Of an open file or folder; {} when it cannot be looked at.
    static FileSystemId ofOpen(int fd);
    // Of what `path` names, a link followed; {} when it cannot be looked at.
    static FileSystemId ofPath(const std::string& path);
    // Of an entry of status `st` in a folder on `folder`: that folder's stable id when the entry is on
    // its device; an entry on another one (a mount point, a btrfs subvolume) is known by its device.
    static FileSystemId ofEntry(const struct stat& st, const FileSystemId& folder);
    // The stable part of a statfs reading: f_fsid for ext2/3/4 and btrfs, when it is not 0.
    static uint64_t stableIdOf(const struct statfs& fs);
};
