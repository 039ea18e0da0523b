#include "quarantine/QuarantineJournal.h"

#include "platform/FileOperations.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kJournalMode = 0600;
}

QuarantineJournal::QuarantineJournal(QuarantineHeldFolder folder) : folder_(std::move(folder)) {}

QuarantineJournal::~QuarantineJournal()
{
    if (fd_ >= 0) ::close(fd_);
}

QString QuarantineJournal::open()
{
    constexpr int kFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC;  // read: the last byte of a journal left behind
    const char* name = QuarantineManifest::kJournalFileName.c_str();
    fd_ = ::openat(folder_.fd(), name, kFlags | O_CREAT | O_EXCL, kJournalMode);
    if (fd_ >= 0) {
        // The new name must survive a crash as well as the entries written under it.
        return ::fsync(folder_.fd()) != 0 ? FileOperations::errnoText(errno) : QString();
    }
    if (errno != EEXIST) return FileOperations::errnoText(errno);
    // Left by a run that did not get to save the manifest: its entries are merged at the next start.
    fd_ = ::openat(folder_.fd(), name, kFlags);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return FileOperations::errnoText(errno);
    if (!S_ISREG(st.st_mode)) return FileOperations::errnoText(EINVAL);
    ::fchmod(fd_, kJournalMode);
    // A last line cut short announced moves that never started: it goes, so the next line starts
    // on its own and the journal keeps only lines that mean something.
    off_t keep = st.st_size;
    char buf[4096];
    while (keep > 0) {
        const off_t from = std::max<off_t>(0, keep - static_cast<off_t>(sizeof buf));
        const ssize_t n = ::pread(fd_, buf, static_cast<size_t>(keep - from), from);
        if (n != keep - from) return FileOperations::errnoText(n < 0 ? errno : EIO);
        const void* newline = ::memrchr(buf, '\n', static_cast<size_t>(n));
        if (newline) {
            keep = from + (static_cast<const char*>(newline) - buf) + 1;
            break;
        }
        keep = from;
    }
    if (keep != st.st_size && (::ftruncate(fd_, keep) != 0 || ::fdatasync(fd_) != 0)) return FileOperations::errnoText(errno);
    size_ = keep;
    return {};
}

QString QuarantineJournal::append(const std::vector<QuarantineItem>& entries)
{
    if (entries.empty()) return {};
    return write(QuarantineManifest::encodeJournal(entries));
}

QString QuarantineJournal::appendPurge(const std::vector<QUuid>& ids)
{
    if (ids.empty()) return {};
    return write(QuarantineManifest::encodeJournalPurge(ids));
}

QString QuarantineJournal::write(QByteArray bytes)
{
    // A full disk gives back the room the unfinished-work records keep for it, once.
    auto noRoom = [](int err) { return (err == ENOSPC || err == EDQUOT) && RecoveryRecord::releaseReserve(); };
    if (fd_ < 0) {
        QString e = open();
        const bool full = e == FileOperations::errnoText(ENOSPC) || e == FileOperations::errnoText(EDQUOT);
        if (!e.isEmpty() && fd_ < 0 && full && RecoveryRecord::releaseReserve()) e = open();
        if (!e.isEmpty()) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            lastError_ = full ? ENOSPC : EIO;
            return e;
        }
    }
    // Never more than the store's reader takes.
    if (static_cast<uint64_t>(size_) + static_cast<uint64_t>(bytes.size()) > QuarantineManifest::fileSizeLimit()) {
        lastError_ = EFBIG;
        return FileOperations::errnoText(EFBIG);
    }
    int err = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        err = FileOperations::writeAll(fd_, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (!err && ::fdatasync(fd_) != 0) err = errno;
        if (!err || attempt > 0 || !noRoom(err)) break;
        if (::ftruncate(fd_, size_) != 0) break;
    }
    lastError_ = err;
    if (err) {
        // A line cut short would swallow the start of the next append.
        if (::ftruncate(fd_, size_) == 0) ::fdatasync(fd_);
        return FileOperations::errnoText(err);
    }
    size_ += bytes.size();
    return {};
}
