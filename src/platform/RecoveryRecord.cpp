#include "platform/RecoveryRecord.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/FileReading.h"
#include "platform/FreedesktopTrash.h"
#include "platform/LinuxPlaces.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char kHeader[] = "tarnby-unfinished 1";
constexpr char kEnd[] = "end";
constexpr char kSuffix[] = ".record";
// Lets a batch on a full disk still write its record: given back when a record cannot be written
// otherwise, taken again once the batch is over.
constexpr char kReserveName[] = ".reserve";
constexpr off_t kReserveBytes = 256 * 1024;
// Far beyond any batch (a record line is a few hundred bytes).
constexpr size_t kLargestRecord = size_t{512} << 20;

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
    line.push_back('\n');
    return line;
}

std::optional<RecoveryRecord::Entry> entryOfLine(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (size_t start = 0; start <= line.size();) {
        const size_t end = std::min(line.find(' ', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    if (fields.size() != 7 || fields[0].size() != 1) return std::nullopt;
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

void growReserve(int dirFd)
{
    UniqueFd fd(::openat(dirFd, kReserveName, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid()) ::posix_fallocate(fd.get(), 0, kReserveBytes);
}

bool giveBackReserve(int dirFd)
{
    struct stat st;
    if (::fstatat(dirFd, kReserveName, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_size == 0) return false;
    return ::unlinkat(dirFd, kReserveName, 0) == 0;
}

std::string nameFor(const std::string& token, size_t index) { return ".tarnby-" + token + "-" + std::to_string(index); }

// Settles one left record, its entries in order (an info file after the item it goes with).
void settle(const std::string& token, const std::vector<RecoveryRecord::Entry>& entries)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        const RecoveryRecord::Entry& e = entries[i];
        const std::string away = nameFor(token, i);
        switch (e.kind) {
        case RecoveryRecord::Kind::remove: {
            const RecoveryRecord::Entry* item = e.pairedWith >= 0 && static_cast<size_t>(e.pairedWith) < i
                                                    ? &entries[static_cast<size_t>(e.pairedWith)]
                                                    : nullptr;
            FileOperations::settleRemoval(e, away, item, item ? nameFor(token, static_cast<size_t>(e.pairedWith)) : std::string());
            break;
        }
        case RecoveryRecord::Kind::move: FileOperations::settleMove(e, away, away + "-copy"); break;
        case RecoveryRecord::Kind::trash: FreedesktopTrash::removeOrphanedInfo(e.path); break;
        }
    }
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
    for (bool header = true; start < text.size(); header = false) {
        const size_t end = text.find('\n', start);
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (header) {
            if (line != kHeader) return Read::unreadable;
            continue;
        }
        std::optional<RecoveryRecord::Entry> e = entryOfLine(line);
        if (!e) return Read::unreadable;
        entries.push_back(std::move(*e));
    }
    return Read::complete;
}
}  // namespace

RecoveryRecord::RecoveryRecord(std::vector<Entry> entries) : entries_(std::move(entries)) {}

RecoveryRecord::~RecoveryRecord()
{
    if (fd_ < 0) return;
    const std::string dir = Paths::parentPath(path_);
    // Gone before the lock is let go: a start that finds the file can take the lock only once the
    // batch is over, and then finds it named no more.
    ::unlink(path_.c_str());
    ::close(fd_);
    if (UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dirFd.valid()) growReserve(dirFd.get());
}

RecoveryRecord::Entry RecoveryRecord::entryOf(Kind kind, const WalkedItem& item, std::string target)
{
    return {kind, item.path, item.identity, item.type, std::move(target), -1};
}

std::optional<RecoveryRecord::Entry> RecoveryRecord::entryOf(Kind kind, const std::string& path, std::string target)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return Entry{kind, path, FileIdentity::of(st), static_cast<mode_t>(st.st_mode & S_IFMT), std::move(target), -1};
}

std::string RecoveryRecord::folder()
{
    const std::string data = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    return data.empty() ? std::string() : Paths::join(data, kFolderName);
}

std::string RecoveryRecord::awayName(size_t index) const { return nameFor(token_, index); }

std::string RecoveryRecord::copyName(size_t index) const { return nameFor(token_, index) + "-copy"; }

QString RecoveryRecord::ensureWritten()
{
    if (written_) return *written_;
    auto fail = [&](const QString& why) {
        written_ = QStringLiteral("the work could not be recorded first (%1)").arg(why);
        return *written_;
    };
    const std::string dir = folder();
    if (dir.empty()) return fail(FileOperations::errnoText(ENOENT));
    if (const QString e = FileOperations::shared().makeFolder(dir, 0700); !e.isEmpty()) return fail(e);
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd.valid()) return fail(FileOperations::errnoText(errno));

    std::string text = std::string(kHeader) + "\n";
    for (const Entry& e : entries_) text += lineOf(e);
    text += std::string(kEnd) + "\n";

    for (int attempt = 0; attempt < 8; ++attempt) {
        token_ = randomToken();
        const std::string name = token_ + kSuffix;
        UniqueFd fd(::openat(dirFd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid() && (errno == ENOSPC || errno == EDQUOT) && giveBackReserve(dirFd.get()))
            fd = UniqueFd(::openat(dirFd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return fail(FileOperations::errnoText(errno));
        }
        // Held until the batch ends; a start that got the file first and removed it leaves the
        // name free again, and another record is made.
        if (::flock(fd.get(), LOCK_EX) != 0) return fail(FileOperations::errnoText(errno));
        if (!stillNamed(dirFd.get(), name, fd.get())) continue;
        int written = FileOperations::writeAll(fd.get(), text);
        if ((written == ENOSPC || written == EDQUOT) && giveBackReserve(dirFd.get()))
            written = ::ftruncate(fd.get(), 0) == 0 && ::lseek(fd.get(), 0, SEEK_SET) == 0 ? FileOperations::writeAll(fd.get(), text) : errno;
        int err = written;
        if (!err && ::fdatasync(fd.get()) != 0) err = errno;
        if (!err && ::fsync(dirFd.get()) != 0) err = errno;
        if (err) {
            ::unlinkat(dirFd.get(), name.c_str(), 0);
            return fail(FileOperations::errnoText(err));
        }
        path_ = Paths::join(dir, name);
        fd_ = fd.release();
        written_ = QString();
        if (writtenHook()) writtenHook()(path_);
        return *written_;
    }
    return fail(FileOperations::errnoText(EEXIST));
}

void RecoveryRecord::resolveLeftovers()
{
    static std::mutex turn;
    const std::lock_guard lock(turn);
    const std::string dir = folder();
    // Made here so that its room for a full disk is kept from the first start on.
    if (dir.empty() || !FileOperations::shared().makeFolder(dir, 0700).isEmpty()) return;
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.valid()) return;
    const std::optional<std::vector<std::string>> names = FileReading::listNames(dir);
    if (!names) return;
    for (const std::string& name : *names) {
        if (!name.ends_with(kSuffix) || name.size() <= std::strlen(kSuffix)) continue;
        UniqueFd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        // A record whose lock is held belongs to a batch that is still running.
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(dirFd.get(), name, fd.get())) continue;
        std::vector<Entry> entries;
        switch (readRecord(fd.get(), entries)) {
        case Read::unreadable: {
            // Kept for a person to read, under a name no later start takes up again.
            const std::string aside = name + ".unreadable";
            ::renameat2(dirFd.get(), name.c_str(), dirFd.get(), aside.c_str(), RENAME_NOREPLACE);
            Log::error(Log::deletion(), QStringLiteral("An unfinished-work record cannot be read; kept as %1")
                                            .arg(Paths::display(Paths::join(dir, aside))));
            continue;
        }
        case Read::incomplete: break;  // written only in part: its batch never began
        case Read::complete:
            settle(name.substr(0, name.size() - std::strlen(kSuffix)), entries);
            Log::notice(Log::deletion(), QStringLiteral("Finished what a stopped batch left of %1 items").arg(entries.size()));
            break;
        }
        ::unlinkat(dirFd.get(), name.c_str(), 0);
    }
    ::fsync(dirFd.get());
    growReserve(dirFd.get());
}

bool RecoveryRecord::releaseReserve()
{
    const std::string dir = folder();
    UniqueFd dirFd(dir.empty() ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dirFd.valid() && ::giveBackReserve(dirFd.get());
}

void RecoveryRecord::setWrittenHookForTests(std::function<void(const std::string&)> hook) { writtenHook() = std::move(hook); }
