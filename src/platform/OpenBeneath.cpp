#include "platform/OpenBeneath.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace OpenBeneath {
namespace {
// Whether the open folder `fd` is the root of a mount below `parent` (a bind mount of the same file
// system included, where the kernel says so).
bool isOtherMount(int fd, int parent)
{
    struct statx sx;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) == 0 && (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat a, b;
    return ::fstat(fd, &a) != 0 || ::fstat(parent, &b) != 0 || a.st_dev != b.st_dev;
}

int fail(int fd, int err)
{
    if (fd >= 0) ::close(fd);
    errno = err;
    return -1;
}
}  // namespace

int open(int anchor, std::string_view relative, int flags, bool sameMount)
{
    flags |= O_NOFOLLOW | O_CLOEXEC;
    if (relative.empty() || relative.front() == '/') return fail(-1, EINVAL);
    const std::string path(relative);
#ifdef SYS_openat2
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | (sameMount ? RESOLVE_NO_XDEV : 0);
    const long opened = ::syscall(SYS_openat2, anchor, path.c_str(), &how, sizeof how);
    if (opened >= 0) return int(opened);
    // Refused by the rules (a link, an escape, a mount) or missing: final. Anything else (no
    // openat2 here, a path too long, a retry asked): one component at a time.
    if (errno == ELOOP || errno == EXDEV || errno == ENOENT || errno == ENOTDIR || errno == EACCES)
        return -1;
#endif
    int fd = ::fcntl(anchor, F_DUPFD_CLOEXEC, 0);
    size_t at = 0;
    while (fd >= 0) {
        const size_t slash = path.find('/', at);
        const bool last = slash == std::string::npos;
        const std::string name = path.substr(at, last ? std::string::npos : slash - at);
        if (name.empty() || name == "." || name == "..") return fail(fd, EINVAL);
        const int next = ::openat(fd, name.c_str(), last ? flags : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return fail(fd, errno == ENOTDIR && !last ? ELOOP : errno);
        struct stat st;
        if (sameMount && ::fstat(next, &st) == 0 && S_ISDIR(st.st_mode) && isOtherMount(next, fd)) {
            ::close(next);
            return fail(fd, EXDEV);
        }
        ::close(fd);
        fd = next;
        if (last) return fd;
        at = slash + 1;
    }
    return -1;
}
}  // namespace OpenBeneath
