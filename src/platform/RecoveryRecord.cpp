#include "platform/RecoveryRecord.h"

#include "foundation/AtomicFile.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"
#include "platform/RecordSettling.h"
#include "platform/RunningInstance.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Version 2 adds a regular file's size and time to each line, so an entry found again is known by
// more than an inode number that the file system may give to another file. Version 3 adds the file
// systems of the item's folder and of a move's target folder, so a folder at that path on another
// disk (a mount point whose volume is away) is not taken for it. Version 4 adds beside those
// devices the stable ids of the item's file system and of both folders' (FileSystemId), so a disk
// back under another device number is still known; where an id is 0 the device counts, entry by
// entry. Versions 1 to 3 are still read.
constexpr char kHeader[] = "tarnby-unfinished 4";
constexpr char kHeaderPrefix[] = "tarnby-unfinished ";
constexpr int kVersion = 4;
constexpr char kEnd[] = "end";
constexpr char kSuffix[] = ".record";
// Lets a batch on a full disk still write its first chunk: given back when a chunk cannot be
// written otherwise, taken again once the disk has room for it twice over.
constexpr char kReserveName[] = ".reserve";
constexpr off_t kReserveBytes = 256 * 1024;
// A chunk of a record: the first a quarter of the reserve, each next one twice the one before up to
// the whole reserve, so a long batch pays a sync per thousand entries or so.
constexpr size_t kFirstChunkBytes = 64 * 1024;
constexpr size_t kLargestChunkBytes = kReserveBytes;
// A chunk's header line and end line.
constexpr size_t kFraming = sizeof kHeader + sizeof kEnd;
// Far beyond any chunk.
constexpr size_t kLargestRecord = size_t{512} << 20;
const QString kNotRecordedText = QStringLiteral("the work could not be recorded first (%1)");

std::function<void(const std::string&)>& writtenHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

// Paths as bytes, one field each, escaped; "-" for none.
void appendEscaped(std::string& out, std::string_view bytes) { out += bytes.empty() ? std::string("-") : Paths::percentEncoded(bytes); }

std::optional<std::string> unescaped(std::string_view field) { return field == "-" ? std::string() : Paths::percentDecoded(field); }

template <class T>
bool number(std::string_view field, T& out, int base = 10)
{
    return !field.empty() && std::from_chars(field.data(), field.data() + field.size(), out, base).ptr == field.data() + field.size();
}

std::string lineOf(const RecoveryRecord::Entry& e)
{
    std::string line;
    line.push_back(static_cast<char>(e.kind));
    line += " " + std::to_string(e.identity.device) + " " + std::to_string(e.identity.inode) + " ";
    char mode[16];
    line.append(mode, std::to_chars(mode, mode + sizeof mode, static_cast<unsigned>(e.type), 8).ptr);
    line += " " + std::to_string(e.pairedWith) + " ";
    appendEscaped(line, e.path);
    line.push_back(' ');
    appendEscaped(line, e.target);
    line += " " + std::to_string(e.identity.size) + " " + std::to_string(e.identity.mtimeNs);
    line += " " + std::to_string(e.folder.device) + " " + std::to_string(e.targetFolder.device);
    line += " " + std::to_string(e.stableId) + " " + std::to_string(e.folder.stable) + " " + std::to_string(e.targetFolder.stable);
    line.push_back('\n');
    return line;
}

std::optional<RecoveryRecord::Entry> entryOfLine(std::string_view line, int version)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= line.size();) {
        const size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    static constexpr size_t kFields[] = {0, 7, 9, 11, 14};
    if (fields.size() != kFields[version] || fields[0].size() != 1) return std::nullopt;
    RecoveryRecord::Entry e;
    const char kind = fields[0][0];
    if (kind != 'r' && kind != 'm' && kind != 't') return std::nullopt;
    e.kind = static_cast<RecoveryRecord::Kind>(kind);
    unsigned long long device = 0, inode = 0;
    unsigned mode = 0;
    if (!number(fields[1], device) || !number(fields[2], inode) || !number(fields[3], mode, 8) || !number(fields[4], e.pairedWith))
        return std::nullopt;
    e.identity.device = static_cast<dev_t>(device);
    e.identity.inode = static_cast<ino_t>(inode);
    e.type = static_cast<mode_t>(mode) & S_IFMT;
    std::optional<std::string> path = unescaped(fields[5]);
    std::optional<std::string> target = unescaped(fields[6]);
    if (!path || !target || path->empty() || (*path)[0] != '/') return std::nullopt;
    e.path = std::move(*path);
    e.target = std::move(*target);
    e.contentRecorded = version > 1;
    if (e.contentRecorded && (!number(fields[7], e.identity.size) || !number(fields[8], e.identity.mtimeNs))) return std::nullopt;
    // Before version 3 the item's folder is taken to be on the item's own file system.
    unsigned long long folderDevice = device, targetFolderDevice = 0;
    if (version > 2 && (!number(fields[9], folderDevice) || !number(fields[10], targetFolderDevice))) return std::nullopt;
    e.folder.device = static_cast<dev_t>(folderDevice);
    e.targetFolder.device = static_cast<dev_t>(targetFolderDevice);
    // Before version 4 every file system is known by its device alone.
    if (version > 3 && (!number(fields[11], e.stableId) || !number(fields[12], e.folder.stable) ||
                        !number(fields[13], e.targetFolder.stable)))
        return std::nullopt;
    return e;
}

std::string randomToken()
{
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    for (int i = 0; i < 16; ++i) token.push_back(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return token;
}

// Whether the open file is still the one at `name` in `dirFd`: a record removed by the start of
// another process between its creation and its lock is not used.
bool stillNamed(int dirFd, const std::string& name, int fd)
{
    struct stat byName, open;
    return ::fstatat(dirFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           byName.st_dev == open.st_dev && byName.st_ino == open.st_ino;
}

bool noRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// Takes the room for a full disk, whole, only while the disk has that room twice over: never the
// last room a cleanup needs for its own files.
void growReserve(int dirFd)
{
    struct stat st;
    if (::fstatat(dirFd, kReserveName, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_size >= kReserveBytes) return;
    struct statvfs fs;
    if (::fstatvfs(dirFd, &fs) != 0 || static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize < 2 * static_cast<uint64_t>(kReserveBytes))
        return;
    UniqueFd fd(::openat(dirFd, kReserveName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid() && ::posix_fallocate(fd.get(), 0, kReserveBytes) != 0) ::ftruncate(fd.get(), 0);
}

bool giveBackReserve(int dirFd)
{
    struct stat st;
    if (::fstatat(dirFd, kReserveName, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_size == 0) return false;
    return ::unlinkat(dirFd, kReserveName, 0) == 0;
}

// The folder `name` of `parentFd` (`parentPath` names it), made private when missing. One that
// cannot be used is set aside and made anew, so no stale folder stops every removal: not a folder,
// or one this process cannot read, write and search (left by a run as another user). Whose it is
// does not count (a home on a network file system can show another owner), only that no other user
// can write it: one of this user's that others can write is made private again. Only the user can
// change the data folder, so a link there is the user's own choice and is followed.
UniqueFd usableFolder(int parentFd, const std::string& parentPath, const std::string& name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
        UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        const int err = !fd.valid() ? errno : ::fstat(fd.get(), &st) != 0 ? errno : 0;
        if (err == 0 && ::faccessat(fd.get(), ".", R_OK | W_OK | X_OK, AT_EACCESS) == 0) {
            const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
            if (!othersWrite || (st.st_uid == ::geteuid() && ::fchmod(fd.get(), st.st_mode & 0700) == 0)) return fd;
        }
        if (err != 0 && err != ENOTDIR && err != EACCES && err != ENOENT) return UniqueFd();
        const std::string path = Paths::join(parentPath, name);
        const std::string aside = AtomicFile::setAside(path);
        if (aside.empty()) {
            Log::error(Log::deletion(), QStringLiteral("The unfinished-work folder %1 cannot be used nor set aside: %2")
                                            .arg(Paths::display(path), FileOperations::errnoText(errno)));
            return UniqueFd();
        }
        Log::error(Log::deletion(), QStringLiteral("The unfinished-work folder %1 cannot be used (not a folder this run can "
                                                   "read and write, or one that other users can write); set aside as %2")
                                        .arg(Paths::display(path), Paths::display(aside)));
    }
    errno = EACCES;
    return UniqueFd();
}

// The records' folder, open, made when missing (its parents too); else invalid with `err` set (ENOSPC
// where a new folder needs a block the disk does not have).
UniqueFd openRecordsFolder(int& err)
{
    const std::string data = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    if (data.empty()) {
        err = ENOENT;
        return UniqueFd();
    }
    if (!FileOperations::shared().makeFolder(data, std::nullopt, &err).isEmpty()) return UniqueFd();
    UniqueFd dir(::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string path = data;
    for (size_t start = 0; dir.valid() && start < RecoveryRecord::kFolderName.size();) {
        const size_t end = std::min(RecoveryRecord::kFolderName.find('/', start), RecoveryRecord::kFolderName.size());
        const std::string part(RecoveryRecord::kFolderName.substr(start, end - start));
        dir = usableFolder(dir.get(), path, part);
        path = Paths::join(path, part);
        start = end + 1;
    }
    err = dir.valid() ? 0 : errno;
    return dir;
}

// A folder of this user's that nobody else can write, `name` of `parentFd`, made when missing and `make`.
UniqueFd ownFolder(int parentFd, const std::string& name, bool make)
{
    if (make && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) return UniqueFd();
    return fd;
}

// The user's runtime folder (on a file system of its own, emptied at logout), open: accepted only as
// a folder of this user's that nobody else can write, as the running-app socket's is.
UniqueFd openRuntimeBase()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') return UniqueFd();
    UniqueFd fd(::open(runtime, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0) return UniqueFd();
    return fd;
}

// This home's records in the runtime folder: tests, benches and other homes share that folder.
std::string runtimeFolderName() { return "reradaz-" + RunningInstance::keyOf(Paths::homeDirectory()) + ".unfinished"; }

UniqueFd openRuntimeFolder(bool make)
{
    UniqueFd base = openRuntimeBase();
    return base.valid() ? ownFolder(base.get(), runtimeFolderName(), make) : UniqueFd();
}

// Writes one record file, synced and locked: 0 with `fd`, `token` and `name` set, or the errno. A new
// token is drawn unless `token` is given (a record moved from one folder to the other keeps its
// token: its entries' private names come from it).
int writeRecordFile(int dirFd, const std::string& text, UniqueFd& fd, std::string& token, std::string& name)
{
    const bool drawn = token.empty();
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (drawn) token = randomToken();
        name = token + kSuffix;
        fd = UniqueFd(::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST && drawn) continue;
            return errno;
        }
        // Held until the batch ends; a start that got the file first and removed it leaves the
        // name free again, and another record is made.
        if (::flock(fd.get(), LOCK_EX) != 0) {
            const int err = errno;
            ::unlinkat(dirFd, name.c_str(), 0);
            return err;
        }
        if (!stillNamed(dirFd, name, fd.get())) continue;
        int err = FileOperations::writeAll(fd.get(), text);
        if (!err && ::fdatasync(fd.get()) != 0) err = errno;
        if (!err && ::fsync(dirFd) != 0) err = errno;
        if (err) {
            ::unlinkat(dirFd, name.c_str(), 0);
            fd.reset();
            return err;
        }
        return 0;
    }
    return EEXIST;
}

// Moves the record file `name` of `fromDir`, open and locked as `fd`, into `toDir`: written there
// anew, synced and locked, before it goes from `fromDir`. A kill in between leaves two copies of
// one record, and settling one of them twice finds nothing left the second time. 0 with `fd` now
// the new copy, or the errno (the record stays where it was).
int moveRecordFile(int fromDir, const std::string& name, UniqueFd& fd, int toDir)
{
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (static_cast<uint64_t>(st.st_size) > kLargestRecord) return EFBIG;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    if (::pread(fd.get(), text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return errno ? errno : EIO;
    UniqueFd moved;
    std::string token = name.substr(0, name.size() - std::strlen(kSuffix));
    std::string movedName;
    if (const int err = writeRecordFile(toDir, text, moved, token, movedName); err != 0) return err;
    ::unlinkat(fromDir, name.c_str(), 0);
    ::fsync(fromDir);
    fd = std::move(moved);
    return 0;
}

// What a left record file holds: nothing when it was never completed (its batch never began).
enum class Read { complete, incomplete, unreadable };
Read readRecord(int fd, std::vector<RecoveryRecord::Entry>& entries)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kLargestRecord) return Read::unreadable;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    text.resize(done);
    const std::string ending = std::string("\n") + kEnd + "\n";
    if (!text.ends_with(ending)) return Read::incomplete;
    text.resize(text.size() - ending.size() + 1);
    size_t start = 0;
    int version = 0;
    for (bool header = true; start < text.size(); header = false) {
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (header) {
            if (!line.starts_with(kHeaderPrefix) || !number(line.substr(std::strlen(kHeaderPrefix)), version) || version < 1 ||
                version > kVersion)
                return Read::unreadable;
            continue;
        }
        std::optional<RecoveryRecord::Entry> e = entryOfLine(line, version);
        if (!e) return Read::unreadable;
        entries.push_back(std::move(*e));
    }
    return Read::complete;
}
}  // namespace

RecoveryRecord::RecoveryRecord(std::vector<Entry> entries)
    : entries_(std::move(entries)), namesLeft_(entries_.size(), 0), held_(entries_.size(), 0), chunkOf_(entries_.size(), -1)
{
}

RecoveryRecord::~RecoveryRecord()
{
    if (chunks_.empty()) return;
    dropSettledChunks();
    // What is left unsettled outlasts a logout only in the records' folder.
    moveChunksHome();
    for (Chunk& c : chunks_) {
        if (!c.fd.valid()) continue;
        // Let go unfinished: the next start settles what it names.
        Log::notice(Log::deletion(), QStringLiteral("Not every item of a record could be settled; it is kept for the next start: %1")
                                         .arg(Paths::display(c.path)));
        c.fd.reset();
    }
    growReserve(folder_.get());
}

RecoveryRecord::Entry RecoveryRecord::entryOf(Kind kind, const WalkedItem& item, std::string target)
{
    // The item's folder is on its root's file system, as the walk read it: the walk does not cross
    // into another mount, and FileOperations reaches the folder below the root refusing one. The
    // item's own device would name the mounted file system for an item that is a mount point.
    // The target's folder as a later start opens it (a link followed).
    const FileSystemId targetFolder = target.empty() ? FileSystemId() : FileSystemId::ofPath(Paths::parentPath(target));
    const uint64_t stableId = item.identity.device == item.rootDevice ? item.rootStableId : 0;
    return {kind, item.path, item.identity, item.type, std::move(target), -1, item.rootFileSystem(), targetFolder, stableId};
}

std::optional<RecoveryRecord::Entry> RecoveryRecord::entryOf(Kind kind, const std::string& path, std::string target)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    const FileSystemId targetFolder = target.empty() ? FileSystemId() : FileSystemId::ofPath(Paths::parentPath(target));
    const FileSystemId folder = FileSystemId::ofPath(Paths::parentPath(path));
    return Entry{kind, path, FileIdentity::of(st), static_cast<mode_t>(st.st_mode & S_IFMT), std::move(target), -1,
                 folder, targetFolder, FileSystemId::ofEntry(st, folder).stable};
}

std::string RecoveryRecord::awayNameOf(const std::string& token, size_t index) { return ".tarnby-" + token + "-" + std::to_string(index); }

std::string RecoveryRecord::copyNameOf(const std::string& awayName) { return awayName + "-copy"; }

std::string RecoveryRecord::folder()
{
    const std::string data = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    return data.empty() ? std::string() : Paths::join(data, kFolderName);
}

std::string RecoveryRecord::runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && runtime[0] == '/' ? Paths::join(runtime, runtimeFolderName()) : std::string();
}

dev_t RecoveryRecord::recordsDevice()
{
    struct stat st;
    for (std::string path = folder(); !path.empty(); path = Paths::parentPath(path)) {
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (path == "/") break;
    }
    return 0;
}

std::string RecoveryRecord::awayName(size_t index) const
{
    const long c = index < chunkOf_.size() ? chunkOf_[index] : -1;
    if (c < 0) return {};
    const Chunk& chunk = chunks_[static_cast<size_t>(c)];
    return awayNameOf(chunk.token, index - chunk.begin);
}

std::string RecoveryRecord::copyName(size_t index) const
{
    const std::string away = awayName(index);
    return away.empty() ? away : copyNameOf(away);
}

void RecoveryRecord::noteNamesLeft(size_t index, bool left)
{
    if (index < namesLeft_.size()) namesLeft_[index] = left;
}

void RecoveryRecord::hold(size_t index, bool held)
{
    if (index < held_.size()) held_[index] = held;
}

bool RecoveryRecord::isSettled(const Chunk& chunk) const
{
    for (size_t i = chunk.begin; i < chunk.end; ++i)
        if (namesLeft_[i] || held_[i]) return false;
    return true;
}

void RecoveryRecord::dropSettledChunks()
{
    for (size_t c = 0; c < chunks_.size(); ++c) {
        Chunk& chunk = chunks_[c];
        if (!chunk.fd.valid() || !isSettled(chunk)) continue;
        // Gone before the lock is let go: a start that finds the file can take the lock only once
        // its entries are settled, and then finds it named no more.
        ::unlinkat((chunk.inRuntime ? runtime_ : folder_).get(), (chunk.token + kSuffix).c_str(), 0);
        chunk.fd.reset();
        for (size_t i = chunk.begin; i < chunk.end; ++i)
            if (chunkOf_[i] == static_cast<long>(c)) chunkOf_[i] = -1;
    }
}

QString RecoveryRecord::ensureWritten(size_t index, const std::function<bool()>& makeRoom)
{
    if (index >= entries_.size()) return kNotRecordedText.arg(FileOperations::errnoText(EINVAL));
    if (chunkOf_[index] >= 0) return {};
    // Room that the settled part of the batch no longer needs comes first.
    dropSettledChunks();
    return writeChunk(index, makeRoom);
}

QString RecoveryRecord::ensureWritten()
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (chunkOf_[i] < 0)
            if (const QString e = writeChunk(i, {}); !e.isEmpty()) return e;
    return {};
}

QString RecoveryRecord::writeChunk(size_t index, const std::function<bool()>& makeRoom)
{
    moveChunksHome();
    // An entry that goes with the one before it is written with it.
    size_t begin = index;
    while (begin > 0 && entries_[begin].pairedWith == static_cast<long>(begin) - 1 && chunkOf_[begin - 1] < 0) --begin;
    auto pairedInside = [&](size_t i, size_t from) {
        return entries_[i].pairedWith >= static_cast<long>(from) && entries_[i].pairedWith < static_cast<long>(i);
    };
    std::vector<std::string> lines;
    const size_t full = chunks_.empty() ? kFirstChunkBytes : std::min(kLargestChunkBytes, 2 * chunkBytes_);
    size_t budget = full;
    int roomMade = 0;
    for (;;) {
        size_t end = begin;
        size_t bytes = 0;
        while (end < entries_.size() && chunkOf_[end] < 0) {
            if (lines.size() <= end - begin) {
                Entry local = entries_[end];
                local.pairedWith = pairedInside(end, begin) ? local.pairedWith - static_cast<long>(begin) : -1;
                lines.push_back(lineOf(local));
            }
            const size_t add = lines[end - begin].size();
            // The whole file fits the budget, its header and end line included.
            if (end > begin && !pairedInside(end, begin) && kFraming + bytes + add > budget) break;
            bytes += add;
            ++end;
        }
        std::string text = std::string(kHeader) + "\n";
        for (size_t i = begin; i < end; ++i) text += lines[i - begin];
        text += std::string(kEnd) + "\n";

        Chunk chunk;
        chunk.begin = begin;
        chunk.end = end;
        const int err = writeSomewhere(text, chunk);
        if (err == 0) {
            const std::string path = chunk.path;
            chunks_.push_back(std::move(chunk));
            chunkBytes_ = std::max(kFirstChunkBytes, bytes);
            for (size_t i = begin; i < end; ++i) chunkOf_[i] = static_cast<long>(chunks_.size() - 1);
            // Between chunks: the room for a full disk comes back once removals have made room.
            if (folder_.valid()) growReserve(folder_.get());
            if (writtenHook()) writtenHook()(path);
            return {};
        }
        if (!noRoom(err)) return kNotRecordedText.arg(FileOperations::errnoText(err));
        // Less at a time: the smallest chunk is the entry and what goes with it.
        size_t smallest = begin + 1;
        while (smallest < end && pairedInside(smallest, begin)) ++smallest;
        if (end > smallest) {
            budget = bytes / 2;
            continue;
        }
        if (makeRoom && roomMade < kRoomAttempts && makeRoom()) {
            ++roomMade;
            budget = full;
            continue;
        }
        return kNotRecordedText.arg(FileOperations::errnoText(err));
    }
}

int RecoveryRecord::writeSomewhere(const std::string& text, Chunk& chunk)
{
    int err = 0;
    if (!folder_.valid()) folder_ = openRecordsFolder(err);
    auto writeIn = [&](int dirFd) {
        chunk.token.clear();
        return writeRecordFile(dirFd, text, chunk.fd, chunk.token, chunk.path);
    };
    if (folder_.valid()) {
        err = writeIn(folder_.get());
        if (noRoom(err) && giveBackReserve(folder_.get())) err = writeIn(folder_.get());
        if (err == 0) {
            chunk.path = Paths::join(folder(), chunk.path);
            return 0;
        }
    }
    // The records' folder has no room (or cannot be made): the runtime folder lies on a file system of
    // its own. Any other reason is the record's failure: the runtime folder is for room only.
    if (!noRoom(err)) return err;
    if (!runtime_.valid()) runtime_ = openRuntimeFolder(true);
    if (!runtime_.valid()) return err;
    if (const int e = writeIn(runtime_.get()); e != 0) return noRoom(e) ? e : err;
    chunk.path = Paths::join(runtimeFolder(), chunk.path);
    chunk.inRuntime = true;
    Log::notice(Log::deletion(), QStringLiteral("The disk is full: the record of this work is kept in %1 until there is room in %2")
                                     .arg(Paths::display(chunk.path), Paths::display(folder())));
    return 0;
}

void RecoveryRecord::moveChunksHome()
{
    for (Chunk& c : chunks_) {
        if (!c.inRuntime || !c.fd.valid()) continue;
        int err = 0;
        if (!folder_.valid()) folder_ = openRecordsFolder(err);
        if (!folder_.valid()) return;
        const std::string name = c.token + kSuffix;
        if (moveRecordFile(runtime_.get(), name, c.fd, folder_.get()) != 0) return;  // no room yet
        c.inRuntime = false;
        c.path = Paths::join(folder(), name);
    }
}

namespace {
// Settles every record in the open folder `dirFd` (`dir` names it) that no running process holds,
// and removes each whose entries are all settled. With `home` (the records' folder, open), a record
// that stays goes there from this folder: the runtime folder is emptied at logout.
void resolveIn(int dirFd, const std::string& dir, int home)
{
    const std::optional<std::vector<std::string>> names = FileReading::listNames(dir);
    if (!names) return;
    for (const std::string& name : *names) {
        if (!name.ends_with(kSuffix) || name.size() <= std::strlen(kSuffix)) continue;
        UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A record whose lock is held belongs to a batch that is still running.
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(dirFd, name, fd.get())) continue;
        std::vector<RecoveryRecord::Entry> entries;
        switch (readRecord(fd.get(), entries)) {
        case Read::unreadable: {
            // Kept for a person to read, under a name no later start takes up again.
            const std::string aside = name + ".unreadable";
            ::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE);
            Log::error(Log::deletion(), QStringLiteral("An unfinished-work record cannot be read; kept as %1")
                                            .arg(Paths::display(Paths::join(dir, aside))));
            continue;
        }
        case Read::incomplete: break;  // written only in part: its batch never began
        case Read::complete: {
            const std::vector<RecordSettling::Waiting> waiting =
                RecordSettling::settle(name.substr(0, name.size() - std::strlen(kSuffix)), entries);
            if (!waiting.empty()) {
                std::string kept = Paths::join(dir, name);
                if (home >= 0 && moveRecordFile(dirFd, name, fd, home) == 0) kept = Paths::join(RecoveryRecord::folder(), name);
                RecordSettling::logWaiting(kept, entries, waiting);
                continue;
            }
            Log::notice(Log::deletion(), QStringLiteral("Finished what a stopped batch left of %1 items").arg(entries.size()));
            break;
        }
        }
        ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::fsync(dirFd);
}
}  // namespace

void RecoveryRecord::resolveLeftovers()
{
    static std::mutex turn;
    const std::lock_guard lock(turn);
    // Made here so that its room for a full disk is kept from the first start on.
    int err = 0;
    UniqueFd dirFd = openRecordsFolder(err);
    if (dirFd.valid()) resolveIn(dirFd.get(), folder(), -1);
    // This home's records that a full disk sent to the runtime folder.
    if (UniqueFd runtime = openRuntimeFolder(false); runtime.valid()) resolveIn(runtime.get(), runtimeFolder(), dirFd.get());
    if (dirFd.valid()) growReserve(dirFd.get());
}

bool RecoveryRecord::releaseReserve()
{
    const std::string dir = folder();
    UniqueFd dirFd(dir.empty() ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dirFd.valid() && ::giveBackReserve(dirFd.get());
}

void RecoveryRecord::setWrittenHookForTests(std::function<void(const std::string&)> hook) { writtenHook() = std::move(hook); }
