#include "platform/CacheFolder.h"

#include "foundation/Paths.h"
#include "platform/FileOperations.h"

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

QString emptyAt(const std::string& folder, bool keepSubfolders)
{
    // O_NOFOLLOW: a folder swapped for a link after the caller looked is not entered.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failure(folder, errno);
    struct stat own;
    if (::fstat(fd, &own) != 0) {
        const int e = errno;
        ::close(fd);
        return failure(folder, e);
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int e = errno;
        ::close(fd);
        return failure(folder, e);
    }
    struct Entry {
        std::string name;
        bool realFolder;
        bool sameDevice;
    };
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        const bool isFolder = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        entries.push_back({name, isFolder, isFolder && st.st_dev == own.st_dev});
        errno = 0;
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) return failure(folder, listError);

    const FileOperations& files = FileOperations::shared();
    for (const Entry& entry : entries) {
        const std::string path = Paths::join(folder, entry.name);
        if (keepSubfolders && entry.realFolder) {
            if (!entry.sameDevice) continue;
            if (QString error = emptyAt(path, true); !error.isEmpty()) return error;
            continue;
        }
        if (QString error = files.removeTree(path); !error.isEmpty()) return error;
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

QString empty(const std::string& folder, bool keepSubfolders) { return emptyAt(folder, keepSubfolders); }
}  // namespace CacheFolder
