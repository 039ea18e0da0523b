// What a later start does with a record that a killed or cut-short batch left (RecoveryRecord reads
// it; this carries out what it names): each item ends up once, at its place, at its target, or gone
// as the user chose. Stateless; RecoveryRecord::resolveLeftovers calls it one record at a time.
//
// - Where it counts. An entry's folders are taken to be the ones recorded only on the file system
//   the record names for each (FileSystemId): by statfs's f_fsid where that is stable (ext2/3/4,
//   btrfs), so the same file system under another device number (a btrfs remount, a dm or USB disk
//   after a reboot) is the one recorded, and is settled there as it would be under the number it
//   had; elsewhere, and in records written before the ids, by the device number. Only there does
//   the absence of a private name count, and only there is anything removed.
// - A folder at that path on another file system "cannot be reached" (a volume that is away, its
//   mount point left; another disk under the recorded number): nothing in it is removed, the entry
//   stays recorded, and an item found there under its private name goes back under its own name.
//   Where the record knows the folder by its device alone, such a find is taken to be the recorded
//   disk back under another number, and settles the entry.
// - An entry is the one recorded only when all that its record holds matches: its file system (as
//   above) and inode, its type, and a regular file's size and time.
// - A removal's item under its private name is removed while it is the entry recorded; anything
//   else there goes back (never replacing, else beside its name as "<name> (recovered)"). An info
//   file removed with its Trash item goes once that item went, and only while it is the one recorded.
// - A move's copy left under its private name is removed: it was never renamed into place. Its
//   source under its private name is removed only when no copy is left and the target is at its
//   path; with a copy left it goes back; with neither it goes back under its own name only. While
//   the target's folder cannot be opened nothing is touched. Where the target's folder cannot be
//   reached, the source goes back once a complete copy (put back under the target's name) or the
//   target shows there.
// - A Trash item and its info file moved as a pair are mended once each move is as far as it goes
//   alone: an info file at its place follows its moved item while it is the entry recorded,
//   otherwise the item goes back beside it when its place is free; an info file moved without its
//   item follows it back. A Trash info file whose item never arrived goes
//   (FreedesktopTrash::removeOrphanedInfo).
// - A record that waits is named in the log once per start, with the count of its waiting entries,
//   and with one line for each waiting item that sits under a private name that exists.
//
// Left as they are, since the file system's identity does not tell them from the folder recorded:
// a bind mount of the same file system at the folder's path, and a folder renamed aside and made
// again after the kill (~/.cache). There the absence of a private name counts and the entry is
// settled, while its item stays whole under its private name wherever that folder went.
#pragma once

#include "platform/RecoveryRecord.h"

#include <string>
#include <vector>

class RecordSettling {
public:
    // An entry that cannot be settled yet; `keptAs` is the private path its item waits under,
    // when it waits under one (empty otherwise).
    struct Waiting {
        size_t entry = 0;
        std::string keptAs;
    };
    // Settles the entries of the left record `token` in order (an entry that goes with an earlier one
    // after it). The entries that wait: none once the record is done with.
    static std::vector<Waiting> settle(const std::string& token, const std::vector<RecoveryRecord::Entry>& entries);
    // Names a waiting record, kept at `recordPath`, in the log: once per start of the app, however
    // many times the start settles (the app and the quarantine's load both do).
    static void logWaiting(const std::string& recordPath, const std::vector<RecoveryRecord::Entry>& entries,
                           const std::vector<Waiting>& waiting);
    // For tests: the next logWaiting names every record again, as a new start would.
    static void newStartForTests();
};
