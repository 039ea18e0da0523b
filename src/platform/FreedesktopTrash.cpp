#include "platform/FreedesktopTrash.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string_view>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace FreedesktopTrash {

namespace {
const QString kNoTrashText = QStringLiteral("no Trash of the user's own can be used on the volume of %1");
const QString kFailedText = QStringLiteral("%1 %2: %3");

// Trashed names longer than this are cut, so the info file's name still fits.
constexpr size_t kMaxStem = 200;
constexpr int kMaxAttempts = 10000;

QString failure(const char* what, const std::string& path, int err)
{
    char buf[256];
    return kFailedText.arg(QLatin1String(what), Paths::display(path), QString::fromLocal8Bit(::strerror_r(err, buf, sizeof buf)));
}

std::string dataHome()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    return Paths::join(Paths::homeDirectory(), ".local/share");
}

// Creates `folder` and the parents it lacks; the folders it makes are private.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    return Paths::isDirectory(folder);
}

// Opens (making it when missing, private) the folder `name` in `parentFd` as one of the user's
// Trash folders: a folder, not a link unless `mayBeLink`, owned by the user and not writable by
// everyone.
UniqueFd openOwnFolder(int parentFd, const std::string& name, bool mayBeLink = false)
{
    if (::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueFd();
    UniqueFd fd(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | (mayBeLink ? 0 : O_NOFOLLOW) | O_CLOEXEC));
    if (!fd.valid()) return fd;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH)) {
        errno = EPERM;
        return UniqueFd();
    }
    return fd;
}

// The home Trash. Only the user can change the data folder, so a link there is the user's own
// choice (a Trash kept on a larger disk) and is followed.
UniqueFd homeTrash(const std::string& data)
{
    if (!makeFolders(data)) return UniqueFd();
    UniqueFd dataFd(::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dataFd.valid()) return UniqueFd();
    return openOwnFolder(dataFd.get(), "Trash", true);
}

// The top folder of the volume that holds `folder` (a real path on device `device`).
std::string topOfVolume(std::string folder, dev_t device)
{
    while (folder != "/") {
        const std::string up = Paths::parentPath(folder);
        struct stat st;
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        folder = up;
    }
    return folder;
}

// The volume's Trash of the user: an administrator's sticky $topdir/.Trash with a folder of the
// user's own in it, else $topdir/.Trash-$uid.
UniqueFd volumeTrash(const std::string& top)
{
    UniqueFd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid()) return UniqueFd();
    const std::string uid = std::to_string(::geteuid());
    struct stat st;
    if (::fstatat(topFd.get(), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        UniqueFd shared(::openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (shared.valid())
            if (UniqueFd own = openOwnFolder(shared.get(), uid); own.valid()) return own;
    }
    return openOwnFolder(topFd.get(), ".Trash-" + uid);
}

// An info file up to its date: what a kill while writing it leaves is a start of this.
std::string infoHead(const std::string& originalPath)
{
    return "[Trash Info]\nPath=" + Paths::percentEncoded(originalPath) + "\nDeletionDate=";
}

std::string infoText(const std::string& originalPath)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return infoHead(originalPath) + date + "\n";
}

// Renames without replacing; on a file system that cannot promise that, only after a look.
int renameInto(int fromDir, const std::string& fromName, int toDir, const std::string& toName)
{
    if (::renameat2(fromDir, fromName.c_str(), toDir, toName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    struct stat st;
    if (::fstatat(toDir, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return ::renameat(fromDir, fromName.c_str(), toDir, toName.c_str()) == 0 ? 0 : errno;
}

// The Path value of an info file, or nothing.
std::optional<std::string> pathOfInfo(const std::string& text)
{
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.starts_with("Path=")) return Paths::percentDecoded(line.substr(5));
    }
    return std::nullopt;
}

// Whether `infoName` is the info file of `stem` or of one of the numbered names made from it.
bool isInfoNameOf(const std::string& infoName, const std::string& stem)
{
    constexpr std::string_view kSuffix = ".trashinfo";
    if (!infoName.ends_with(kSuffix) || !infoName.starts_with(stem)) return false;
    const std::string_view middle = std::string_view(infoName).substr(stem.size(), infoName.size() - stem.size() - kSuffix.size());
    if (middle.empty()) return true;
    return middle.size() > 1 && middle[0] == '.' &&
           std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string stemOf(std::string name)
{
    if (name.size() <= kMaxStem) return name;
    name.resize(kMaxStem);
    // Not in the middle of a UTF-8 sequence.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) name.pop_back();
    return name;
}
}  // namespace

QString moveToTrash(const std::string& path)
{
    const std::string name = Paths::lastComponent(path);
    const std::string parent = Paths::parentPath(path);
    if (path.empty() || path[0] != '/' || name == "/" || name == "." || name == ".." || path.find('\0') != std::string::npos)
        return failure("cannot move to the Trash", path, EINVAL);
    UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFd.valid()) return failure("cannot open", parent, errno);
    return moveToTrashAt(parentFd.get(), name, path);
}

QString moveToTrashAt(int parentFd, const std::string& name, const std::string& path, const struct stat* expected, bool* changed)
{
    if (changed) *changed = false;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return failure("cannot move to the Trash", path, EINVAL);
    struct stat parentSt, itemSt;
    if (::fstat(parentFd, &parentSt) != 0) return failure("cannot open", Paths::parentPath(path), errno);
    if (::fstatat(parentFd, name.c_str(), &itemSt, AT_SYMLINK_NOFOLLOW) != 0)
        return failure("cannot move to the Trash", path, errno);
    const auto isExpected = [&](const struct stat& st) {
        return !expected || (st.st_dev == expected->st_dev && st.st_ino == expected->st_ino);
    };
    if (!isExpected(itemSt)) {
        if (changed) *changed = true;
        return failure("cannot move to the Trash", path, ESTALE);
    }

    // The home Trash when the item can be renamed into it, else the Trash of the item's own volume.
    const std::string data = dataHome();
    UniqueFd trash = homeTrash(data);
    const int homeError = trash.valid() ? EXDEV : errno;
    std::string originalPath = path;
    struct stat st;
    if (!trash.valid() || ::fstat(trash.get(), &st) != 0 || st.st_dev != parentSt.st_dev) {
        if (::stat(data.c_str(), &st) == 0 && st.st_dev == parentSt.st_dev)
            return failure("cannot use the Trash in", data, homeError);
        // Where the parent really is, from its descriptor: no path is looked up again.
        const std::string realParent = Paths::resolved("/proc/self/fd/" + std::to_string(parentFd));
        if (realParent.empty()) return failure("cannot open", Paths::parentPath(path), errno);
        const std::string top = topOfVolume(realParent, parentSt.st_dev);
        trash = volumeTrash(top);
        if (!trash.valid()) return kNoTrashText.arg(Paths::display(path));
        // Named from the top of the volume, so it still reads right where the volume is mounted elsewhere.
        originalPath = Paths::join(realParent, name).substr(top == "/" ? 1 : top.size() + 1);
    }
    const UniqueFd files = openOwnFolder(trash.get(), "files");
    if (!files.valid()) return failure("cannot use the Trash for", path, errno);
    const UniqueFd info = openOwnFolder(trash.get(), "info");
    if (!info.valid()) return failure("cannot use the Trash for", path, errno);

    // The info file comes first and is made exclusively: it claims the name.
    const std::string stem = stemOf(name);
    const std::string text = infoText(originalPath);
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::string trashedName = attempt == 1 ? stem : stem + "." + std::to_string(attempt);
        const std::string infoName = trashedName + ".trashinfo";
        UniqueFd infoFile(::openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile.valid()) {
            if (errno == EEXIST) continue;
            return failure("cannot write the Trash information for", path, errno);
        }
        struct stat existing;
        if (::fstatat(files.get(), trashedName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            continue;
        }
        if (!FileOperations::writeAll(infoFile.get(), text) == 0 || ::fsync(infoFile.get()) != 0) {
            const int err = errno;
            ::unlinkat(info.get(), infoName.c_str(), 0);
            return failure("cannot write the Trash information for", path, err);
        }
        FileOperations::reached(FileOperations::Step::infoWritten, path);
        const int err = renameInto(parentFd, name, files.get(), trashedName);
        if (err == 0) {
            FileOperations::reached(FileOperations::Step::inPlace, path);
            // Another entry put under the name between the check and the move goes back; when its
            // name was taken meanwhile it stays in the Trash with its info file, as any trashed item.
            struct stat moved;
            if (::fstatat(files.get(), trashedName.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 || !isExpected(moved)) {
                if (renameInto(files.get(), trashedName, parentFd, name) == 0) ::unlinkat(info.get(), infoName.c_str(), 0);
                else Log::error(Log::deletion(), QStringLiteral("%1 was put in the Trash in place of the chosen item, as %2: its name is taken")
                                                     .arg(Paths::display(path), Paths::display(trashedName)));
                if (changed) *changed = true;
                return failure("cannot move to the Trash", path, ESTALE);
            }
            ::fsync(files.get());
            return {};
        }
        ::unlinkat(info.get(), infoName.c_str(), 0);
        if (err != EEXIST) return failure("cannot move to the Trash", path, err);
    }
    return failure("cannot move to the Trash", path, EEXIST);
}

bool removeOrphanedInfo(const std::string& path, const FileSystemId& folder)
{
    const std::string name = Paths::lastComponent(path);
    const std::string stem = stemOf(name);
    const std::string uid = std::to_string(::geteuid());
    // The Trash folders that move may have used, each with the Path its info file would hold: the
    // home Trash (absolute), and those of the volume that holds the item's folder (from its top).
    struct Place {
        std::string trash;
        std::string named;
    };
    std::vector<Place> places{{Paths::join(dataHome(), "Trash"), path}};
    bool settled = true;
    FileSystemId parent;
    if (const std::string realParent = Paths::resolved(Paths::parentPath(path));
        !realParent.empty() && (parent = FileSystemId::ofPath(realParent)).isRecorded() &&
        (!folder.isRecorded() || parent.against(folder) == FileSystemId::Match::same)) {
        const std::string top = topOfVolume(realParent, parent.device);
        const std::string relative = Paths::join(realParent, name).substr(top == "/" ? 1 : top.size() + 1);
        places.push_back({Paths::join(top, ".Trash/" + uid), relative});
        places.push_back({Paths::join(top, ".Trash-" + uid), relative});
    } else {
        settled = false;  // the item's volume is not here (or another is at its place): its Trash cannot be looked at
    }
    for (const Place& place : places) {
        const std::string infoFolder = Paths::join(place.trash, "info");
        UniqueFd info(::open(infoFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!info.valid()) {
            if (errno != ENOENT) settled = false;
            continue;
        }
        UniqueFd files(::open(Paths::join(place.trash, "files").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!files.valid() && errno != ENOENT) {
            settled = false;
            continue;
        }
        const std::optional<std::vector<std::string>> names = FileReading::listNames(infoFolder);
        if (!names) {
            settled = false;
            continue;
        }
        const std::string written = infoHead(place.named);
        for (const std::string& infoName : *names) {
            if (!isInfoNameOf(infoName, stem)) continue;
            const std::string trashedName = infoName.substr(0, infoName.size() - std::string(".trashinfo").size());
            struct stat st;
            // Its item is there.
            if (files.valid() && ::fstatat(files.get(), trashedName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
            if (::fstatat(info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
            int err = 0;
            const std::optional<std::string> text = FileReading::readSmallFileAt(info.get(), infoName, 64 * 1024, &err);
            bool ours = false;
            if (!text) {
                ours = err != EFBIG;  // unreadable, but named for the item and without it
            } else if (text->size() <= written.size()) {
                ours = written.starts_with(*text);  // empty, or cut short by a kill
            } else {
                const std::optional<std::string> named = pathOfInfo(*text);
                ours = text->starts_with(written) || (named && *named == place.named);
            }
            if (!ours) continue;
            if (::unlinkat(info.get(), infoName.c_str(), 0) == 0)
                Log::notice(Log::deletion(), QStringLiteral("Removed a Trash information file whose item never arrived: %1")
                                                 .arg(Paths::display(Paths::join(infoFolder, infoName))));
            else
                settled = false;
        }
    }
    return settled;
}

}  // namespace FreedesktopTrash
