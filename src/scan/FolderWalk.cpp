#include "scan/FolderWalk.h"

#include "platform/OpenBeneath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr size_t kReadBuffer = 64 * 1024;

// Folders waiting with an open descriptor, over every walk of the process.
std::atomic<int64_t> waitingDescriptors{0};

}  // namespace

class FolderWalk::Folder {
public:
    Folder(Folder* parent, std::string_view name, dev_t dev, ino_t ino, uint64_t token, int fd)
        : parent(parent), name(name), dev(dev), ino(ino), token(token), fd(fd)
    {
    }
    Folder* const parent;
    const std::string name;  // empty for the root
    const dev_t dev;
    const ino_t ino;
    const uint64_t token;
    int fd;                          // -1 while set aside
    bool holdsBudget = false;        // its waiting descriptor counts against the budget
    std::atomic<int64_t> pending{1}; // its own reading, plus each subfolder handed over and not finished
};

class FolderWalk::Walk {
public:
    Walk(Visitor& visitor, unsigned maxThreads, int anchor)
        : visitor_(visitor), maxThreads_(maxThreads), anchor_(anchor), budget_(int64_t(descriptorBudget())),
          stacks_(maxThreads)
    {
    }
    int64_t budget() const { return budget_; }

    // Queues a folder found by `thread`; an idle thread is woken for it, or a new one started.
    void push(unsigned thread, Folder* folder);
    void work(unsigned thread);
    void finish();

private:
    // Each thread takes from its own stack, newest first (deep before wide, so few folders wait
    // at once); an idle one takes the oldest folder of another's (the largest part left there).
    struct alignas(64) Stack {
        std::mutex mutex;
        std::vector<Folder*> folders;
    };
    Folder* take(unsigned thread);
    void startThread();
    void read(unsigned thread, Folder* folder, std::vector<char>& buffer, std::string& names,
              std::vector<Entry>& entries);
    bool reopen(Folder* folder);
    // Ends `folder`'s own part; every folder whose last part this was finishes, upwards.
    void complete(unsigned thread, Folder* folder);
    void fail(std::exception_ptr error);

    Visitor& visitor_;
    const unsigned maxThreads_;
    const int anchor_;
    const int64_t budget_;
    std::vector<Stack> stacks_;

    std::atomic<int64_t> queued_{0};   // folders in all stacks
    std::atomic<int64_t> reading_{0};  // folders being read
    std::atomic<unsigned> sleeping_{0};
    std::atomic<unsigned> started_{1};  // the calling thread, and the ones started since
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;  // sleeping and waking, the thread list, the error
    std::condition_variable changed_;
    std::vector<std::thread> threads_;
    std::exception_ptr error_;
};

bool FolderWalk::Reader::isOwnAncestry(const struct stat& st) const
{
    for (const Folder* f = folder_; f; f = f->parent)
        if (f->ino == st.st_ino && f->dev == st.st_dev) return true;
    return false;
}

void FolderWalk::Reader::descend(int fd, dev_t dev, ino_t ino, std::string_view name, uint64_t token)
{
    auto* child = new Folder(folder_, name, dev, ino, token, fd);
    folder_->pending.fetch_add(1, std::memory_order_relaxed);
    if (waitingDescriptors.fetch_add(1, std::memory_order_relaxed) < walk_.budget()) {
        child->holdsBudget = true;
    } else {
        // Over budget: set aside without its descriptor, opened again when its turn comes.
        waitingDescriptors.fetch_sub(1, std::memory_order_relaxed);
        ::close(fd);
        child->fd = -1;
    }
    walk_.push(thread_, child);
}

void FolderWalk::Walk::push(unsigned thread, Folder* folder)
{
    size_t waiting;
    {
        Stack& own = stacks_[thread];
        std::lock_guard lock(own.mutex);
        own.folders.push_back(folder);
        waiting = own.folders.size();
    }
    queued_.fetch_add(1);
    // More work than this thread will get to soon: hand it to an idle thread, or a new one.
    if (sleeping_.load() > 0) {
        std::lock_guard lock(mutex_);
        changed_.notify_one();
    } else if (waiting > 1 && started_.load() < maxThreads_) {
        startThread();
    }
}

void FolderWalk::Walk::startThread()
{
    std::lock_guard lock(mutex_);
    const unsigned index = started_.load();
    if (index >= maxThreads_ || stopping_.load()) return;
    try {
        threads_.emplace_back([this, index] { work(index); });
        started_.store(index + 1);
    } catch (const std::system_error&) {
        // No thread to be had: the ones running take the work.
    }
}

FolderWalk::Folder* FolderWalk::Walk::take(unsigned thread)
{
    {
        Stack& own = stacks_[thread];
        std::lock_guard lock(own.mutex);
        if (!own.folders.empty()) {
            Folder* f = own.folders.back();
            own.folders.pop_back();
            return f;
        }
    }
    for (size_t k = 1; k < stacks_.size(); ++k) {
        Stack& other = stacks_[(thread + k) % stacks_.size()];
        std::lock_guard lock(other.mutex);
        if (!other.folders.empty()) {
            Folder* f = other.folders.front();
            other.folders.erase(other.folders.begin());
            return f;
        }
    }
    return nullptr;
}

void FolderWalk::Walk::work(unsigned thread)
{
    std::vector<char> buffer(kReadBuffer);
    std::string names;
    std::vector<Entry> entries;
    for (;;) {
        // Counted as reading before it leaves the queue, so the walk never looks finished while
        // a folder is between the two.
        reading_.fetch_add(1);
        Folder* folder = queued_.load() > 0 && !stopping_.load() ? take(thread) : nullptr;
        if (folder) {
            queued_.fetch_sub(1);
            read(thread, folder, buffer, names, entries);
        }
        if (reading_.fetch_sub(1) == 1 && queued_.load() == 0) {
            std::lock_guard lock(mutex_);
            changed_.notify_all();  // the walk is over
        }
        if (folder) continue;
        std::unique_lock lock(mutex_);
        sleeping_.fetch_add(1);
        changed_.wait(lock, [this] { return stopping_.load() || queued_.load() > 0 || reading_.load() == 0; });
        sleeping_.fetch_sub(1);
        if (stopping_.load() || (queued_.load() == 0 && reading_.load() == 0)) {
            changed_.notify_all();
            return;
        }
    }
}

void FolderWalk::Walk::fail(std::exception_ptr error)
{
    std::lock_guard lock(mutex_);
    if (!error_) error_ = std::move(error);
    stopping_.store(true);
    changed_.notify_all();
}

bool FolderWalk::Walk::reopen(Folder* folder)
{
    std::string relative;
    for (const Folder* f = folder; f->parent; f = f->parent) relative.insert(0, relative.empty() ? f->name : f->name + "/");
    const int fd = OpenBeneath::open(anchor_, relative, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != folder->dev || st.st_ino != folder->ino) {
        ::close(fd);  // moved or replaced since it was listed: not the folder we meant
        return false;
    }
    folder->fd = fd;
    return true;
}

void FolderWalk::Walk::read(unsigned thread, Folder* folder, std::vector<char>& buffer, std::string& names,
                            std::vector<Entry>& entries)
{
    if (folder->holdsBudget) {
        waitingDescriptors.fetch_sub(1, std::memory_order_relaxed);
        folder->holdsBudget = false;
    }
    if (stopping_.load()) {
        if (folder->fd >= 0) ::close(folder->fd);
        folder->fd = -1;
        complete(thread, folder);
        return;
    }
    // A folder that moved away meanwhile is not read; it still finishes.
    if (folder->fd >= 0 || reopen(folder)) {
        names.clear();
        entries.clear();
        for (;;) {
            const long n = ::syscall(SYS_getdents64, folder->fd, buffer.data(), buffer.size());
            if (n <= 0) break;  // the end, or a read error: keep what was read
            for (long at = 0; at < n;) {
                const auto* d = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
                const char* name = d->d_name;
                const size_t len = std::strlen(name);
                if (!(name[0] == '.' && (len == 1 || (len == 2 && name[1] == '.')))) {
                    // The offset for now; made a pointer once the names stop growing.
                    entries.push_back(Entry{reinterpret_cast<const char*>(names.size()), uint32_t(len), d->d_type});
                    names.append(name, len + 1);
                }
                at += d->d_reclen;
            }
        }
        for (Entry& e : entries) e.name = names.data() + reinterpret_cast<size_t>(e.name);
        try {
            Reader reader(*this, thread, folder);
            visitor_.read(reader, folder->fd, folder->token, entries);
        } catch (...) {
            fail(std::current_exception());
        }
        ::close(folder->fd);
        folder->fd = -1;
    }
    complete(thread, folder);
}

void FolderWalk::Walk::complete(unsigned thread, Folder* folder)
{
    while (folder && folder->pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        if (!stopping_.load()) {
            try {
                visitor_.finished(thread, folder->token);
            } catch (...) {
                fail(std::current_exception());
            }
        }
        Folder* parent = folder->parent;
        delete folder;
        folder = parent;
    }
}

void FolderWalk::Walk::finish()
{
    for (std::thread& t : threads_) t.join();
    // After a stop: what still waits is closed and let go, so every record is freed.
    std::vector<Folder*> left;
    for (Stack& stack : stacks_) left.insert(left.end(), stack.folders.begin(), stack.folders.end());
    for (Folder* folder : left) {
        if (folder->holdsBudget) waitingDescriptors.fetch_sub(1, std::memory_order_relaxed);
        if (folder->fd >= 0) ::close(folder->fd);
        complete(0, folder);
    }
    ::close(anchor_);
    if (error_) std::rethrow_exception(error_);
}

unsigned FolderWalk::threadCount(const Options& options)
{
    if (options.threads > 0) return options.threads;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : int(std::thread::hardware_concurrency());
    return unsigned(std::max(cpus, 2));
}

size_t FolderWalk::descriptorBudget()
{
    rlimit limit{};
    rlim_t soft = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) soft = limit.rlim_cur;
    // Waiting folders get half of what the program (64) and the reading threads (their folder,
    // the visitor's own, a reopen) leave, and no more than keeps the kernel's tables small.
    const rlim_t readers = rlim_t(std::thread::hardware_concurrency() + 1) * (kVisitorDescriptors + 2);
    const rlim_t spare = soft > 64 + readers ? soft - 64 - readers : 0;
    return size_t(std::clamp<rlim_t>(spare / 2, 8, 4096));
}

void FolderWalk::run(int rootFd, const struct stat& rootStat, uint64_t rootToken, Visitor& visitor, Options options)
{
    const int anchor = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
    Walk walk(visitor, threadCount(options), anchor);
    auto* root = new Folder(nullptr, {}, rootStat.st_dev, rootStat.st_ino, rootToken, rootFd);
    walk.push(0, root);  // the calling thread reads the root; helpers start as work appears
    walk.work(0);
    walk.finish();
}
