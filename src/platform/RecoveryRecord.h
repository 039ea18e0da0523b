// What a batch of file work is about to do, written down and synced before it makes any name that
// nothing else would find again: a removal's item renamed away to a private name, a cross-volume
// move's copy and its renamed-away source, a Trash info file, a Trash item and its info file moved
// as a pair. Owned by the batch (one thread at a time); FileOperations writes it as it needs names.
//
//   RecoveryRecord record(entries);
//   files.removeWalked(item, record.slot(i));  // writes the chunk of entry i before its first private name
//
// A record is written in chunks, each a file small enough for the room kept for a full disk (bounded
// in bytes), written and synced before the first private name of its entries exists, under a lock
// held while the batch runs. A chunk's file goes once every entry in it is settled (none of its
// private names is left, and nothing the batch holds open); a chunk whose entries are not all settled
// stays when the batch ends, unlocked, like the chunks a kill or a crash leaves, and a later start's
// resolveLeftovers() settles what it names by the rules RecordSettling.h states.
//
// The private names come from the chunk: ".tarnby-<token>-<index>" for an item renamed away in its
// own folder, and the same followed by "-copy" for a cross-volume copy in the target's folder.
//
// Room on a full disk. A chunk goes to the records' folder, in the room kept there for a full disk
// (".reserve") when there is no other. Where that folder has no room (or cannot be made: on ext4 a
// new folder needs a block), the chunk goes to this home's folder in the user's runtime folder
// ($XDG_RUNTIME_DIR, a file system of its own), and moves to the records' folder as soon as that has
// room again: when a later chunk is written, when the batch ends, and at each start, which settles
// its home's records from both places. The runtime folder is emptied at logout: a kill followed by a
// logout before the next start leaves the private names of that batch's runtime chunks unsettled
// (the one window of this way; the names stay beside their items, ".tarnby-<token>-<index>").
// Where no place has room (no runtime folder, or a full one), the batch's `makeRoom` frees some from
// what the user chose to remove, by unlinking only (FileOperations::makeRoomFrom): never by
// emptying a file, so a file that stays is never changed.
#pragma once

#include "platform/UniqueFd.h"
#include "platform/WalkedItem.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
        FileIdentity identity;  // its file system (fileSystem()) and inode count; a folder's size changes as it empties
        mode_t type = 0;        // S_IFMT bits
        std::string target;     // a move's destination
        // An earlier entry this one goes with: a removed info file's Trash item, or a moved Trash
        // item whose info file (this entry) moves with it. Kept in the same chunk.
        long pairedWith = -1;
        // The file systems of the item's folder and of a move's target folder: a folder found at
        // that path on another one (a volume that is away, its mount point left) is not the item's.
        // {}: not recorded (a target folder missing when the entry was made).
        FileSystemId folder;
        FileSystemId targetFolder;
        // The stable id of the item's own file system (FileSystemId::stable; 0: known by
        // identity.device alone).
        uint64_t stableId = 0;
        // Whether a regular file's size and time are recorded (not by the first record version).
        bool contentRecorded = true;

        FileSystemId fileSystem() const { return {identity.device, stableId}; }
    };
    // An entry of a record, handed to the file operations.
    struct Slot {
        RecoveryRecord* record = nullptr;
        size_t index = 0;
        explicit operator bool() const { return record != nullptr; }
    };

    static constexpr std::string_view kFolderName = "MirelsCleaner/Unfinished";
    // Times one step of a removal (a chunk of its record, the rename to a private name) asks for
    // room from what was chosen on a full disk.
    static constexpr int kRoomAttempts = 16;

    explicit RecoveryRecord(std::vector<Entry> entries);
    // Ends the batch: the chunks whose entries are settled go; the others stay for the next start.
    ~RecoveryRecord();
    RecoveryRecord(const RecoveryRecord&) = delete;
    RecoveryRecord& operator=(const RecoveryRecord&) = delete;

    // The entry of a walked item, and of a path as it is now (nothing when nothing is there).
    static Entry entryOf(Kind kind, const WalkedItem& item, std::string target = {});
    static std::optional<Entry> entryOf(Kind kind, const std::string& path, std::string target = {});

    Slot slot(size_t index) { return {this, index}; }
    const Entry& entry(size_t index) const { return entries_.at(index); }
    size_t size() const { return entries_.size(); }

    // Writes the chunk that holds entry `index`, synced and locked, unless it is written already.
    // On a full disk the room kept for it is given back first, then the runtime folder takes it, then
    // the chunk is made smaller, and then `makeRoom` (when given) is asked to free some room from what
    // the batch removes for good (true when it did). Empty on success, else why the entry must not
    // get its names.
    QString ensureWritten(size_t index, const std::function<bool()>& makeRoom = {});
    // Every entry written (for tests).
    QString ensureWritten();
    // The private names of an entry whose chunk is written.
    std::string awayName(size_t index) const;
    std::string copyName(size_t index) const;
    // The same for the entry `index` of the record (chunk) named by `token`.
    static std::string awayNameOf(const std::string& token, size_t index);
    static std::string copyNameOf(const std::string& awayName);

    // Whether a private name of the entry may be left: set by the file operations before they make
    // one and after they are done with the entry.
    void noteNamesLeft(size_t index, bool left);
    // Keeps an entry unsettled while the batch works on more than one step of it (a Trash item and
    // its info file moved as a pair).
    void hold(size_t index, bool held);

    // The folder of the records: $XDG_DATA_HOME/MirelsCleaner/Unfinished.
    static std::string folder();
    // Settles every record that no running process holds, then removes each whose entries are all
    // settled. Safe to call from any thread and any number of times (the calls of one process take
    // turns); quick when none is left.
    static void resolveLeftovers();

    // This home's folder of records in the user's runtime folder: used while the records' folder has
    // no room; empty without a runtime folder.
    static std::string runtimeFolder();
    // The device the records' folder is on, or would be on once made (that of its nearest existing
    // folder): only room there lets a record be written. 0 when none can be looked at.
    static dev_t recordsDevice();

    // Gives back the room kept in the records' folder for a full disk (true when there was some), so
    // a flushed line of another store can still be written; taken again once the disk has room.
    static bool releaseReserve();

    // For tests: called once a chunk is written and synced, before the batch goes on.
    static void setWrittenHookForTests(std::function<void(const std::string& recordPath)> hook);

private:
    struct Chunk {
        size_t begin = 0;
        size_t end = 0;
        std::string token;
        std::string path;
        UniqueFd fd;  // holds the lock while the batch runs; closed once the chunk is given up
        bool inRuntime = false;  // in the runtime folder, until the records' folder has room
    };
    QString writeChunk(size_t index, const std::function<bool()>& makeRoom);
    // Writes a chunk's text in the first place with room for it: 0, or the errno (ENOSPC when no place
    // had room). `chunk` gets its token, path, lock and place.
    int writeSomewhere(const std::string& text, Chunk& chunk);
    // Moves the chunks that lie in the runtime folder to the records' folder while it has room.
    void moveChunksHome();
    bool isSettled(const Chunk& chunk) const;
    void dropSettledChunks();

    std::vector<Entry> entries_;
    std::vector<uint8_t> namesLeft_;
    std::vector<uint8_t> held_;
    std::vector<long> chunkOf_;  // per entry: its chunk in chunks_, or -1
    std::vector<Chunk> chunks_;
    size_t chunkBytes_ = 0;  // of the last chunk written
    UniqueFd folder_;        // the records' folder, open once it could be made
    UniqueFd runtime_;       // this home's folder in the runtime folder, open once a chunk went there
};
