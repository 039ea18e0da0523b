// What a batch of file work is about to do, written down and synced before it makes any name that
// nothing else would find again: a removal's item renamed away to a private name, a cross-volume
// move's copy and its renamed-away source, a Trash info file. The process holds a lock on the record
// until the batch ends and then removes it; a record whose lock is free at a later start was left by
// a kill or a crash, and resolveLeftovers() settles everything it names, so each item ends up once:
// at its place, at its target, or gone as the user chose.
//
//   RecoveryRecord record({{RecoveryRecord::Kind::remove, item.path, item.identity, item.type}});
//   files.removeWalked(item, record.slot(0));  // writes the record before the first private name
//
// The private names come from the record: ".tarnby-<token>-<index>" for an item renamed away in its
// own folder, and the same followed by "-copy" for a cross-volume copy in the target's folder. One
// record is written at most once (the first time a name is needed) and used by one thread at a time.
#pragma once

#include "platform/WalkedItem.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class RecoveryRecord {
public:
    enum class Kind : char {
        remove = 'r',  // removed for good: renamed away, then removed
        move = 'm',    // moved to `target`; across volumes through a copy
        trash = 't',   // moved into a freedesktop Trash: its info file is written first
    };
    struct Entry {
        Kind kind = Kind::remove;
        std::string path;  // where the item is (file-system bytes)
        FileIdentity identity;  // device and inode are what count; a folder's size changes as it empties
        mode_t type = 0;        // S_IFMT bits
        std::string target;     // a move's destination
        long pairedWith = -1;   // an info file removed with a Trash item: that item's index
    };
    // An entry of a record, handed to the file operations.
    struct Slot {
        RecoveryRecord* record = nullptr;
        size_t index = 0;
        explicit operator bool() const { return record != nullptr; }
    };

    static inline const std::string kFolderName = "MirelsCleaner/Unfinished";

    explicit RecoveryRecord(std::vector<Entry> entries);
    // Ends the batch: the record goes and its lock with it.
    ~RecoveryRecord();
    RecoveryRecord(const RecoveryRecord&) = delete;
    RecoveryRecord& operator=(const RecoveryRecord&) = delete;

    // The entry of a walked item, and of a path as it is now (nothing when nothing is there).
    static Entry entryOf(Kind kind, const WalkedItem& item, std::string target = {});
    static std::optional<Entry> entryOf(Kind kind, const std::string& path, std::string target = {});

    Slot slot(size_t index) { return {this, index}; }
    const Entry& entry(size_t index) const { return entries_.at(index); }
    size_t size() const { return entries_.size(); }

    // Writes the record, synced and locked, the first time it is called; later calls give the first
    // result. Empty on success, else why the batch must not make its names.
    QString ensureWritten();
    std::string awayName(size_t index) const;
    std::string copyName(size_t index) const;

    // The folder of the records: $XDG_DATA_HOME/MirelsCleaner/Unfinished.
    static std::string folder();
    // Settles every record that no running process holds, then removes it. Safe to call from any
    // thread and any number of times (the calls of one process take turns); quick when none is left.
    static void resolveLeftovers();

    // Gives back the room kept in the records' folder for a full disk (true when there was some), so
    // a flushed line of another store can still be written; taken again when a batch ends.
    static bool releaseReserve();

    // For tests: called once a record is written and synced, before the batch goes on.
    static void setWrittenHookForTests(std::function<void(const std::string& recordPath)> hook);

private:
    std::vector<Entry> entries_;
    std::string token_;
    std::string path_;
    int fd_ = -1;
    std::optional<QString> written_;
};
