// scan PATH [--reader] [--threads N]: one DiskScanner walk from start to exit, for the speed and
// memory budgets. Prints key=value lines, the walk's thread count and the process's peak resident
// memory among them. With --reader a second thread reads the partial tree after every report and
// every 20 ms, the way screens paint it, and the longest wait for the tree's lock is printed.
// --threads 1 is the single-thread reference walk.
#include "scan/DiskScanner.h"
#include "scan/FolderWalk.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace {
// What a painter does under the lock: the root's children and theirs, sizes and names.
uint64_t paint(const FileNode& root)
{
    uint64_t sum = 0;
    if (auto kids = root.children())
        for (FileNode child : kids) {
            sum += child.size() + child.name().size();
            if (auto grandKids = child.children())
                for (FileNode g : grandKids) sum += g.size();
        }
    return sum;
}
}  // namespace

int main(int argc, char** argv)
{
    bool withReader = false;
    unsigned threads = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--reader") == 0) withReader = true;
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = unsigned(std::atoi(argv[++i]));
        else argc = 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan PATH [--reader] [--threads N]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));

    std::mutex latestMutex;
    std::condition_variable reported;
    std::optional<FileNode> latest;
    uint64_t reports = 0;
    bool done = false;
    double maxWaitMs = 0;
    uint64_t reads = 0;
    std::thread reader;
    if (withReader)
        reader = std::thread([&] {
            uint64_t painted = 0;
            for (;;) {
                std::optional<FileNode> root;
                {
                    std::unique_lock lock(latestMutex);
                    // After every report, and every 20 ms besides (hover, resizing), so the
                    // final recalculation and sort are read across too.
                    reported.wait_for(lock, std::chrono::milliseconds(20), [&] { return done || reports != painted; });
                    if (done) return;
                    painted = reports;
                    root = latest;
                }
                if (!root) continue;
                const auto before = std::chrono::steady_clock::now();
                auto lock = root->readLock();
                const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
                maxWaitMs = std::max(maxWaitMs, waited);
                volatile uint64_t sink = paint(*root);
                (void)sink;
                ++reads;
            }
        });

    int64_t entries = 0;
    DiskScanner scanner(nullptr, threads);
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = scanner.scanAndWait(argv[1], [&](const ScanProgress& p) {
        entries = p.filesScanned;
        if (!withReader || !p.partialTree) return;
        std::lock_guard lock(latestMutex);
        latest = p.partialTree;
        ++reports;
        reported.notify_all();
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard lock(latestMutex);
        done = true;
        reported.notify_all();
    }
    if (reader.joinable()) reader.join();
    if (!outcome.root) {
        std::fprintf(stderr, "scan: %s\n", qPrintable(outcome.error->description()));
        return 1;
    }
    // The final report's count is the walk's entry count; the root's count is files and links.
    const FileNode& root = *outcome.root;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("threads=%u\nentries=%lld\nfiles=%lld\nbytes=%llu\nseconds=%.3f\nentries_per_second=%.0f\npeak_rss_kib=%ld\n",
                FolderWalk::threadCount(FolderWalk::Options{threads}), (long long)entries, (long long)root.fileCount(),
                (unsigned long long)root.size(), seconds, double(entries) / seconds, usage.ru_maxrss);
    if (withReader) std::printf("reader_reads=%llu\nreader_max_wait_ms=%.3f\n", (unsigned long long)reads, maxWaitMs);
    return 0;
}
