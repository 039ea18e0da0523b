#include "duplicates/DuplicateFinder.h"

#include "duplicates/ContentHasher.h"
#include "duplicates/DuplicateService.h"
#include "foundation/Paths.h"
#include "scan/UserFolderWalk.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <latch>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace DuplicateFinder {
namespace {

// A file or folder as the file system knows it, whatever path reached it.
struct Node {
    dev_t device;
    ino_t inode;
    bool operator==(const Node&) const = default;
};
struct NodeHash {
    size_t operator()(const Node& n) const noexcept { return std::hash<uint64_t>()(uint64_t(n.inode) * 1000003u ^ uint64_t(n.device)); }
};

using Seconds = std::chrono::duration<double>;
double since(std::chrono::steady_clock::time_point start) { return Seconds(std::chrono::steady_clock::now() - start).count(); }

bool cancelled(const Options& o) { return o.cancel && o.cancel->load(std::memory_order_relaxed); }

bool isExcluded(const std::string& path, const std::vector<std::string>& excluded)
{
    const std::string standard = Paths::standardizePath(path);
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) { return Paths::isSameOrBelow(standard, e); });
}

// The finder's worker threads, kept between stages and scans: starting threads is dear.
QThreadPool& workers()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
        return p;
    }();
    return *pool;
}

// Runs `work()` on up to `threads` workers, never more than `items`, and waits for them all.
template <class Work>
void onCores(int threads, size_t items, Work work)
{
    const auto n = static_cast<std::ptrdiff_t>(std::min<size_t>(static_cast<size_t>(threads), items));
    if (n == 0) return;
    std::latch done(n);
    for (std::ptrdiff_t t = 0; t < n; ++t)
        workers().start([&] {
            work();
            done.count_down();
        });
    done.wait();
}

// The hasher of the calling worker, kept with its thread.
ContentHasher& threadHasher()
{
    thread_local ContentHasher hasher;
    return hasher;
}

// Step 1: every regular file of at least the minimum size below the roots, once per (device,
// inode), as the walk saw it. Each root's own entries are read first; then the folders directly in
// it are walked in parallel, each by its own link-proof walk, and their files listed after the
// root's in that folders' order. Each such walk records its folder as the files' root: moves and
// later opens find the folder by its path again and require the device and inode seen here.
class Walk {
public:
    explicit Walk(const Options& o) : o_(o) {}

    std::vector<WalkedItem> run(int threads)
    {
        // A folder directly in a root, as the root's listing saw it.
        struct Task {
            std::string folder;
            Node node;
            size_t slot;
        };
        std::vector<Task> tasks;
        for (const std::string& root : o_.roots) {
            UserFolderWalk walk(root, {o_.cancel, {}});
            if (!walk.isOpen() || !admit(walk)) continue;
            const size_t rootSlot = slots_.size();
            slots_.emplace_back();
            const dev_t device = walk.rootStatus().st_dev;
            const bool complete = walk.run([&](const UserFolderWalk::Entry& e) {
                if (e.isRegularFile()) {
                    offer(walk, e, slots_[rootSlot]);
                } else if (e.isFolder() && e.st.st_dev == device && enter(walk, e)) {
                    tasks.push_back({walk.pathOf(e), {e.st.st_dev, e.st.st_ino}, slots_.size()});
                    slots_.emplace_back();
                }
                return false;  // walked later, on its own
            });
            if (!complete && cancelled(o_)) return {};
        }
        std::atomic<size_t> next{0};
        onCores(threads, tasks.size(), [&] {
            for (size_t t; (t = next.fetch_add(1)) < tasks.size();) {
                const Task& task = tasks[t];
                UserFolderWalk walk(task.folder, {o_.cancel, {}});
                // Opened again by its path: only the folder that was listed is walked.
                if (!walk.isOpen() || Node{walk.rootStatus().st_dev, walk.rootStatus().st_ino} != task.node) continue;
                std::vector<WalkedItem>& into = slots_[task.slot];
                const bool complete = walk.run([&](const UserFolderWalk::Entry& e) {
                    if (e.isRegularFile()) offer(walk, e, into);
                    return e.isFolder() && enter(walk, e);
                });
                if (!complete) return;
            }
        });
        if (cancelled(o_)) return {};
        // A file reached by several names keeps the first in walk order, whichever thread read
        // it first, so a rescan lists the same name.
        std::vector<WalkedItem> files;
        files.reserve(accepted_);
        std::unordered_set<Node, NodeHash> listed;
        listed.reserve(accepted_);
        for (auto& slot : slots_)
            for (WalkedItem& f : slot)
                if (listed.insert(Node{f.identity.device, f.identity.inode}).second) files.push_back(std::move(f));
        return files;
    }

private:
    // Whether to walk into a folder below a root: not hidden and not a package, then as admit().
    bool enter(const UserFolderWalk& walk, const UserFolderWalk::Entry& e)
    {
        if (e.name.starts_with('.') || DuplicateService::isProtectedBundle(e.name)) return false;
        if (!o_.excluded.empty() && isExcluded(walk.pathOf(e), o_.excluded)) return false;
        return firstVisit(e.st);
    }

    // Whether to walk a root: not excluded, not reached before (overlapping roots).
    bool admit(const UserFolderWalk& walk)
    {
        if (!o_.excluded.empty() && isExcluded(walk.root(), o_.excluded)) return false;
        return firstVisit(walk.rootStatus());
    }

    bool firstVisit(const struct stat& st)
    {
        std::lock_guard lock(mutex_);
        return folders_.insert(Node{st.st_dev, st.st_ino}).second;
    }

    void offer(const UserFolderWalk& walk, const UserFolderWalk::Entry& e, std::vector<WalkedItem>& into)
    {
        const auto size = static_cast<uint64_t>(e.st.st_size);
        if (size < o_.minFileSize || e.name.starts_with('.')) return;
        // Another name of a file already counted (a hard link, or a second root) frees nothing: it
        // is counted once here, and run() keeps one name.
        {
            std::lock_guard lock(mutex_);
            if (files_.insert(Node{e.st.st_dev, e.st.st_ino}).second && ++accepted_ % 1000 == 0 && o_.progress)
                o_.progress(DuplicateService::kIndexedFormat.arg(accepted_));
        }
        into.push_back(walk.item(e));
    }

    const Options& o_;
    std::vector<std::vector<WalkedItem>> slots_;  // the files of each root, then of each folder walked apart
    std::mutex mutex_;
    std::unordered_set<Node, NodeHash> folders_, files_;
    size_t accepted_ = 0;
};

}  // namespace

std::vector<DuplicateGroup> find(const Options& o, Figures* figures)
{
    Figures local;
    Figures& fig = figures ? *figures : local;
    fig = {};
    const int threads = o.threads > 0 ? o.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

    auto stageStart = std::chrono::steady_clock::now();
    const std::vector<WalkedItem> files = Walk(o).run(threads);
    if (cancelled(o)) return {};
    fig.filesAccepted = files.size();

    // Step 2: sizes shared by two or more files, in walk order within each.
    std::unordered_map<uint64_t, std::vector<uint32_t>> bySize;
    for (uint32_t i = 0; i < files.size(); ++i) bySize[files[i].identity.size].push_back(i);
    std::vector<std::vector<uint32_t>> sizeGroups;
    for (auto& [size, members] : bySize)
        if (members.size() > 1) sizeGroups.push_back(std::move(members));
    bySize.clear();
    fig.sizeGroups = sizeGroups.size();
    fig.walkSeconds = since(stageStart);
    const QString total = QString::number(sizeGroups.size());
    if (o.progress) o.progress(DuplicateService::kComparingFormat.arg(total));

    // Step 3: equal first 4096 bytes within each size group; the groups are shared out among the
    // cores, numbered in the order they are taken.
    stageStart = std::chrono::steady_clock::now();
    std::mutex takeMutex;
    size_t nextGroup = 0;
    std::vector<std::vector<uint32_t>> quickGroups;
    std::mutex quickMutex;
    std::atomic<uint64_t> headBytes{0};
    onCores(threads, sizeGroups.size(), [&] {
        ContentHasher& hasher = threadHasher();
        const uint64_t before = hasher.bytesHashed();
        std::vector<std::vector<uint32_t>> found;
        for (;;) {
            size_t k;
            {
                std::lock_guard lock(takeMutex);
                if (nextGroup == sizeGroups.size() || cancelled(o)) break;
                k = nextGroup++;
                if ((k + 1) % 10 == 0 && o.progress)
                    o.progress(DuplicateService::kHashingFormat.arg(QString::number(k + 1), total));
            }
            std::map<ContentHasher::Digest, std::vector<uint32_t>> byHead;
            for (uint32_t i : sizeGroups[k])
                if (auto digest = hasher.head(files[i])) byHead[*digest].push_back(i);
            for (auto& [digest, members] : byHead)
                if (members.size() > 1) found.push_back(std::move(members));
        }
        headBytes += hasher.bytesHashed() - before;
        std::lock_guard lock(quickMutex);
        for (auto& g : found) quickGroups.push_back(std::move(g));
    });
    fig.headBytes = headBytes;
    if (cancelled(o)) return {};
    for (const auto& g : sizeGroups) fig.headFiles += g.size();
    fig.headSeconds = since(stageStart);

    // Step 4: whole content of every file left, largest first so the cores finish together.
    stageStart = std::chrono::steady_clock::now();
    struct Job {
        uint32_t file;
        uint32_t quickGroup;
    };
    std::vector<Job> jobs;
    for (uint32_t g = 0; g < quickGroups.size(); ++g)
        for (uint32_t i : quickGroups[g]) jobs.push_back({i, g});
    std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) { return files[a.file].identity.size > files[b.file].identity.size; });
    std::vector<std::optional<ContentHasher::Whole>> wholes(jobs.size());
    std::atomic<size_t> nextJob{0};
    std::atomic<uint64_t> wholeBytes{0};
    onCores(threads, jobs.size(), [&] {
        ContentHasher& hasher = threadHasher();
        const uint64_t before = hasher.bytesHashed();
        for (size_t j; (j = nextJob.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
            const WalkedItem& f = files[jobs[j].file];
            // Only the file the walk listed, unchanged since: what the removal will check again.
            auto whole = hasher.whole(f, o.cancel);
            if (whole && whole->identity == f.identity) wholes[j] = std::move(whole);
        }
        wholeBytes += hasher.bytesHashed() - before;
    });
    fig.wholeBytes = wholeBytes;
    if (cancelled(o)) return {};
    fig.wholeFiles = jobs.size();
    fig.wholeSeconds = since(stageStart);

    // Step 5: members of one quick group with one whole digest, listed in walk order.
    std::map<std::pair<uint32_t, ContentHasher::Digest>, std::vector<size_t>> byWhole;
    for (size_t j = 0; j < jobs.size(); ++j)
        if (wholes[j]) byWhole[{jobs[j].quickGroup, wholes[j]->digest}].push_back(j);
    std::vector<DuplicateGroup> groups;
    for (auto& [key, members] : byWhole) {
        if (members.size() < 2) continue;
        std::sort(members.begin(), members.end(), [&](size_t a, size_t b) { return jobs[a].file < jobs[b].file; });
        DuplicateGroup group;
        group.id = QUuid::createUuid();
        group.hash = ContentHasher::hex(key.second);
        group.size = files[jobs[members.front()].file].identity.size;
        for (size_t j : members) group.files.push_back(DuplicateFile::make(files[jobs[j].file]));
        groups.push_back(std::move(group));
    }

    // Step 6: largest saving first.
    std::sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        if (a.wastedSpace() != b.wastedSpace()) return a.wastedSpace() > b.wastedSpace();
        if (a.size != b.size) return a.size > b.size;
        return a.hash < b.hash;
    });
    return groups;
}

}  // namespace DuplicateFinder
