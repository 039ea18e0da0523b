// The system care tools over a generated home: trace discovery (no walk, however many thumbnails
// there are), the thumbnail reset, the download-cache estimate and the leftover-cache clean over
// many files, and how long the calls that start work hold the main thread.
// Usage: bench_system_care [files per cache]
// Prints key=value lines; times in milliseconds.
#include "devcleanup/DevCleanupService.h"
#include "platform/ThumbnailCache.h"
#include "privacy/PrivacyService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void makeFolders(const std::string& path)
{
    for (size_t pos = 1; pos != std::string::npos; pos = path.find('/', pos + 1)) ::mkdir(path.substr(0, pos).c_str(), 0755);
    ::mkdir(path.c_str(), 0755);
}

void makeFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return;
    // ftruncate sets the file's length without writing any data. A failure is reported but the
    // file is kept.
    if (::ftruncate(fd, size) != 0) std::perror("ftruncate");
    ::close(fd);
}

// `count` files spread over `folders` sub-folders of `root`.
void fill(const std::string& root, int count, int folders)
{
    for (int d = 0; d < folders; ++d) makeFolders(root + "/d" + std::to_string(d));
    // Files go round-robin over the folders with sizes of 1024 + i%4096 bytes. For example, i=5
    // with 4 folders becomes d1/f5 at 1029 bytes.
    for (int i = 0; i < count; ++i) makeFile(root + "/d" + std::to_string(i % folders) + "/f" + std::to_string(i), 1024 + i % 4096);
}

// This turns the event loop, waiting at most 10 ms a turn, until a callback on this thread sets
// the flag. If the callback never runs, it never returns.
void settle(const bool& done)
{
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}
}  // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    const std::string home = dir.path().toStdString();
    ::setenv("HOME", home.c_str(), 1);
    // With these unset and HOME pointing into the temporary folder, the services work out their
    // cache, config and data folders from HOME.
    for (const char* variable : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) ::unsetenv(variable);

    // Browsers in both layouts, a few hundred recent lists, a big thumbnail cache.
    for (const char* profile : {"/Library/Application Support/Google/Chrome/Default", "/.config/google-chrome/Default",
                                "/.config/BraveSoftware/Brave-Browser/Default/Network", "/Library/Safari"}) {
        makeFolders(home + profile);
        // Each browser file gets a large length: 40 MiB, 2 MiB and 30 MiB.
        makeFile(home + profile + "/History", 40 << 20);
        makeFile(home + profile + "/Cookies", 2 << 20);
        makeFile(home + profile + "/History.db", 30 << 20);
    }
    const std::string recent = home + "/Library/Application Support/com.apple.sharedfilelist";
    makeFolders(recent + "/com.apple.LSSharedFileList.ApplicationRecentDocuments");
    for (int i = 0; i < 300; ++i) makeFile(recent + "/com.apple.LSSharedFileList.ApplicationRecentDocuments/app" + std::to_string(i) + ".sfl3", 900);
    // The thumbnails are spread over 4 folders, the npm cache over 256 and Homebrew (a tenth as
    // many files) over 8.
    fill(home + "/.cache/thumbnails", files, 4);
    fill(home + "/.npm/_cacache", files, 256);
    fill(home + "/.cache/Homebrew", files / 10, 8);

    auto start = Clock::now();
    // Trace discovery runs here on the main thread, so its time is all blocking time.
    const auto traces = PrivacyService::discoverTraces({});
    std::printf("discover_traces_ms=%.3f\n", msSince(start));
    std::printf("traces=%zu\n", traces.size());

    // The main thread only starts the scan; discovery runs elsewhere.
    PrivacyService& privacy = PrivacyService::shared();
    bool scanned = false;
    start = Clock::now();
    privacy.scan(nullptr, [&] { scanned = true; });
    // This measures only how long scan() holds the caller. scan_total_ms, printed below, adds the
    // wait for its completion callback.
    std::printf("scan_call_main_thread_ms=%.3f\n", msSince(start));
    settle(scanned);
    std::printf("scan_total_ms=%.3f\n", msSince(start));

    start = Clock::now();
    const uint64_t estimate = DevCleanupService::quickReclaimableEstimate();
    // The file count is what this bench created in the npm and Homebrew caches, not something the
    // estimate returns. With files=20000 it prints 22000.
    std::printf("quick_estimate_ms=%.3f\nquick_estimate_files=%d\nquick_estimate_bytes=%llu\n", msSince(start),
                files + files / 10, static_cast<unsigned long long>(estimate));

    DevCleanupService& dev = DevCleanupService::shared();
    auto sources = DevCleanupService::defaultSources();
    // programCandidates returns an empty list for every Kind.
    sources.programCandidates = [](DevCleanupService::Kind) { return std::vector<std::string>(); };
    dev.setSources(sources);
    bool detected = false;
    start = Clock::now();
    dev.detect([&] { detected = true; });
    std::printf("detect_call_main_thread_ms=%.3f\n", msSince(start));
    settle(detected);
    std::printf("detect_total_ms=%.3f\n", msSince(start));

    bool pruned = false;
    start = Clock::now();
    dev.prune(DevCleanupService::Kind::npm, [&] { pruned = true; });
    std::printf("prune_call_main_thread_ms=%.3f\n", msSince(start));
    settle(pruned);
    // The count printed is the number of files generated under .npm/_cacache.
    std::printf("leftover_cache_clean_ms=%.3f\nleftover_cache_files=%d\n", msSince(start), files);

    start = Clock::now();
    // An empty returned string counts as success and prints thumbnail_reset_ok=1.
    const QString error = ThumbnailCache::reset();
    std::printf("thumbnail_reset_ms=%.3f\nthumbnail_files=%d\nthumbnail_reset_ok=%d\n", msSince(start), files,
                error.isEmpty() ? 1 : 0);
    return 0;
}
