#include "duplicates/DuplicateFinder.h"

#include "duplicates/ContentHasher.h"
#include "duplicates/DuplicateService.h"
#include "foundation/FtsWalk.h"
#include "foundation/Paths.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace DuplicateFinder {
namespace {

struct Candidate {
    std::string path;
    uint64_t size;
    dev_t device;
    ino_t inode;
};

using Seconds = std::chrono::duration<double>;
double since(std::chrono::steady_clock::time_point start) { return Seconds(std::chrono::steady_clock::now() - start).count(); }

bool cancelled(const Options& o) { return o.cancel && o.cancel->load(std::memory_order_relaxed); }

bool isExcluded(const char* path, const std::vector<std::string>& excluded)
{
    const std::string standard = Paths::standardizePath(path);
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& e) { return Paths::isSameOrBelow(standard, e); });
}

// Step 1: every regular file of at least the minimum size below the roots, once per (device, inode).
std::vector<Candidate> walk(const Options& o)
{
    std::vector<Candidate> files;
    std::unordered_set<FtsWalk::Node, FtsWalk::NodeHash> folders, seenFiles;
    for (const std::string& root : o.roots) {
        FtsWalk fts(root);
        while (FTSENT* e = fts.next()) {
            if (cancelled(o)) return {};
            if (e->fts_info == FTS_D) {
                const char* name = e->fts_name;
                bool skip = e->fts_level > FTS_ROOTLEVEL && (name[0] == '.' || DuplicateService::isProtectedBundle(name));
                if (!skip && !o.excluded.empty()) skip = isExcluded(e->fts_path, o.excluded);
                // Overlapping roots: a folder already walked gives nothing new.
                if (!skip) skip = !folders.insert(FtsWalk::Node::of(*e->fts_statp)).second;
                if (skip) fts.skip(e);
            } else if (e->fts_info == FTS_F) {
                const struct stat& st = *e->fts_statp;
                const auto size = static_cast<uint64_t>(st.st_size);
                if (size < o.minFileSize || e->fts_name[0] == '.') continue;
                // Another name of a file already listed (a hard link, or a second root) frees nothing.
                if (!seenFiles.insert(FtsWalk::Node::of(st)).second) continue;
                files.push_back({std::string(e->fts_path, e->fts_pathlen), size, st.st_dev, st.st_ino});
                if (files.size() % 1000 == 0 && o.progress)
                    o.progress(DuplicateService::kIndexedFormat.arg(files.size()));
            }
        }
    }
    return files;
}

// Runs `work(hasher)` on `threads` threads, each with its own hasher, and waits for them; returns
// the bytes they hashed.
template <class Work>
uint64_t onAllCores(int threads, Work work)
{
    std::vector<std::thread> pool;
    std::vector<uint64_t> bytes(static_cast<size_t>(threads), 0);
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            ContentHasher hasher;
            work(hasher);
            bytes[static_cast<size_t>(t)] = hasher.bytesHashed();
        });
    for (std::thread& th : pool) th.join();
    uint64_t sum = 0;
    for (uint64_t b : bytes) sum += b;
    return sum;
}

}  // namespace

std::vector<DuplicateGroup> find(const Options& o, Figures* figures)
{
    Figures local;
    Figures& fig = figures ? *figures : local;
    fig = {};
    const int threads = o.threads > 0 ? o.threads : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

    auto stageStart = std::chrono::steady_clock::now();
    const std::vector<Candidate> files = walk(o);
    if (cancelled(o)) return {};
    fig.filesAccepted = files.size();

    // Step 2: sizes shared by two or more files, in walk order within each.
    std::unordered_map<uint64_t, std::vector<uint32_t>> bySize;
    for (uint32_t i = 0; i < files.size(); ++i) bySize[files[i].size].push_back(i);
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
    fig.headBytes = onAllCores(threads, [&](ContentHasher& hasher) {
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
                if (auto digest = hasher.head(files[i].path)) byHead[*digest].push_back(i);
            for (auto& [digest, members] : byHead)
                if (members.size() > 1) found.push_back(std::move(members));
        }
        std::lock_guard lock(quickMutex);
        for (auto& g : found) quickGroups.push_back(std::move(g));
    });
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
    std::stable_sort(jobs.begin(), jobs.end(), [&](const Job& a, const Job& b) { return files[a.file].size > files[b.file].size; });
    std::vector<std::optional<ContentHasher::Whole>> wholes(jobs.size());
    std::atomic<size_t> nextJob{0};
    fig.wholeBytes = onAllCores(threads, [&](ContentHasher& hasher) {
        for (size_t j; (j = nextJob.fetch_add(1, std::memory_order_relaxed)) < jobs.size();) {
            const Candidate& c = files[jobs[j].file];
            auto whole = hasher.whole(c.path, o.cancel);
            // A file replaced or resized since the walk is not the file the walk listed.
            if (whole && whole->identity.device == c.device && whole->identity.inode == c.inode && whole->identity.size == c.size)
                wholes[j] = std::move(whole);
        }
    });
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
        group.size = files[jobs[members.front()].file].size;
        for (size_t j : members) group.files.push_back(DuplicateFile::make(files[jobs[j].file].path, wholes[j]->identity));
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
