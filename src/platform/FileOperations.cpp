#include "platform/FileOperations.h"

#include "foundation/AppLifetime.h"
#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileReading.h"
#include "platform/FreedesktopTrash.h"
#include "platform/OpenBeneath.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
const QString kExistsText = QStringLiteral("An item named “%1” already exists in %2.");
const QString kMoveFailedText = QStringLiteral("“%1” could not be moved to %2: %3.");
const QString kSourceLeftText =
    QStringLiteral("“%1” was copied to %2, but the original could not be removed: %3");
const QString kChangedText = QStringLiteral("“%1” changed since the scan and was left in place.");

QString name(const std::string& path) { return Paths::display(Paths::lastComponent(path)); }

QString failureText(const char* what, const std::string& path, const QString& why)
{
    return QStringLiteral("%1 %2: %3").arg(QLatin1String(what), Paths::display(path), why);
}

QString failure(const char* what, const std::string& path, int err)
{
    return failureText(what, path, FileOperations::errnoText(err));
}

// What copyAt says when the entry it opened is not the one it must copy.
const QString kNotTheEntry = QStringLiteral("(not the entry that was checked)");

// Owner, mode and times of `st` onto a copied entry; an owner that cannot be given (not root) stays ours.
QString applyAttributes(int dirFd, const std::string& entry, const struct stat& st, const std::string& fromPath)
{
    const bool link = S_ISLNK(st.st_mode);
    if (::fchownat(dirFd, entry.c_str(), st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) != 0 && errno != EPERM)
        return failure("cannot set the owner of the copy of", fromPath, errno);
    // After the owner: a change of owner clears set-id bits. Links have no mode of their own on Linux.
    if (!link && ::fchmodat(dirFd, entry.c_str(), st.st_mode & 07777, 0) != 0)
        return failure("cannot set the mode of the copy of", fromPath, errno);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (::utimensat(dirFd, entry.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return failure("cannot set the times of the copy of", fromPath, errno);
    return {};
}

// Whether the open folder is the root of a mount, a bind mount of the same file system included.
bool isMountRoot(int dirFd, int parentFd)
{
    struct statx sx;
    if (::statx(dirFd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat dir, parent;  // older kernels: another file system at least
    return ::fstat(dirFd, &dir) == 0 && ::fstat(parentFd, &parent) == 0 && dir.st_dev != parent.st_dev;
}

FileOperations::StepHook& stepHook()
{
    static FileOperations::StepHook hook;
    return hook;
}
std::atomic<bool> stepHookSet{false};

void reachStep(FileOperations::Step step, const std::string& path)
{
    if (stepHookSet.load(std::memory_order_acquire)) stepHook()(step, path);
}

QString stoppedText(const std::string& path) { return failure("cannot remove", path, ECANCELED); }

// Removes `entry` and everything below it through descriptors. With `expect`, the entry must still
// be that file or folder (device and inode) when it is unlinked or opened. `stoppable`: a stop
// request ends it between two files (what is left stays where it is).
QString removeAt(int parentFd, const std::string& entry, const std::string& path, const struct stat* expect = nullptr,
                 bool stoppable = true)
{
    if (stoppable && AppLifetime::stopRequested()) return stoppedText(path);
    struct stat st;
    if (::fstatat(parentFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failure("cannot remove", path, errno);
    if (expect && (st.st_dev != expect->st_dev || st.st_ino != expect->st_ino)) return failure("cannot remove", path, ESTALE);
    if (!S_ISDIR(st.st_mode)) {
        reachStep(FileOperations::Step::removing, path);
        if (::unlinkat(parentFd, entry.c_str(), 0) != 0) return failure("cannot remove", path, errno);
        return {};
    }
    QString first;
    {
        // O_NOFOLLOW: a folder swapped for a link meanwhile is not entered.
        UniqueFd dir(::openat(parentFd, entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir.valid()) return failure("cannot open", path, errno);
        struct stat opened;
        if (::fstat(dir.get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
            return failure("cannot remove", path, ESTALE);
        // What is mounted here lives elsewhere: it is not emptied with the item.
        if (isMountRoot(dir.get(), parentFd)) return failure("will not empty the mount point", path, EBUSY);
        std::vector<std::string> names;
        if (!FileReading::listNamesAt(dir.get(), names)) first = failure("cannot list", path, errno);
        for (const std::string& n : names) {
            const QString e = removeAt(dir.get(), n, path + "/" + n, nullptr, stoppable);
            if (first.isEmpty()) first = e;
            if (stoppable && AppLifetime::stopRequested()) return first.isEmpty() ? stoppedText(path) : first;
        }
    }
    if (::unlinkat(parentFd, entry.c_str(), AT_REMOVEDIR) != 0 && first.isEmpty()) first = failure("cannot remove", path, errno);
    return first;
}

uint64_t sizeBelow(int dirFd)
{
    std::vector<std::string> names;
    FileReading::listNamesAt(dirFd, names);  // an unreadable folder counts what could be listed
    uint64_t total = 0;
    for (const std::string& n : names) {
        if (n[0] == '.') continue;
        struct stat st;
        if (::fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
            total += static_cast<uint64_t>(st.st_size);
        } else if (S_ISDIR(st.st_mode)) {
            UniqueFd sub(::openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.valid()) total += sizeBelow(sub.get());
        }
    }
    return total;
}

// A walked item reached again the way the walk reached it: its folder, open, and its name there.
struct Located {
    UniqueFd parent;
    std::string name;
    struct stat st {};
};

// 0 with `out` filled; ESTALE when the item is not what the walk saw; another errno when it could
// not be looked at.
int locate(const WalkedItem& item, Located& out)
{
    const std::string_view relative = item.relative();
    if (relative.empty() || item.type == 0) return EINVAL;
    UniqueFd root(::open(item.root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!root.valid()) return errno == ENOENT || errno == ENOTDIR ? ESTALE : errno;
    struct stat rootSt;
    if (::fstat(root.get(), &rootSt) != 0) return errno;
    if (rootSt.st_dev != item.rootDevice || rootSt.st_ino != item.rootInode) return ESTALE;
    const size_t slash = relative.rfind('/');
    if (slash == std::string_view::npos) {
        out.name = std::string(relative);
        out.parent = std::move(root);
    } else {
        out.name = std::string(relative.substr(slash + 1));
        out.parent = UniqueFd(OpenBeneath::open(root.get(), relative.substr(0, slash), O_RDONLY | O_DIRECTORY, true));
        if (!out.parent.valid())
            return errno == ELOOP || errno == EXDEV || errno == ENOENT || errno == ENOTDIR ? ESTALE : errno;
    }
    if (::fstatat(out.parent.get(), out.name.c_str(), &out.st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? ESTALE : errno;
    return item.isEntry(out.st) ? 0 : ESTALE;
}

// Renames without replacing: `first` is the no-replace rename itself. Where the file system does
// not know it, a hard link is an atomic no-replace for everything but folders; otherwise check
// first: rename can then only replace an empty folder that appeared in between, never a file or a
// folder with contents.
template <class First>
int renameWithoutReplacing(int fromDir, const char* from, int toDir, const char* to, First first)
{
    const int err = first();
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
    struct stat st;
    if (::fstatat(fromDir, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromDir, from, toDir, to, 0) == 0) {
            if (::unlinkat(fromDir, from, 0) == 0) return 0;
            const int e = errno;
            ::unlinkat(toDir, to, 0);
            return e;
        }
        if (errno == EEXIST || errno == EXDEV) return errno;
    }
    if (::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fromDir, from, toDir, to) == 0 ? 0 : errno;
}


// A free name made from `name` in `dirFd`: "<name> (recovered)", "<name> (recovered 2)", …, the
// name cut (never inside a UTF-8 sequence) where the whole would pass what a name can hold.
std::string freeNameLike(const std::string& name, int attempt)
{
    const std::string suffix = attempt == 1 ? " (recovered)" : " (recovered " + std::to_string(attempt) + ")";
    std::string stem = name;
    constexpr size_t kLongestName = 255;
    if (stem.size() + suffix.size() > kLongestName) {
        stem.resize(kLongestName - suffix.size());
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
    }
    return stem + suffix;
}

// What a cross-volume move of a path must copy: the entry as it is now, or the one its record names.
WalkedItem expectedEntry(const struct stat& st, const RecoveryRecord::Entry* recorded)
{
    WalkedItem item;
    item.identity = FileIdentity::of(st);
    item.type = st.st_mode & S_IFMT;
    item.checkContent = false;
    if (recorded && recorded->identity.inode != 0) {
        item.identity.device = recorded->identity.device;
        item.identity.inode = recorded->identity.inode;
        if (recorded->type) item.type = recorded->type;
    }
    return item;
}
}  // namespace

// The private names of one call: from the batch's record, or from a record the call writes itself.
class FileOperations::Names {
public:
    Names(RecordSlot slot, const std::function<std::optional<RecoveryRecord::Entry>()>& entryIfNone)
    {
        if (slot) {
            slot_ = slot;
        } else if (std::optional<RecoveryRecord::Entry> e = entryIfNone()) {
            own_ = std::make_unique<RecoveryRecord>(std::vector<RecoveryRecord::Entry>{std::move(*e)});
            slot_ = own_->slot(0);
        }
    }
    // Empty once the names are written down; else why they must not be made. `makeRoom` frees room
    // for the record on a full disk from an item removed for good.
    QString ready(const std::function<bool()>& makeRoom = {}) const
    {
        if (!slot_) return errnoText(ENOENT);
        if (QString e = slot_.record->ensureWritten(slot_.index, makeRoom); !e.isEmpty()) return e;
        slot_.record->noteNamesLeft(slot_.index, true);
        return {};
    }
    std::string away() const { return slot_.record->awayName(slot_.index); }
    std::string copy() const { return slot_.record->copyName(slot_.index); }
    const RecoveryRecord::Entry* recorded() const { return slot_ ? &slot_.record->entry(slot_.index) : nullptr; }
    // Once the call is done with its names: whether one of them is still there (then its record
    // stays for the next start).
    void finish(bool namesLeft) const
    {
        if (slot_) slot_.record->noteNamesLeft(slot_.index, namesLeft);
    }

private:
    std::unique_ptr<RecoveryRecord> own_;
    RecordSlot slot_;
};

void FileOperations::setStepHookForTests(StepHook hook)
{
    stepHookSet.store(false, std::memory_order_release);
    stepHook() = std::move(hook);
    stepHookSet.store(static_cast<bool>(stepHook()), std::memory_order_release);
}

void FileOperations::reached(Step step, const std::string& path) { reachStep(step, path); }

const FileOperations& FileOperations::shared()
{
    // Never destroyed (AppLifetime.h).
    static const FileOperations* const operations = new FileOperations;
    return *operations;
}

QString FileOperations::errnoText(int err)
{
    char buf[256];
    return QString::fromLocal8Bit(::strerror_r(err, buf, sizeof buf));
}

int FileOperations::writeAll(int fd, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

bool FileOperations::exists(const std::string& path) const
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool FileOperations::existsAt(int dirFd, const std::string& name)
{
    struct stat st;
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FileOperations::onSameDevice(const std::string& path, dev_t device) const
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_dev == device;
}

QString FileOperations::moveToTrash(const std::string& path, RecordSlot slot) const
{
    // The Trash of the item's own volume ($topdir/.Trash-$uid) when it is not on the home volume;
    // when no Trash there can be used the item stays where it was, so a caller's fallback still has it.
    const Names names(slot, [&] { return RecoveryRecord::entryOf(RecoveryRecord::Kind::trash, path); });
    if (const QString e = names.ready(); !e.isEmpty()) return failureText("cannot move to the Trash", path, e);
    const QString e = FreedesktopTrash::moveToTrash(path);
    names.finish(false);
    return e;
}

int FileOperations::renameNoReplace(const std::string& from, const std::string& to) const
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int FileOperations::flush(int fd) const { return ::fsync(fd) == 0 ? 0 : errno; }

QString FileOperations::copyData(int fromFd, int toFd, const std::string& fromPath) const
{
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        // A stop comes between two chunks; the caller undoes the copy.
        if (AppLifetime::stopRequested()) return failure("cannot copy", fromPath, ECANCELED);
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(fromFd, nullptr, toFd, nullptr, size_t{64} << 20, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            buffer.resize(1 << 20);
            n = ::read(fromFd, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(toFd, buffer.data() + done, static_cast<size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) return failure("cannot copy", fromPath, errno);
                done += w;
            }
        }
        if (n == 0) return {};
        if (n < 0 && errno != EINTR) return failure("cannot copy", fromPath, errno);
    }
}

QString FileOperations::removeMovedSource(int dirFd, const std::string& privateName, const std::string& path) const
{
    return removeAt(dirFd, privateName, path);
}

QString FileOperations::removeEntryAt(int dirFd, const std::string& name, const std::string& path, const struct stat* expected,
                                      bool stoppable)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return failure("cannot remove", path, EINVAL);
    return removeAt(dirFd, name, path, expected, stoppable);
}

QString FileOperations::removeTree(const std::string& path) const
{
    const std::string parent = Paths::parentPath(path);
    const std::string entry = Paths::lastComponent(path);
    if (parent.empty() || entry == "/" || entry == "." || entry == "..") return failure("cannot remove", path, EINVAL);
    UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return failure("cannot open", parent, errno);
    return removeAt(dir.get(), entry, path);
}

uint64_t FileOperations::sizeOf(const std::string& path) const
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return 0;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return static_cast<uint64_t>(st.st_size);
    if (!S_ISDIR(st.st_mode)) return 0;
    UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return dir.valid() ? sizeBelow(dir.get()) : 0;
}

uint64_t FileOperations::sizeOf(const WalkedItem& item) const
{
    Located at;
    if (locate(item, at) != 0) return 0;
    if (S_ISREG(at.st.st_mode) || S_ISLNK(at.st.st_mode)) return static_cast<uint64_t>(at.st.st_size);
    if (!S_ISDIR(at.st.st_mode)) return 0;
    UniqueFd dir(::openat(at.parent.get(), at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || st.st_ino != at.st.st_ino || st.st_dev != at.st.st_dev) return 0;
    return sizeBelow(dir.get());
}

bool FileOperations::onSameDevice(const WalkedItem& item, dev_t device) const { return item.identity.device == device; }

QString FileOperations::makeFolder(const std::string& folder, std::optional<mode_t> mode, int* err) const
{
    int ignored = 0;
    int& error = err ? *err : ignored;
    error = 0;
    auto failed = [&](const char* what, const std::string& path, int e) {
        error = e;
        return failure(what, path, e);
    };
    if (folder.size() >= PATH_MAX && !folder.empty() && folder[0] == '/') {
        // Deeper than a path can name: a component at a time through descriptors.
        UniqueFd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        std::string done;
        for (size_t start = 1; start < folder.size();) {
            const size_t end = std::min(folder.find('/', start), folder.size());
            const std::string part = folder.substr(start, end - start);
            start = end + 1;
            if (part.empty()) continue;
            done += "/" + part;
            const bool last = start >= folder.size();
            const bool made = ::mkdirat(dir.get(), part.c_str(), last && mode ? *mode : 0777) == 0;
            if (!made && errno != EEXIST) return failed("cannot create", done, errno);
            // The mode past the umask, on a folder made here only: one that was there is not ours to change.
            if (last && mode && made && ::fchmodat(dir.get(), part.c_str(), *mode, 0) != 0)
                return failed("cannot set the mode of", folder, errno);
            dir = UniqueFd(::openat(dir.get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!dir.valid()) return failed("cannot create", done, errno);
        }
        return {};
    }
    std::string done;
    size_t pos = 0;
    bool made = false;
    while (pos < folder.size()) {
        const size_t slash = folder.find('/', pos + 1);
        done = folder.substr(0, slash);
        pos = slash == std::string::npos ? folder.size() : slash;
        if (done.empty() || done == "/") continue;
        const bool last = pos >= folder.size();
        made = ::mkdir(done.c_str(), last && mode ? *mode : 0777) == 0;
        if (!made && errno != EEXIST) return failed("cannot create", done, errno);
    }
    if (!Paths::isDirectory(folder)) return failed("cannot create", folder, ENOTDIR);
    // The mode past the umask, on a folder made here only: one that was there is not ours to change.
    if (mode && made && ::chmod(folder.c_str(), *mode) != 0) return failed("cannot set the mode of", folder, errno);
    return {};
}

int FileOperations::renameAtNoReplace(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const
{
    return ::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int FileOperations::renameSafely(const std::string& from, const std::string& to) const
{
    return renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), [&] { return renameNoReplace(from, to); });
}

int FileOperations::renameAtSafely(int fromDir, const std::string& fromName, int toDir, const std::string& toName) const
{
    return renameWithoutReplacing(fromDir, fromName.c_str(), toDir, toName.c_str(),
                                  [&] { return renameAtNoReplace(fromDir, fromName, toDir, toName); });
}

FileOperations::MoveResult FileOperations::move(const std::string& from, const std::string& to, RecordSlot slot) const
{
    int err = renameSafely(from, to);
    if (err == ENAMETOOLONG) {
        // Deeper than a path can name: through the two folders.
        UniqueFd fromDir(openFolder(Paths::parentPath(from)));
        UniqueFd toDir(openFolder(Paths::parentPath(to)));
        err = !fromDir.valid() || !toDir.valid()
                  ? errno
                  : renameAtSafely(fromDir.get(), Paths::lastComponent(from), toDir.get(), Paths::lastComponent(to));
    }
    if (err == 0) return {MoveStatus::moved, {}};
    if (err == EXDEV) return moveAcrossDevices(from, to, slot);
    const std::string folder = Paths::parentPath(to);
    if (err == EEXIST || err == ENOTEMPTY)
        return {MoveStatus::exists, kExistsText.arg(name(to), Paths::display(folder))};
    return {MoveStatus::failed, kMoveFailedText.arg(name(from), Paths::display(folder), errnoText(err))};
}

FileOperations::MoveResult FileOperations::moveAcrossDevices(const std::string& from, const std::string& to, RecordSlot slot) const
{
    const std::string folder = Paths::parentPath(to);
    auto failed = [&](const QString& why) {
        return MoveResult{MoveStatus::failed, kMoveFailedText.arg(name(from), Paths::display(folder), why)};
    };
    UniqueFd fromDir(openFolder(Paths::parentPath(from)));
    if (!fromDir.valid()) return failed(errnoText(errno));
    UniqueFd toDir(openFolder(folder));
    if (!toDir.valid()) return failed(errnoText(errno));

    // What is copied is what must go: the entry as it is now (or as the batch recorded it), read
    // only through a descriptor that is compared with it.
    const std::string entry = Paths::lastComponent(from);
    struct stat now;
    if (::fstatat(fromDir.get(), entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) return failed(errnoText(errno));
    reachStep(Step::checked, from);
    const Names names(slot, [&]() -> std::optional<RecoveryRecord::Entry> {
        const FileSystemId fromFolder = FileSystemId::ofOpen(fromDir.get());
        const FileSystemId toFolder = FileSystemId::ofOpen(toDir.get());
        if (!fromFolder.isRecorded() || !toFolder.isRecorded()) return std::nullopt;
        return RecoveryRecord::Entry{RecoveryRecord::Kind::move, from, FileIdentity::of(now), static_cast<mode_t>(now.st_mode & S_IFMT),
                                     to, -1, fromFolder, toFolder, FileSystemId::ofEntry(now, fromFolder).stable};
    });
    if (const QString e = names.ready(); !e.isEmpty()) return failed(e);
    const MoveResult r = moveByCopy(fromDir.get(), entry, from, toDir.get(), to, expectedEntry(now, names.recorded()), names.copy(),
                                    names.away());
    names.finish(existsAt(toDir.get(), names.copy()) || existsAt(fromDir.get(), names.away()));
    return r;
}

FileOperations::MoveResult FileOperations::moveByCopy(int fromDir, const std::string& entry, const std::string& fromPath, int toDir,
                                                      const std::string& to, const WalkedItem& expected, const std::string& temp,
                                                      const std::string& away) const
{
    const std::string folder = Paths::parentPath(to);
    const std::string toName = Paths::lastComponent(to);
    const std::string tempPath = Paths::join(folder, temp);
    auto failed = [&](const QString& why) {
        return MoveResult{MoveStatus::failed, kMoveFailedText.arg(name(fromPath), Paths::display(folder), why)};
    };
    auto changed = [&] { return MoveResult{MoveStatus::changed, kChangedText.arg(name(fromPath))}; };
    auto dropCopy = [&](const std::string& copyName) {
        if (existsAt(toDir, copyName)) removeAt(toDir, copyName, Paths::join(folder, copyName), nullptr, false);
    };
    // Always before the copy goes: a kill in between leaves two whole items, never none.
    auto putSourceBack = [&] { putBack(fromDir, away, fromDir, entry, fromPath); };

    // Every entry is created exclusively, so a name that happens to exist fails the copy and
    // replaces nothing.
    if (QString e = copyAt(fromDir, entry, toDir, temp, fromPath, &expected); !e.isEmpty()) {
        dropCopy(temp);
        return e == kNotTheEntry ? changed() : failed(e);
    }
    if (const int err = flush(toDir); err != 0) {
        dropCopy(temp);
        return failed(errnoText(err));
    }
    reachStep(Step::copied, fromPath);
    // A source that cannot even be renamed away (a read-only mount, a locked folder) is whole: the
    // copy would only be a second one.
    if (const int err = renameAtSafely(fromDir, entry, fromDir, away); err != 0) {
        dropCopy(temp);
        return err == ENOENT ? changed() : failed(errnoText(err));
    }
    reachStep(Step::renamedAway, fromPath);
    struct stat source;
    if (::fstatat(fromDir, away.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 || !expected.isEntry(source)) {
        putSourceBack();
        dropCopy(temp);
        return changed();
    }
    if (const int err = renameAtSafely(toDir, temp, toDir, toName); err != 0) {
        putSourceBack();
        dropCopy(temp);
        if (err == EEXIST || err == ENOTEMPTY) return {MoveStatus::exists, kExistsText.arg(name(to), Paths::display(folder))};
        return failed(errnoText(err));
    }
    if (const int err = flush(toDir); err != 0) {
        putSourceBack();
        dropCopy(toName);
        return failed(errnoText(err));
    }
    reachStep(Step::inPlace, fromPath);
    if (QString e = removeMovedSource(fromDir, away, fromPath); !e.isEmpty()) {
        // Partly removed: the copy is the whole item now; what is left goes back under its name, or,
        // cut off by a stop, stays recorded for the next start to finish.
        if (!AppLifetime::stopRequested() && existsAt(fromDir, away)) putSourceBack();
        return {MoveStatus::movedSourceLeft, kSourceLeftText.arg(name(fromPath), Paths::display(folder), e)};
    }
    if (const int err = flush(fromDir); err != 0)
        Log::error(Log::deletion(), failure("the removal may not last of", fromPath, err));
    return {MoveStatus::moved, {}};
}

QString FileOperations::copyAt(int fromDir, const std::string& fromName, int toDir, const std::string& toName,
                               const std::string& fromPath, const WalkedItem* expected) const
{
    struct stat listed;
    if (::fstatat(fromDir, fromName.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0) return failure("cannot read", fromPath, errno);
    const mode_t type = listed.st_mode & S_IFMT;
    // Opened before anything is read, and compared: an entry exchanged in under the name is never
    // copied. Links and special files through a path descriptor, which reads nothing.
    const int flags = type == S_IFREG ? O_RDONLY | O_NONBLOCK : type == S_IFDIR ? O_RDONLY | O_DIRECTORY : O_PATH;
    UniqueFd in(::openat(fromDir, fromName.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!in.valid()) return errno == ELOOP || errno == ENOTDIR ? kNotTheEntry : failure("cannot open", fromPath, errno);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return failure("cannot read", fromPath, errno);
    if (expected ? !expected->isEntry(st) : (st.st_dev != listed.st_dev || st.st_ino != listed.st_ino))
        return kNotTheEntry;

    switch (st.st_mode & S_IFMT) {
    case S_IFREG: {
        UniqueFd out(::openat(toDir, toName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.valid()) return failure("cannot create the copy of", fromPath, errno);
        if (QString e = copyData(in.get(), out.get(), fromPath); !e.isEmpty()) return e;
        // The source may only go once the copy is on disk.
        if (const int err = flush(out.get()); err != 0) return failure("cannot flush the copy of", fromPath, err);
        break;
    }
    case S_IFDIR: {
        if (::mkdirat(toDir, toName.c_str(), 0700) != 0) return failure("cannot create the copy of", fromPath, errno);
        UniqueFd out(::openat(toDir, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!out.valid()) return failure("cannot open the copy of", fromPath, errno);
        std::vector<std::string> names;
        if (!FileReading::listNamesAt(in.get(), names)) return failure("cannot list", fromPath, errno);
        for (const std::string& n : names) {
            if (AppLifetime::stopRequested()) return failure("cannot copy", fromPath, ECANCELED);
            if (QString e = copyAt(in.get(), n, out.get(), n, fromPath + "/" + n, nullptr); !e.isEmpty())
                return e == kNotTheEntry ? failure("cannot copy", fromPath + "/" + n, ESTALE) : e;
        }
        if (const int err = flush(out.get()); err != 0) return failure("cannot flush the copy of", fromPath, err);
        break;
    }
    case S_IFLNK: {
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlinkat(in.get(), "", target.data(), target.size());
        if (n < 0) return failure("cannot read", fromPath, errno);
        if (static_cast<size_t>(n) >= target.size()) return failure("cannot read", fromPath, ENAMETOOLONG);
        target.resize(static_cast<size_t>(n));
        if (::symlinkat(target.c_str(), toDir, toName.c_str()) != 0) return failure("cannot create the copy of", fromPath, errno);
        break;
    }
    default:  // fifo, socket, device
        if (::mknodat(toDir, toName.c_str(), st.st_mode & (S_IFMT | 0600), st.st_rdev) != 0)
            return failure("cannot create the copy of", fromPath, errno);
    }
    return applyAttributes(toDir, toName, st, fromPath);
}

// --- Items a walk found ----------------------------------------------------------------------

FileOperations::MoveResult FileOperations::moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot) const
{
    const std::string folder = target.isTrash() ? std::string() : Paths::parentPath(target.path);
    const QString where = target.isTrash() ? QStringLiteral("the Trash") : Paths::display(folder);
    Located at;
    if (const int err = locate(item, at); err != 0) {
        if (err == ESTALE) return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        return {MoveStatus::failed, kMoveFailedText.arg(name(item.path), where, errnoText(err))};
    }
    reachStep(Step::checked, item.path);
    if (target.isTrash()) {
        const Names names(slot, [&] { return std::optional(RecoveryRecord::entryOf(RecoveryRecord::Kind::trash, item)); });
        if (const QString e = names.ready(); !e.isEmpty())
            return {MoveStatus::failed, kMoveFailedText.arg(name(item.path), where, e)};
        bool changed = false;
        const QString e = FreedesktopTrash::moveToTrashAt(at.parent.get(), at.name, item.path, &at.st, &changed);
        names.finish(false);  // the info file went with its item, or went
        if (changed) return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        return e.isEmpty() ? MoveResult{MoveStatus::moved, {}} : MoveResult{MoveStatus::failed, e};
    }
    return moveWalkedTo(item, at.parent.get(), at.name, target, slot);
}

FileOperations::MoveResult FileOperations::moveWalkedTo(const WalkedItem& item, int parentFd, const std::string& entry,
                                                        const MoveTarget& target, RecordSlot slot) const
{
    const std::string& to = target.path;
    const std::string folder = Paths::parentPath(to);
    const std::string toName = Paths::lastComponent(to);
    auto failed = [&](const QString& why) {
        return MoveResult{MoveStatus::failed, kMoveFailedText.arg(name(item.path), Paths::display(folder), why)};
    };
    UniqueFd toDir(target.folder >= 0 ? ::fcntl(target.folder, F_DUPFD_CLOEXEC, 0)
                                      : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!toDir.valid()) return failed(errnoText(errno));

    const int err = renameAtSafely(parentFd, entry, toDir.get(), toName);
    if (err == 0) {
        // Another entry put under the name between the check and the rename goes back to its own
        // folder, under a free name made from its own when that one was taken meanwhile; it never
        // stays at the target as if it were the item.
        struct stat moved;
        if (::fstatat(toDir.get(), toName.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !item.isEntry(moved)) {
            putBack(toDir.get(), toName, parentFd, entry, item.path);
            return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        }
        ::fsync(toDir.get());
        ::fsync(parentFd);
        return {MoveStatus::moved, {}};
    }
    if (err == EEXIST || err == ENOTEMPTY) return {MoveStatus::exists, kExistsText.arg(name(to), Paths::display(folder))};
    if (err != EXDEV) return failed(errnoText(err));

    // Another volume (or mount): a complete copy under a private name, renamed into place once
    // the source is renamed away and still the entry that was copied; then the source goes.
    const Names names(slot, [&] { return std::optional(RecoveryRecord::entryOf(RecoveryRecord::Kind::move, item, to)); });
    if (const QString e = names.ready(); !e.isEmpty()) return failed(e);
    const MoveResult r = moveByCopy(parentFd, entry, item.path, toDir.get(), to, item, names.copy(), names.away());
    names.finish(existsAt(toDir.get(), names.copy()) || existsAt(parentFd, names.away()));
    return r;
}

FileOperations::MoveResult FileOperations::removeWalked(const WalkedItem& item, RecordSlot slot) const
{
    Located at;
    if (const int err = locate(item, at); err != 0) {
        if (err == ESTALE) return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        return {MoveStatus::failed, failure("cannot remove", item.path, err)};
    }
    reachStep(Step::checked, item.path);
    const Names names(slot, [&] { return std::optional(RecoveryRecord::entryOf(RecoveryRecord::Kind::remove, item)); });
    // On a disk with no room for the record, or on ext4 for the private name's block in its folder,
    // only what the user chose to remove makes room; when that takes the item itself, it is done.
    Room room = Room::none;
    auto takeRoom = [&] {
        room = makeRoomFrom(at.parent.get(), at.name, item);
        if (room == Room::removed) ::fsync(at.parent.get());
        return room;
    };
    const QString e = names.ready([&] { return takeRoom() == Room::freed; });
    if (room == Room::removed) return {MoveStatus::moved, {}};
    if (!e.isEmpty()) return {MoveStatus::failed, failureText("cannot remove", item.path, e)};
    int renameError = 0;
    MoveResult r = removeChecked(at.parent.get(), at.name, item.path, &item, names.away(), &renameError);
    for (int attempt = 0; r.status == MoveStatus::failed && (renameError == ENOSPC || renameError == EDQUOT) &&
                          attempt < RecoveryRecord::kRoomAttempts && takeRoom() != Room::none;
         ++attempt)
        r = room == Room::removed ? MoveResult{MoveStatus::moved, {}}
                                  : removeChecked(at.parent.get(), at.name, item.path, &item, names.away(), &renameError);
    names.finish(existsAt(at.parent.get(), names.away()));
    return r;
}

FileOperations::MoveResult FileOperations::removeChecked(int parentFd, const std::string& entry, const std::string& path,
                                                         const WalkedItem* expected, const std::string& away, int* renameError) const
{
    // Renamed first and checked after: whatever is exchanged in under the name between a check and
    // an unlink would be removed instead. The private name keeps the item whole on a kill, and
    // the next start finishes the removal from the record.
    if (const int err = renameAtSafely(parentFd, entry, parentFd, away); err != 0) {
        if (renameError) *renameError = err;
        if (err == ENOENT && expected) return {MoveStatus::changed, kChangedText.arg(name(path))};
        return {MoveStatus::failed, failure("cannot remove", path, err)};
    }
    if (renameError) *renameError = 0;
    reachStep(Step::renamedAway, path);
    struct stat st;
    if (::fstatat(parentFd, away.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || (expected && !expected->isEntry(st))) {
        putBack(parentFd, away, parentFd, entry, path);
        return {MoveStatus::changed, kChangedText.arg(name(path))};
    }
    if (QString e = removeAt(parentFd, away, path, &st); !e.isEmpty()) {
        // Cut off by a stop: what is left stays under its private name, recorded, and the next start
        // finishes the removal.
        if (!AppLifetime::stopRequested() && existsAt(parentFd, away)) putBack(parentFd, away, parentFd, entry, path);
        return {MoveStatus::failed, e};
    }
    ::fsync(parentFd);
    return {MoveStatus::moved, {}};
}

int FileOperations::openFolder(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != ENAMETOOLONG || path.empty() || path[0] != '/') return fd;
    UniqueFd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (size_t start = 1; start < path.size() && dir.valid();) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) dir = UniqueFd(::openat(dir.get(), path.substr(start, end - start).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        start = end + 1;
    }
    return dir.valid() ? ::dup(dir.get()) : -1;
}

int FileOperations::renameAtWithoutReplacing(int fromDir, const std::string& fromName, int toDir, const std::string& toName)
{
    return renameWithoutReplacing(fromDir, fromName.c_str(), toDir, toName.c_str(), [&] {
        return ::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    });
}

std::string FileOperations::putBackQuietly(int fromDir, const std::string& fromName, int toDir, const std::string& name,
                                           const std::string& path)
{
    int err = renameAtWithoutReplacing(fromDir, fromName, toDir, name);
    if (err == 0) return name;
    for (int attempt = 1; err == EEXIST || err == ENOTEMPTY; ++attempt) {
        if (attempt > 1000) break;
        const std::string free = freeNameLike(name, attempt);
        err = renameAtWithoutReplacing(fromDir, fromName, toDir, free);
        if (err == 0) {
            Log::error(Log::deletion(), QStringLiteral("%1 is kept as %2 beside it: its name is taken")
                                            .arg(Paths::display(path), Paths::display(free)));
            return free;
        }
    }
    errno = err;
    return {};
}

std::string FileOperations::putBack(int fromDir, const std::string& fromName, int toDir, const std::string& name,
                                    const std::string& path)
{
    const std::string got = putBackQuietly(fromDir, fromName, toDir, name, path);
    if (got.empty())
        Log::error(Log::deletion(), QStringLiteral("%1 stays as %2: it could not be put back (%3)")
                                        .arg(Paths::display(path), Paths::display(fromName), errnoText(errno)));
    return got;
}

FileOperations::MoveResult FileOperations::renameWalked(const WalkedItem& item, const std::string& newName) const
{
    const QString folder = Paths::display(Paths::parentPath(item.path));
    if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos)
        return {MoveStatus::failed, kMoveFailedText.arg(name(item.path), folder, errnoText(EINVAL))};
    Located at;
    if (const int err = locate(item, at); err != 0) {
        if (err == ESTALE) return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        return {MoveStatus::failed, kMoveFailedText.arg(name(item.path), folder, errnoText(err))};
    }
    reachStep(Step::checked, item.path);
    if (const int err = renameAtSafely(at.parent.get(), at.name, at.parent.get(), newName); err != 0) {
        if (err == EEXIST || err == ENOTEMPTY) return {MoveStatus::exists, kExistsText.arg(Paths::display(newName), folder)};
        if (err == ENOENT) return {MoveStatus::changed, kChangedText.arg(name(item.path))};
        return {MoveStatus::failed, kMoveFailedText.arg(name(item.path), folder, errnoText(err))};
    }
    struct stat st;
    if (::fstatat(at.parent.get(), newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !item.isEntry(st)) {
        if (renameAtSafely(at.parent.get(), newName, at.parent.get(), at.name) != 0)
            Log::error(Log::deletion(), QStringLiteral("%1 is kept as %2 beside it: its name is taken")
                                            .arg(Paths::display(item.path), Paths::display(newName)));
        return {MoveStatus::changed, kChangedText.arg(name(item.path))};
    }
    ::fsync(at.parent.get());
    return {MoveStatus::moved, {}};
}

bool FileOperations::isUnchanged(const WalkedItem& item) const
{
    Located at;
    return locate(item, at) == 0;
}

int FileOperations::openWalkedFile(const WalkedItem& item)
{
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(item.path.c_str(), kFlags);
    if (fd < 0 && errno == ENAMETOOLONG) {
        Located at;
        if (const int err = locate(item, at); err != 0) {
            errno = err;
            return -1;
        }
        fd = ::openat(at.parent.get(), at.name.c_str(), kFlags);
    }
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != item.identity.device || st.st_ino != item.identity.inode) {
        ::close(fd);
        errno = ESTALE;  // reached through a link above it, or replaced: not the file that was listed
        return -1;
    }
    return fd;
}
