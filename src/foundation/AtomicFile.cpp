/*
 * Replaces a file by writing a locked, randomly named temporary beside it, flushing it, renaming
 * it over the target and flushing the folder, so a reader sees either the old bytes or the new
 * ones. write() opens the parent folder and hands writeAt() a writer for a byte array; writeAt()
 * can also keep the old file under previousName. removeLeftovers() and removeLeftoversIn() delete
 * temporaries whose flock is free, meaning their writer is gone, and setAside() moves a file to a
 * timestamped name.
 */
#include "foundation/AtomicFile.h"

#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {
// Called after the bytes are flushed and after a previous file is kept; empty until
// setStepHookForTests sets it.
std::function<void(Step, const std::string&)>& stepHook()
{
    static std::function<void(Step, const std::string&)> hook;
    return hook;
}

// For /a/b/state.json the temporaries are named .state.json.tmp- followed by six characters.
std::string temporaryPrefix(const std::string& path) { return "." + Paths::lastComponent(path) + ".tmp-"; }

QString errorText(const char* what, int err) { return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(err))); }
}  // namespace

QString write(const std::string& path, const QByteArray& bytes, unsigned mode)
{
    // A bare name writes into the current folder.
    const std::string folder = Paths::parentPath(path).empty() ? std::string(".") : Paths::parentPath(path);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return QStringLiteral("cannot create a temporary file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    const QString e = writeAt(
        dir, Paths::lastComponent(path), path,
        [&](int fd) {
            const int err = FileOperations::writeAll(fd, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            return err ? errorText("cannot write", err) : QString();
        },
        mode);
    ::close(dir);
    return e;
}

QString writeAt(int folder, const std::string& name, const std::string& path, const std::function<QString(int fd)>& writeBytes,
                unsigned mode, const std::string& previousName)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = temporaryPrefix(path);
        // 62 characters, so each attempt picks one of 62^6 names; O_EXCL makes a clash fail with
        // EEXIST and try again, up to 100 times.
        for (int i = 0; i < 6; ++i) tmp += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        // Created with mode 0600; fchmod below sets the requested mode once the file is held.
        fd = ::openat(folder, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return QStringLiteral("cannot create a temporary file: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        // Held until the rename. A start that took the temporary between its making and this lock
        // has removed it: another one is made.
        struct stat st;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Every attempt clashed or lost its file, reported as EAGAIN.
    if (fd < 0) return errorText("cannot lock a temporary file", EAGAIN);
    // Takes errno before unlinkat and close can change it, then removes and closes the temporary.
    auto fail = [&](const char* what) {
        const int err = errno;
        ::unlinkat(folder, tmp.c_str(), 0);
        ::close(fd);
        return errorText(what, err);
    };
    if (::fchmod(fd, mode) != 0) return fail("cannot set the file mode");
    // The writer supplies its own error text, which is returned unchanged after the temporary is
    // removed.
    if (const QString e = writeBytes(fd); !e.isEmpty()) {
        ::unlinkat(folder, tmp.c_str(), 0);
        ::close(fd);
        return e;
    }
    // Flushed before any rename, so the name never points at bytes still only in the cache.
    if (::fsync(fd) != 0) return fail("cannot flush");
    if (stepHook()) stepHook()(Step::written, path);
    // Only a file of ours is kept as the previous one; anything else in the way fails the rename below.
    struct stat current;
    // With previousName given, an existing regular file is first renamed to it; a missing or
    // non-regular file skips this step.
    if (!previousName.empty() && ::fstatat(folder, name.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(current.st_mode) &&
        ::renameat(folder, name.c_str(), folder, previousName.c_str()) != 0)
        return fail("cannot keep the previous file");
    if (stepHook() && !previousName.empty()) stepHook()(Step::previousKept, path);
    // renameat replaces the name in one step; on failure the temporary is removed and whatever
    // file held the name stays.
    if (::renameat(folder, tmp.c_str(), folder, name.c_str()) != 0) return fail("cannot rename into place");
    ::close(fd);  // the bytes were flushed before the rename
    // The rename itself lives in the folder; flush it too, so a crash cannot bring the old file back.
    ::fsync(folder);
    // An empty string means success.
    return {};
}

namespace {
// Removes the temporaries in `folder` whose names `ours` accepts and whose writers are gone.
void removeTemporaries(const std::string& folder, const std::function<bool(const std::string&)>& ours)
{
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    const std::optional<std::vector<std::string>> names = FileReading::listNames(folder);
    for (const std::string& name : names.value_or(std::vector<std::string>{})) {
        if (!ours(name)) continue;
        // O_NONBLOCK so that opening a FIFO of the same name cannot hang.
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat open, named;
        // A temporary whose lock is held is being written.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) &&
            ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
            named.st_ino == open.st_ino)
            ::unlinkat(dir, name.c_str(), 0);
        ::close(fd);
    }
    ::close(dir);
}

bool isTemporaryName(const std::string& name, size_t prefixEnd)
{
    // True only for exactly six characters after a prefix that ends in .tmp-; prefixEnd must be at
    // least 5.
    return name.size() == prefixEnd + 6 && name.compare(prefixEnd - 5, 5, ".tmp-") == 0;
}
}  // namespace

void removeLeftovers(const std::string& path)
{
    const std::string prefix = temporaryPrefix(path);
    // Only this file's temporaries match.
    removeTemporaries(Paths::parentPath(path).empty() ? std::string(".") : Paths::parentPath(path), [&](const std::string& name) {
        return name.starts_with(prefix) && isTemporaryName(name, prefix.size());
    });
}

void removeLeftoversIn(const std::string& folder)
{
    removeTemporaries(folder, [](const std::string& name) {
        // Any hidden name whose last .tmp- is followed by exactly six characters, such as
        // .a.tmp-Xy12Zq.
        const size_t tmp = name.rfind(".tmp-");
        return name.size() > 1 && name[0] == '.' && tmp != std::string::npos && tmp > 0 && isTemporaryName(name, tmp + 5);
    });
}

void setStepHookForTests(std::function<void(Step, const std::string& path)> hook) { stepHook() = std::move(hook); }

std::string setAside(const std::string& path)
{
    // UTC to the second in yyyyMMdd-HHmmss form; a name already taken gets -1, -2 and onward, up
    // to -999.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    std::string target = path + ".unreadable-" + stamp.toStdString();
    // Never replace an earlier copy that was set aside in the same second.
    for (int i = 1; Paths::exists(target) && i < 1000; ++i)
        target = path + ".unreadable-" + stamp.toStdString() + "-" + std::to_string(i);
    // An empty string tells the caller the rename failed; otherwise the new path is returned.
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    return target;
}

}  // namespace AtomicFile
