#include "platform/FileSystemId.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
// statfs's f_type of the file systems whose f_fsid survives a remount (linux/magic.h).
constexpr unsigned long kExtMagic = 0xEF53;  // ext2, ext3 and ext4 alike
constexpr unsigned long kBtrfsMagic = 0x9123683E;
}  // namespace

uint64_t FileSystemId::stableIdOf(const struct statfs& fs)
{
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type != kExtMagic && type != kBtrfsMagic) return 0;
    int halves[2];
    static_assert(sizeof halves == sizeof fs.f_fsid);
    std::memcpy(halves, &fs.f_fsid, sizeof halves);
    return uint64_t{static_cast<uint32_t>(halves[0])} | uint64_t{static_cast<uint32_t>(halves[1])} << 32;
}

FileSystemId::Match FileSystemId::against(const FileSystemId& recorded) const
{
    // A file system whose kind has a stable id always shows it: one without it is another kind.
    if (recorded.stable != 0) return stable == recorded.stable ? Match::same : Match::other;
    return device == recorded.device ? Match::same : Match::otherDevice;
}

FileSystemId FileSystemId::ofOpen(int fd)
{
    struct stat st;
    struct statfs fs;
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    return {st.st_dev, ::fstatfs(fd, &fs) == 0 ? stableIdOf(fs) : 0};
}

FileSystemId FileSystemId::ofPath(const std::string& path)
{
    // Both readings of one entry, whatever is renamed meanwhile.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_PATH | O_CLOEXEC);
    const FileSystemId id = ofOpen(fd);
    if (fd >= 0) ::close(fd);
    return id;
}

FileSystemId FileSystemId::ofEntry(const struct stat& st, const FileSystemId& folder)
{
    return {st.st_dev, st.st_dev == folder.device ? folder.stable : 0};
}
