/*
 * Takes the locked folder's device and inode once, at construction, and later compares what the
 * path names now against them. A lock that is missing, invalid or cannot be stat-ed leaves the
 * object not held.
 */
#include "quarantine/QuarantineHeldFolder.h"

#include "foundation/Paths.h"

#include <sys/stat.h>

QuarantineHeldFolder::QuarantineHeldFolder(std::string path, std::shared_ptr<UniqueFd> lock) : path_(std::move(path))
{
    struct stat st;
    // Any of these failures leaves `lock_` null, so held() is false and unusableWhy() reports the
    // folder as unavailable.
    if (!lock || !lock->valid() || ::fstat(lock->get(), &st) != 0) return;
    lock_ = std::move(lock);
    device_ = st.st_dev;
    inode_ = st.st_ino;
}

QString QuarantineHeldFolder::unusableWhy() const
{
    if (!lock_) return QStringLiteral("%1 is unavailable").arg(Paths::display(path_));
    struct stat st;
    // A failed stat or a different device or inode means the path now names something else, or
    // nothing.
    if (::stat(path_.c_str(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
        return QStringLiteral("%1 is no longer the quarantine folder in use: it was moved, removed or replaced")
            .arg(Paths::display(path_));
    return {};
}
