// dupes ROOT...: one real duplicate scan of the roots, from start to exit, in a throw-away home.
// Standard output: one line per group (its paths sorted bytewise, joined by TAB), the lines sorted
// bytewise, then groups=, files=, wasted_bytes=, bytes_hashed= and seconds=. Stage figures go to
// standard error.
// dupes --hash-rate FILE: how fast one thread reads (1 MiB reads) and hashes a warm file, best of
// three; the yardstick of the whole-content stage.
#include "BenchHome.h"
#include "duplicates/ContentHasher.h"
#include "duplicates/DuplicateService.h"
#include "quarantine/QuarantineService.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
// Hashes the whole file three times with one hasher and prints the last pass's byte count beside
// the best rate; an unreadable file ends it with status 1.
int hashRate(const char* path)
{
    ContentHasher hasher;
    double best = 0;
    uint64_t bytes = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // The hasher's count keeps growing across passes, so each pass's bytes are the difference
        // from before to after.
        const uint64_t before = hasher.bytesHashed();
        const auto start = std::chrono::steady_clock::now();
        if (!hasher.whole(path)) {
            std::fprintf(stderr, "dupes: cannot read %s\n", path);
            return 1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bytes = hasher.bytesHashed() - before;
        // Best of three: a 1,000,000,000-byte file hashed in 2.0, 0.5 and 0.6 s gives
        // 1,000,000,000 / 0.5 = 2,000,000,000 bytes per second.
        best = std::max(best, double(bytes) / seconds);
    }
    std::printf("file_bytes=%llu\nhash_rate_bytes_per_second=%.0f\n", static_cast<unsigned long long>(bytes), best);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: dupes ROOT...\n       dupes --hash-rate FILE\n");
        return 2;
    }
    // With any argument count but exactly one file, it returns 2 without printing the usage.
    if (std::strcmp(argv[1], "--hash-rate") == 0) return argc == 3 ? hashRate(argv[2]) : 2;

    // Every argument after the program name is a root to scan.
    std::vector<std::string> roots(argv + 1, argv + argc);
    BenchHome home;
    QCoreApplication app(argc, argv);
    // Turns the application's logging off, so both outputs carry only the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*=false"));
    {
        QuarantineService store(home.home() + "/" + QuarantineService::kFolderName);
        DuplicateService service(store);
        // Queued, so the quit runs from the event loop; a change sent before exec() still ends the
        // loop once it starts, and only a change seen after scanning has stopped does.
        QObject::connect(&service, &DuplicateService::changed, &app, [&] {
            if (!service.isScanning()) app.quit();
        }, Qt::QueuedConnection);
        service.scanForDuplicates(roots);
        // Returns when the handler above quits, that is, once the scan has finished.
        app.exec();

        std::vector<std::string> lines;
        uint64_t files = 0;
        // Paths are sorted within each group and the lines sorted again, so the output does not
        // depend on the scan's order: a group found as {b, a} prints as "a<TAB>b".
        for (const DuplicateGroup& g : service.groups()) {
            std::vector<std::string> paths;
            for (const DuplicateFile& f : g.files) paths.push_back(f.path);
            std::sort(paths.begin(), paths.end());
            std::string line;
            for (const std::string& p : paths) line += (line.empty() ? "" : "\t") + benchEscaped(p);
            lines.push_back(std::move(line));
            files += g.files.size();
        }
        std::sort(lines.begin(), lines.end());
        for (const std::string& l : lines) std::printf("%s\n", l.c_str());
        const DuplicateFinder::Figures& f = service.lastScanFigures();
        // bytes_hashed adds the head stage's bytes to the whole-content stage's.
        std::printf("groups=%zu\nfiles=%llu\nwasted_bytes=%llu\nbytes_hashed=%llu\nseconds=%.3f\n", lines.size(),
                    static_cast<unsigned long long>(files), static_cast<unsigned long long>(service.totalWasted()),
                    static_cast<unsigned long long>(f.headBytes + f.wholeBytes), service.scanTime());
        // Stage figures go to standard error, leaving standard output to the groups and totals;
        // the whole-content rate is 0 when that stage took no time.
        std::fprintf(stderr,
                     "threads=%u\nfiles_accepted=%llu\nsize_groups=%llu\nhead_files=%llu\nhead_bytes=%llu\nwhole_files=%llu\n"
                     "whole_bytes=%llu\nwalk_seconds=%.3f\nhead_seconds=%.3f\nwhole_seconds=%.3f\nwhole_bytes_per_second=%.0f\n",
                     std::thread::hardware_concurrency(), static_cast<unsigned long long>(f.filesAccepted),
                     static_cast<unsigned long long>(f.sizeGroups), static_cast<unsigned long long>(f.headFiles),
                     static_cast<unsigned long long>(f.headBytes), static_cast<unsigned long long>(f.wholeFiles),
                     static_cast<unsigned long long>(f.wholeBytes), f.walkSeconds, f.headSeconds, f.wholeSeconds,
                     f.wholeSeconds > 0 ? double(f.wholeBytes) / f.wholeSeconds : 0.0);
    }
    return 0;
}
