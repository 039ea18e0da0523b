#include "scan/DiskScanner.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Files attached under one hold of the write lock, at most.
constexpr size_t kBatch = 512;
// Directory descriptors kept open along the current branch; deeper ones are reopened through ".."
// when the walk comes back to a folder that still has entries.
constexpr size_t kOpenFolders = 48;

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

struct Cancelled {};

// A root's name: its last component (trailing "/" ignored), or the whole path when that is empty.
std::string rootName(const std::string& path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    if (end == 0) return path;
    const size_t slash = path.rfind('/', end - 1);
    return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
}

QString residentMemoryText()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return QString::fromLatin1(DiskScanner::kMemoryUnknown);
    unsigned long total = 0, resident = 0;
    const int read = std::fscanf(f, "%lu %lu", &total, &resident);
    std::fclose(f);
    if (read != 2) return QString::fromLatin1(DiskScanner::kMemoryUnknown);
    const double bytes = double(resident) * double(sysconf(_SC_PAGESIZE));
    return NumberText::fixed(bytes / 1048576.0, 1);
}

void appendName(std::string& path, std::string_view name)
{
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
}
}  // namespace

// One walk, from the root's entry to the final report.
class DiskScanner::Walk {
public:
    Walk(DiskScanner& scanner, Clock& clock, std::string path, const ProgressHandler& progress)
        : scanner_(scanner), clock_(clock), rootPath_(std::move(path)), handler_(progress)
    {
    }

    Outcome run();

private:
    struct Entry {
        uint32_t nameAt;
        uint32_t nameLen;
        uint8_t type;
    };
    struct Frame {
        FileTree::Index node = FileTree::kNone;
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        size_t parentPathLength = 0;
        std::string names;  // each followed by a NUL, for the *at() calls
        std::vector<Entry> entries;
        size_t next = 0;
    };
    struct PendingFile {
        const char* name;
        uint32_t nameLen;
        uint64_t size;
    };

    void walkRoot();
    void step();
    void handleEntry(Frame& f, const char* name, uint32_t nameLen, unsigned char type);
    void handleStat(Frame& f, const char* name, uint32_t nameLen, const struct stat& st);
    void handleFolder(Frame& f, const char* name, uint32_t nameLen);
    void enterFolder(int fd, const struct stat& st, FileTree::Index node, std::string_view name);
    void leaveFolder();
    void readEntries(Frame& f);
    bool ensureOpen(size_t depth, int childFd);
    bool isCycle(const struct stat& st) const;

    // The per-entry steps: cancel and pause checks, the count, the half-second report.
    void beginEntry(std::string_view folderPath, std::string_view name);
    void report(std::string_view folderPath, std::string_view name);
    void flushUnlocked();
    FileTree::Index attachFolder(FileTree::Index parent, std::string_view name);

    DiskScanner& scanner_;
    Clock& clock_;
    const std::string rootPath_;
    const ProgressHandler& handler_;

    std::shared_ptr<FileTree> tree_;
    FileTree::Index root_ = FileTree::kNone;
    ScanProgress progress_;
    double lastReport_ = 0;
    dev_t rootDev_ = 0;

    std::deque<Frame> frames_;  // deque: references stay valid as it grows
    size_t depth_ = 0;          // frames in use
    std::string path_;          // path of the folder on top of the stack
    std::vector<char> readBuffer_;
    std::vector<PendingFile> pending_;
    FileTree::Index pendingFolder_ = FileTree::kNone;
};

DiskScanner::Outcome DiskScanner::Walk::run()
{
    const double start = clock_.monotonicSeconds();
    progress_.startTime = clock_.now();
    Log::info(Log::scanner(), QString::fromLatin1(kStartedLog).arg(Paths::display(rootPath_)));
    if (rootPath_.find('\0') != std::string::npos) return {std::nullopt, ScanError::invalidPath(rootPath_)};
    if (rootPath_.empty()) return {std::nullopt, ScanError::ftsOpenFailed(rootPath_, ENOENT)};

    tree_ = FileTree::create();
    tree_->reserveFolderMap(kNodeMapRoom);
    root_ = tree_->addNodeUnlocked(FileTree::kNone, rootName(rootPath_), rootPath_, true, 0);
    lastReport_ = clock_.monotonicSeconds();
    pending_.reserve(kBatch);

    try {
        walkRoot();
        while (depth_ > 0) step();
    } catch (const Cancelled&) {
        for (size_t d = 0; d < depth_; ++d)
            if (frames_[d].fd >= 0) ::close(frames_[d].fd);
        return {std::nullopt, ScanError::cancelled()};
    }

    FileNode root = tree_->handle(root_);
    root.recalculateSize();
    root.sortBySize();
    progress_.isComplete = true;
    progress_.currentPath.clear();
    progress_.partialTree = root;
    if (handler_) handler_(progress_);

    const double duration = clock_.monotonicSeconds() - start;
    const qint64 entries = progress_.filesScanned;
    Log::info(Log::scanner(), QString::fromLatin1(kCompleteLog)
                                  .arg(entries)
                                  .arg(ByteFormatter::format(root.size()), NumberText::fixed(duration, 1)));
    Log::info(Log::perf(), QString::fromLatin1(kRateLog).arg(qint64(double(entries) / std::max(duration, 0.001))));
    Log::info(Log::perf(), QString::fromLatin1(kNodeMapLog)
                               .arg(qint64(tree_->folderMapCapacity()))
                               .arg(qint64(tree_->folderMapCount())));
    Log::info(Log::perf(), QString::fromLatin1(kMemoryLog).arg(residentMemoryText()));
    return {root, std::nullopt};
}

void DiskScanner::Walk::beginEntry(std::string_view folderPath, std::string_view name)
{
    if (scanner_.cancelFlag_.value()) {
        Log::notice(Log::scanner(), QString::fromLatin1(kCancelledLog).arg(qint64(progress_.filesScanned)));
        throw Cancelled();
    }
    if (scanner_.pauseFlag_.value()) {
        scanner_.heldByPause_.store(true);
        while (scanner_.pauseFlag_.value()) {
            if (scanner_.cancelFlag_.value()) {
                scanner_.heldByPause_.store(false);
                throw Cancelled();
            }
            scanner_.waitWhilePaused(0.1);
        }
        scanner_.heldByPause_.store(false);
    }
    if (scanner_.cancelFlag_.value()) throw Cancelled();
    ++progress_.filesScanned;
    const double now = clock_.monotonicSeconds();
    if (now - lastReport_ >= kReportInterval) {
        report(folderPath, name);
        lastReport_ = now;
    }
}

void DiskScanner::Walk::report(std::string_view folderPath, std::string_view name)
{
    {
        auto lock = tree_->writeLock();
        flushUnlocked();
        tree_->folder(root_)->fileCount = progress_.filesScanned;
    }
    progress_.currentPath.assign(folderPath);
    if (!name.empty()) appendName(progress_.currentPath, name);
    progress_.partialTree = tree_->handle(root_);
    if (handler_) handler_(progress_);
}

void DiskScanner::Walk::flushUnlocked()
{
    if (pending_.empty()) return;
    uint64_t total = 0;
    for (const PendingFile& p : pending_) {
        tree_->addNodeUnlocked(pendingFolder_, std::string_view(p.name, p.nameLen), {}, false, p.size);
        total += p.size;
    }
    if (total) tree_->addToAncestorsUnlocked(pendingFolder_, total);
    pending_.clear();
}

FileTree::Index DiskScanner::Walk::attachFolder(FileTree::Index parent, std::string_view name)
{
    auto lock = tree_->writeLock();
    flushUnlocked();
    return tree_->addNodeUnlocked(parent, name, {}, true, 0);
}

void DiskScanner::Walk::walkRoot()
{
    struct stat st;
    if (::fstatat(AT_FDCWD, rootPath_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        beginEntry(rootPath_, {});  // status unreadable: counted, nothing added
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        rootDev_ = st.st_dev;
        beginEntry(rootPath_, {});
        const int fd = ::open(rootPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            beginEntry(rootPath_, {});  // unreadable: stays an empty folder
            return;
        }
        path_ = rootPath_;
        enterFolder(fd, st, root_, {});
        return;
    }
    beginEntry(rootPath_, {});
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        // A root that is a file or a link: the root folder holds it as its one child.
        const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
        if (S_ISREG(st.st_mode)) progress_.bytesProcessed += size;
        auto lock = tree_->writeLock();
        tree_->addNodeUnlocked(root_, rootName(rootPath_), rootPath_, false, size);
        tree_->addToAncestorsUnlocked(root_, size);
    }
}

void DiskScanner::Walk::enterFolder(int fd, const struct stat& st, FileTree::Index node, std::string_view name)
{
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[depth_];
    f.node = node;
    f.fd = fd;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
    f.parentPathLength = path_.size();
    if (depth_ > 0) appendName(path_, name);
    ++depth_;
    if (depth_ > kOpenFolders) {
        Frame& old = frames_[depth_ - 1 - kOpenFolders];
        if (old.fd >= 0) {
            ::close(old.fd);
            old.fd = -1;
        }
    }
    readEntries(f);
}

void DiskScanner::Walk::readEntries(Frame& f)
{
    f.entries.clear();
    f.names.clear();
    f.next = 0;
    if (readBuffer_.empty()) readBuffer_.resize(65536);
    for (;;) {
        const long n = ::syscall(SYS_getdents64, f.fd, readBuffer_.data(), readBuffer_.size());
        if (n <= 0) break;  // the end, or a read error: keep what was read
        for (long at = 0; at < n;) {
            const auto* d = reinterpret_cast<const LinuxDirent64*>(readBuffer_.data() + at);
            const char* name = d->d_name;
            const size_t len = std::strlen(name);
            if (!(name[0] == '.' && (len == 1 || (len == 2 && name[1] == '.')))) {
                f.entries.push_back(Entry{uint32_t(f.names.size()), uint32_t(len), d->d_type});
                f.names.append(name, len + 1);
            }
            at += d->d_reclen;
        }
    }
}

bool DiskScanner::Walk::isCycle(const struct stat& st) const
{
    for (size_t d = 0; d < depth_; ++d)
        if (frames_[d].ino == st.st_ino && frames_[d].dev == st.st_dev) return true;
    return false;
}

void DiskScanner::Walk::step()
{
    Frame& f = frames_[depth_ - 1];
    if (f.next < f.entries.size()) {
        const Entry e = f.entries[f.next++];
        handleEntry(f, f.names.data() + e.nameAt, e.nameLen, e.type);
    } else {
        leaveFolder();
    }
}

void DiskScanner::Walk::handleEntry(Frame& f, const char* name, uint32_t nameLen, unsigned char type)
{
    const std::string_view nameView(name, nameLen);
    switch (type) {
    case DT_DIR:
        handleFolder(f, name, nameLen);
        return;
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (!ensureOpen(depth_ - 1, -1) || ::fstatat(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            beginEntry(path_, nameView);  // status unreadable: counted only
            return;
        }
        handleStat(f, name, nameLen, st);
        return;
    }
    default:
        beginEntry(path_, nameView);  // sockets, devices, pipes: counted only
        return;
    }
}

void DiskScanner::Walk::handleStat(Frame& f, const char* name, uint32_t nameLen, const struct stat& st)
{
    const std::string_view nameView(name, nameLen);
    if (S_ISDIR(st.st_mode)) {
        handleFolder(f, name, nameLen);
        return;
    }
    beginEntry(path_, nameView);
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (S_ISREG(st.st_mode)) progress_.bytesProcessed += size;
    pendingFolder_ = f.node;
    pending_.push_back(PendingFile{name, nameLen, size});
    if (pending_.size() >= kBatch) {
        auto lock = tree_->writeLock();
        flushUnlocked();
    }
}

void DiskScanner::Walk::handleFolder(Frame& f, const char* name, uint32_t nameLen)
{
    const std::string_view nameView(name, nameLen);
    struct stat st;
    if (!ensureOpen(depth_ - 1, -1)) {
        beginEntry(path_, nameView);
        return;
    }
    const int fd = ::openat(f.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (::fstatat(f.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            beginEntry(path_, nameView);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            handleStat(f, name, nameLen, st);  // no longer a folder
            return;
        }
        if (isCycle(st)) {
            beginEntry(path_, nameView);
            return;
        }
        // A folder that cannot be read: entered, reported unreadable, left empty.
        beginEntry(path_, nameView);
        attachFolder(f.node, nameView);
        beginEntry(path_, nameView);
        return;
    }
    if (::fstat(fd, &st) != 0 || isCycle(st)) {
        ::close(fd);
        beginEntry(path_, nameView);
        return;
    }
    beginEntry(path_, nameView);
    const FileTree::Index node = attachFolder(f.node, nameView);
    if (st.st_dev != rootDev_) {
        // Another device mounted here: shown as an empty folder.
        ::close(fd);
        beginEntry(path_, nameView);
        return;
    }
    enterFolder(fd, st, node, nameView);
}

void DiskScanner::Walk::leaveFolder()
{
    Frame& f = frames_[depth_ - 1];
    beginEntry(path_, {});
    if (!pending_.empty()) {
        auto lock = tree_->writeLock();
        flushUnlocked();
    }
    const FileTree::Totals totals = tree_->childTotals(f.node);
    {
        auto lock = tree_->writeLock();
        tree_->setTotalsUnlocked(f.node, totals);
    }
    if (depth_ >= 2) ensureOpen(depth_ - 2, f.fd);
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    path_.resize(f.parentPathLength);
    --depth_;
}

bool DiskScanner::Walk::ensureOpen(size_t depth, int childFd)
{
    Frame& f = frames_[depth];
    if (f.fd >= 0) return true;
    // Reopened even when it has nothing left, so the folders above it can be reached in turn.
    if (childFd >= 0) {
        const int fd = ::openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino) {
            f.fd = fd;
            return true;
        }
        if (fd >= 0) ::close(fd);
    }
    // The folder moved away under the walk: its remaining entries are out of reach.
    f.next = f.entries.size();
    return false;
}

DiskScanner::DiskScanner(Clock* clock) : clock_(clock) {}

DiskScanner::~DiskScanner()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cancel();
    jobsChanged_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void DiskScanner::scan(std::string path, ProgressHandler progress, CompletionHandler completion)
{
    std::lock_guard lock(mutex_);
    jobs_.push_back(Job{std::move(path), std::move(progress), std::move(completion)});
    if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
    jobsChanged_.notify_all();
}

DiskScanner::Outcome DiskScanner::scanAndWait(std::string path, ProgressHandler progress)
{
    std::promise<Outcome> done;
    std::future<Outcome> result = done.get_future();
    scan(std::move(path), std::move(progress), [&done](Outcome outcome) { done.set_value(std::move(outcome)); });
    return result.get();
}

void DiskScanner::cancel()
{
    {
        std::lock_guard lock(mutex_);
        cancelFlag_.setValue(true);
        pauseFlag_.setValue(false);
    }
    wake_.notify_all();
}

void DiskScanner::waitWhilePaused(double seconds)
{
    std::unique_lock lock(mutex_);
    if (cancelFlag_.value() || !pauseFlag_.value()) return;
    wake_.wait_for(lock, std::chrono::duration<double>(seconds));
}

namespace {
constexpr int kWalkNiceness = 5;
}  // namespace

void DiskScanner::workerLoop()
{
    // The window paints the growing tree while the walk runs; on a machine with few cores the
    // walk must not take the main thread's turns, so it runs a little nicer than the process.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kWalkNiceness);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            jobsChanged_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            if (stopping_) {
                lock.unlock();
                if (job.completion) job.completion(Outcome{std::nullopt, ScanError::cancelled()});
                continue;
            }
            cancelFlag_.setValue(false);
            pauseFlag_.setValue(false);
        }
        Outcome outcome = Walk(*this, clock_ ? *clock_ : Clock::shared(), std::move(job.path), job.progress).run();
        if (job.completion) job.completion(std::move(outcome));
    }
}
