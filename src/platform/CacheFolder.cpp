#include "platform/CacheFolder.h"

#include "foundation/AppLifetime.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/OpenBeneath.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
QString failure(const std::string& path, int err)
{
    return QStringLiteral("cannot empty %1: %2").arg(Paths::display(path), FileOperations::errnoText(err));
}

CacheFolder::ListedHook& listedHook()
{
    static CacheFolder::ListedHook hook;
    return hook;
}

// Empties the open folder `fd` (`folder` names it in messages). Every entry is reached through
// this descriptor only, never again by path: a folder swapped for a link after it was listed
// cannot lead the removal elsewhere.
QString emptyOpen(int fd, const std::string& folder, bool keepSubfolders)
{
    struct stat own;
    if (::fstat(fd, &own) != 0) return failure(folder, errno);
    struct Entry {
        std::string name;
        bool realFolder;
        dev_t device;
        ino_t inode;
    };
    std::vector<Entry> entries;
    {
        const int copy = ::dup(fd);
        DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
        if (!dir) {
            const int e = errno;
            if (copy >= 0) ::close(copy);
            return failure(folder, e);
        }
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat st;
            const bool isFolder = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
            entries.push_back({name, isFolder, isFolder ? st.st_dev : 0, isFolder ? st.st_ino : 0});
            errno = 0;
        }
        const int listError = errno;
        ::closedir(dir);
        if (listError != 0) return failure(folder, listError);
    }
    if (const CacheFolder::ListedHook& hook = listedHook()) hook(folder);

    for (const Entry& entry : entries) {
        // Cut off between two entries when the process ends: the rest stay.
        if (AppLifetime::stopRequested()) return failure(folder, ECANCELED);
        const std::string path = Paths::join(folder, entry.name);
        if (!keepSubfolders || !entry.realFolder) {
            if (QString error = FileOperations::removeEntryAt(fd, entry.name, path); !error.isEmpty()) return error;
            continue;
        }
        // A folder of another file system, or mounted here, is not the cache's: left alone.
        if (entry.device != own.st_dev) continue;
        const int sub = OpenBeneath::open(fd, entry.name, O_RDONLY | O_DIRECTORY, true);
        if (sub < 0) {
            if (errno == EXDEV) continue;
            return failure(path, errno);
        }
        struct stat opened;
        QString error;
        if (::fstat(sub, &opened) != 0 || opened.st_dev != entry.device || opened.st_ino != entry.inode)
            error = failure(path, ESTALE);
        else
            error = emptyOpen(sub, path, true);
        ::close(sub);
        if (!error.isEmpty()) return error;
    }
    return {};
}
}  // namespace

namespace CacheFolder {
State stateOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return State::missing;
    if (S_ISLNK(st.st_mode)) return State::link;
    return S_ISDIR(st.st_mode) ? State::folder : State::other;
}

QString empty(const std::string& folder, bool keepSubfolders)
{
    // O_NOFOLLOW: a folder swapped for a link after the caller looked is not entered.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure(folder, errno);
    const QString error = emptyOpen(fd, folder, keepSubfolders);
    ::close(fd);
    return error;
}

void setListedHookForTests(ListedHook hook) { listedHook() = std::move(hook); }
}  // namespace CacheFolder
