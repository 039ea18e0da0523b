#include "scan/DiskScanner.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/NumberText.h"
#include "foundation/Paths.h"
#include "scan/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Entries attached under one hold of the write lock, at most.
constexpr size_t kBatch = 512;
// Subfolders a reader keeps open before it attaches them and hands them to the walk (one more is
// open while it is looked at).
constexpr size_t kBatchFolders = FolderWalk::kVisitorDescriptors - 1;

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

// One walk, from the root's entry to the final report. The folders are read by FolderWalk's
// threads; this class says what each entry becomes in the tree and keeps the counts.
class DiskScanner::Walk final : public FolderWalk::Visitor {
public:
    Walk(DiskScanner& scanner, Clock& clock, std::string path, const ProgressHandler& progress)
        : scanner_(scanner), clock_(clock), rootPath_(std::move(path)), handler_(progress),
          threads_(FolderWalk::threadCount(FolderWalk::Options{scanner.threads_}))
    {
    }

    Outcome run();

    void read(FolderWalk::Reader& reader, int fd, uint64_t token, std::span<const FolderWalk::Entry> entries) override;
    void finished(unsigned thread, uint64_t token) override;

private:
    // An entry read but not yet in the tree: a file or link with its size, or a folder (`fd` open
    // when it is to be read, -1 when it stays empty).
    struct Pending {
        const char* name;
        uint32_t nameLen;
        bool isFolder;
        int fd;
        uint64_t size;
        dev_t dev;
        ino_t ino;
    };
    // What one thread holds between two holds of the write lock.
    struct Scratch {
        FileTree::Index folder = FileTree::kNone;
        std::vector<Pending> pending;
        size_t pendingFolders = 0;
        FolderWalk::Reader* reader = nullptr;
        std::vector<std::pair<Pending, FileTree::Index>> toDescend;
        // Totals of what the last read attached, and whether it handed any subfolder on: a folder
        // with none is totalled from these without reading the tree again.
        FileTree::Totals attached;
        bool descended = false;
    };

    void walkRoot();
    void handleEntry(Scratch& s, int fd, const FolderWalk::Entry& e);
    void handleStat(Scratch& s, const FolderWalk::Entry& e, const struct stat& st);
    void handleFolder(Scratch& s, int fd, const FolderWalk::Entry& e);
    void add(Scratch& s, Pending p);

    // The per-entry steps: cancel and pause checks, the count, the half-second report.
    void beginEntry(Scratch& s, FileTree::Index folder, std::string_view name);
    void holdWhilePaused();
    void report(Scratch& s, FileTree::Index folder, std::string_view name);
    // Attaches what `s` holds (the caller holds the write lock); the folders to read are handed
    // to the walk by descendAttached() once the lock is released.
    void flushUnlocked(Scratch& s);
    void flush(Scratch& s);
    void descendAttached(Scratch& s);

    DiskScanner& scanner_;
    Clock& clock_;
    const std::string rootPath_;
    const ProgressHandler& handler_;
    const unsigned threads_;

    std::shared_ptr<FileTree> tree_;
    FileTree::Index root_ = FileTree::kNone;
    dev_t rootDev_ = 0;
    Date startTime_;
    std::vector<Scratch> scratch_;

    std::atomic<int64_t> filesScanned_{0};
    std::atomic<uint64_t> bytesProcessed_{0};
    std::atomic<double> lastReport_{0};
    std::mutex reportMutex_;  // one report at a time, whichever thread notices it is due
    std::atomic<bool> cancelNoted_{false};  // the cancel line is written once, and not after a pause
    std::mutex pauseMutex_;
    int threadsHeld_ = 0;
};

DiskScanner::Outcome DiskScanner::Walk::run()
{
    const double start = clock_.monotonicSeconds();
    startTime_ = clock_.now();
    Log::info(Log::scanner(), QString::fromLatin1(kStartedLog).arg(Paths::display(rootPath_)));
    if (rootPath_.find('\0') != std::string::npos) return {std::nullopt, ScanError::invalidPath(rootPath_)};
    if (rootPath_.empty()) return {std::nullopt, ScanError::ftsOpenFailed(rootPath_, ENOENT)};

    tree_ = FileTree::create();
    tree_->reserveFolderMap(kNodeMapRoom);
    root_ = tree_->addNodeUnlocked(FileTree::kNone, rootName(rootPath_), rootPath_, true, 0);
    lastReport_.store(clock_.monotonicSeconds());
    scratch_.resize(threads_);
    for (Scratch& s : scratch_) s.pending.reserve(kBatch);

    try {
        walkRoot();
    } catch (const Cancelled&) {
        return {std::nullopt, ScanError::cancelled()};
    }

    FileNode root = tree_->handle(root_);
    root.recalculateSize();
    root.sortBySize();
    ScanProgress progress;
    progress.startTime = startTime_;
    progress.filesScanned = filesScanned_.load();
    progress.bytesProcessed = bytesProcessed_.load();
    progress.isComplete = true;
    progress.partialTree = root;
    if (handler_) handler_(progress);

    const double duration = clock_.monotonicSeconds() - start;
    const qint64 entries = progress.filesScanned;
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

void DiskScanner::Walk::holdWhilePaused()
{
    {
        std::lock_guard lock(pauseMutex_);
        if (threadsHeld_++ == 0) scanner_.heldByPause_.store(true);
    }
    const auto release = [this] {
        std::lock_guard lock(pauseMutex_);
        if (--threadsHeld_ == 0) scanner_.heldByPause_.store(false);
    };
    while (scanner_.pauseFlag_.value()) {
        if (scanner_.cancelFlag_.value()) {
            cancelNoted_.store(true);  // a walk stopped while paused ends quietly
            release();
            throw Cancelled();
        }
        scanner_.waitWhilePaused(0.1);
    }
    release();
}

void DiskScanner::Walk::beginEntry(Scratch& s, FileTree::Index folder, std::string_view name)
{
    if (scanner_.cancelFlag_.value()) {
        const qint64 count = filesScanned_.load();
        // Every thread sees the cancel; the line is written once.
        if (!cancelNoted_.exchange(true))
            Log::notice(Log::scanner(), QString::fromLatin1(kCancelledLog).arg(count));
        throw Cancelled();
    }
    if (scanner_.pauseFlag_.value()) holdWhilePaused();
    if (scanner_.cancelFlag_.value()) throw Cancelled();
    filesScanned_.fetch_add(1, std::memory_order_relaxed);
    const double now = clock_.monotonicSeconds();
    if (now - lastReport_.load(std::memory_order_relaxed) < kReportInterval) return;
    std::unique_lock lock(reportMutex_, std::try_to_lock);
    if (!lock.owns_lock() || now - lastReport_.load() < kReportInterval) return;
    report(s, folder, name);
    lastReport_.store(now);
}

void DiskScanner::Walk::report(Scratch& s, FileTree::Index folder, std::string_view name)
{
    ScanProgress progress;
    progress.startTime = startTime_;
    {
        auto lock = tree_->writeLock();
        flushUnlocked(s);
        progress.filesScanned = filesScanned_.load();
        tree_->folder(root_)->fileCount = progress.filesScanned;
        progress.currentPath = folder == root_ ? rootPath_ : tree_->path(folder);
    }
    descendAttached(s);
    if (!name.empty()) appendName(progress.currentPath, name);
    progress.bytesProcessed = bytesProcessed_.load();
    progress.partialTree = tree_->handle(root_);
    if (handler_) handler_(progress);
}

void DiskScanner::Walk::flushUnlocked(Scratch& s)
{
    if (s.pending.empty()) return;
    uint64_t total = 0;
    for (const Pending& p : s.pending) {
        const FileTree::Index node =
            tree_->addNodeUnlocked(s.folder, std::string_view(p.name, p.nameLen), {}, p.isFolder, p.size);
        if (p.fd >= 0) s.toDescend.emplace_back(p, node);
        total += p.size;
        s.attached.size += p.size;
        s.attached.fileCount += p.isFolder ? 0 : 1;
        s.descended = s.descended || p.fd >= 0;
    }
    if (total) tree_->addToAncestorsUnlocked(s.folder, total);
    s.pending.clear();
    s.pendingFolders = 0;
}

void DiskScanner::Walk::descendAttached(Scratch& s)
{
    for (const auto& [p, node] : s.toDescend)
        s.reader->descend(p.fd, p.dev, p.ino, std::string_view(p.name, p.nameLen), node);
    s.toDescend.clear();
}

void DiskScanner::Walk::flush(Scratch& s)
{
    if (s.pending.empty()) return;
    {
        auto lock = tree_->writeLock();
        flushUnlocked(s);
    }
    descendAttached(s);
}

void DiskScanner::Walk::add(Scratch& s, Pending p)
{
    s.pending.push_back(p);
    if (p.fd >= 0) ++s.pendingFolders;
    if (s.pending.size() >= kBatch || s.pendingFolders >= kBatchFolders) flush(s);
}

void DiskScanner::Walk::walkRoot()
{
    Scratch& s = scratch_[0];
    struct stat st;
    if (::fstatat(AT_FDCWD, rootPath_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        beginEntry(s, root_, {});  // status unreadable: counted, nothing added
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        rootDev_ = st.st_dev;
        beginEntry(s, root_, {});
        const int fd = ::open(rootPath_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            beginEntry(s, root_, {});  // unreadable: stays an empty folder
            return;
        }
        FolderWalk::run(fd, st, root_, *this, FolderWalk::Options{threads_});
        return;
    }
    beginEntry(s, root_, {});
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        // A root that is a file or a link: the root folder holds it as its one child.
        const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
        if (S_ISREG(st.st_mode)) bytesProcessed_ += size;
        auto lock = tree_->writeLock();
        tree_->addNodeUnlocked(root_, rootName(rootPath_), rootPath_, false, size);
        tree_->addToAncestorsUnlocked(root_, size);
    }
}

void DiskScanner::Walk::read(FolderWalk::Reader& reader, int fd, uint64_t token,
                             std::span<const FolderWalk::Entry> entries)
{
    Scratch& s = scratch_[reader.thread()];
    s.folder = FileTree::Index(token);
    s.reader = &reader;
    s.attached = {};
    s.descended = false;
    try {
        for (const FolderWalk::Entry& e : entries) handleEntry(s, fd, e);
        flush(s);
    } catch (...) {
        // Cancelled: the subfolders opened and not handed over are closed here.
        for (const Pending& p : s.pending)
            if (p.fd >= 0) ::close(p.fd);
        for (const auto& [p, node] : s.toDescend) ::close(p.fd);
        s.pending.clear();
        s.toDescend.clear();
        s.pendingFolders = 0;
        s.reader = nullptr;
        throw;
    }
    s.reader = nullptr;
}

void DiskScanner::Walk::finished(unsigned thread, uint64_t token)
{
    Scratch& s = scratch_[thread];
    const auto folder = FileTree::Index(token);
    beginEntry(s, folder, {});
    FileTree::Totals totals;
    if (s.folder == folder && !s.descended) {
        totals = s.attached;  // read just now on this thread, with no folder below it to wait for
    } else {
        // Everything below is final, but other readers change the tree around it.
        auto lock = tree_->readLock();
        totals = tree_->childTotals(folder);
    }
    s.folder = FileTree::kNone;
    auto lock = tree_->writeLock();
    tree_->setTotalsUnlocked(folder, totals);
}

void DiskScanner::Walk::handleEntry(Scratch& s, int fd, const FolderWalk::Entry& e)
{
    const std::string_view nameView(e.name, e.length);
    switch (e.type) {
    case DT_DIR:
        handleFolder(s, fd, e);
        return;
    case DT_REG:
    case DT_LNK:
    case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            beginEntry(s, s.folder, nameView);  // status unreadable: counted only
            return;
        }
        if (S_ISDIR(st.st_mode)) handleFolder(s, fd, e);
        else handleStat(s, e, st);
        return;
    }
    default:
        beginEntry(s, s.folder, nameView);  // sockets, devices, pipes: counted only
        return;
    }
}

void DiskScanner::Walk::handleStat(Scratch& s, const FolderWalk::Entry& e, const struct stat& st)
{
    beginEntry(s, s.folder, std::string_view(e.name, e.length));
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return;
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (S_ISREG(st.st_mode)) bytesProcessed_.fetch_add(size, std::memory_order_relaxed);
    add(s, Pending{e.name, e.length, false, -1, size, 0, 0});
}

void DiskScanner::Walk::handleFolder(Scratch& s, int parentFd, const FolderWalk::Entry& e)
{
    const std::string_view nameView(e.name, e.length);
    struct stat st;
    const int fd = ::openat(parentFd, e.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (::fstatat(parentFd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            beginEntry(s, s.folder, nameView);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            handleStat(s, e, st);  // no longer a folder
            return;
        }
        if (s.reader->isOwnAncestry(st)) {
            beginEntry(s, s.folder, nameView);
            return;
        }
        // A folder that cannot be read: entered, reported unreadable, left empty.
        beginEntry(s, s.folder, nameView);
        add(s, Pending{e.name, e.length, true, -1, 0, 0, 0});
        beginEntry(s, s.folder, nameView);
        return;
    }
    if (::fstat(fd, &st) != 0 || s.reader->isOwnAncestry(st)) {
        ::close(fd);
        beginEntry(s, s.folder, nameView);
        return;
    }
    if (st.st_dev != rootDev_) {
        // Another device mounted here: shown as an empty folder.
        ::close(fd);
        beginEntry(s, s.folder, nameView);
        add(s, Pending{e.name, e.length, true, -1, 0, 0, 0});
        beginEntry(s, s.folder, nameView);
        return;
    }
    try {
        beginEntry(s, s.folder, nameView);
    } catch (...) {
        ::close(fd);
        throw;
    }
    add(s, Pending{e.name, e.length, true, fd, 0, st.st_dev, st.st_ino});
}

DiskScanner::DiskScanner(Clock* clock, unsigned threads) : clock_(clock), threads_(threads) {}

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
