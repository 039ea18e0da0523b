// smartclean HOME [--clean quarantine|permanent]: the Smart Clean engine over a home folder (one
// built by make-junk-home), as the app runs it: HOME set to it and the XDG folder variables unset, so
// their defaults under that home apply (XDG_RUNTIME_DIR is kept: the session's, not the home's). Prints key=value lines: per category its items and bytes,
// the total, the best of three scan times beside `du -s` over the same folders (best of five, after
// a warm-up), the longest stall of the main thread (a 2 ms watchdog timer) and the machine's load
// average (the figures mean little on a busy machine). With --clean it then selects everything,
// cleans by that road and prints what happened and how long the cleanup took.
#include "BenchHome.h"
#include "foundation/Paths.h"
#include "platform/LinuxPlaces.h"
#include "smartclean/CleanerService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Every folder the scan reads, less those inside another.
QStringList scannedFolders(const CleanerPlaces& places)
{
    std::vector<std::string> all;
    for (CleanerCategory::CategoryType t : CleanerCategory::allCases()) {
        for (const auto& n : places.of(t).named) all.push_back(n.path);
        for (const auto& r : places.of(t).roots) all.push_back(r.path);
    }
    std::sort(all.begin(), all.end());
    QStringList out;
    std::string last;
    for (const std::string& p : all) {
        if (!Paths::exists(p) || (!last.empty() && Paths::isSameOrBelow(p, last))) continue;
        out.append(QString::fromStdString(p));
        last = p;
    }
    return out;
}

double duSeconds(const QStringList& folders)
{
    QElapsedTimer t;
    t.start();
    QProcess du;
    du.setProcessChannelMode(QProcess::MergedChannels);
    du.start(QStringLiteral("du"), QStringList{QStringLiteral("-s")} + folders);
    du.waitForFinished(-1);
    du.readAll();
    return double(t.nsecsElapsed()) / 1e9;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--clean") == 0 &&
                       (std::strcmp(argv[3], "quarantine") == 0 || std::strcmp(argv[3], "permanent") == 0))) {
        std::fprintf(stderr, "usage: smartclean HOME [--clean quarantine|permanent]\n");
        return 2;
    }
    ::setenv("HOME", argv[1], 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS",
                             "XDG_CONFIG_DIRS"})
        ::unsetenv(name);
    QCoreApplication app(argc, argv);
    CleanerService& engine = CleanerService::shared();

    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double maxStall = 0;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(2);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        maxStall = std::max(maxStall, double(now - last) / 1e6);
        last = now;
    });

    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        last = clock.nsecsElapsed();
        watchdog.start();
        engine.scanAll();
        while (!engine.scanComplete() || engine.isScanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watchdog.stop();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }

    for (const CleanerCategoryPtr& c : engine.categories())
        std::printf("category=%s items=%zu bytes=%llu\n", qPrintable(c->rawValue()), c->items().size(),
                    (unsigned long long)c->totalSize());

    const CleanerPlaces places(engine.homeDir(), {}, std::nullopt, CleanerPlaces::Counterparts::standard());
    const QStringList folders = scannedFolders(places);
    duSeconds(folders);  // warm-up
    double du = 1e9;
    for (int i = 0; i < 5; ++i) du = std::min(du, duSeconds(folders));
    std::printf("total_bytes=%llu\nseconds=%.3f\ndu_seconds=%.3f\nratio=%.2f\nmax_main_stall_ms=%.1f\n",
                (unsigned long long)engine.totalSize(), best, du, best / du, maxStall);
    // The walks run a little nicer than the window: on a busy machine they lose more time than du.
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    std::printf("load_average=%.1f\n", load);

    if (argc == 4) {
        for (const CleanerCategoryPtr& c : engine.categories())
            if (c->selectedCount() != int64_t(c->items().size())) c->toggleAll();
        const bool permanent = std::strcmp(argv[3], "permanent") == 0;
        QElapsedTimer cleanTime;
        cleanTime.start();
        QFuture<CleanerService::CleanResult> done = permanent ? engine.cleanSelectedPermanently() : engine.cleanSelected();
        while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const CleanerService::CleanResult r = done.result();
        std::printf("cleaned=%lld\nfreed_bytes=%llu\nfailed=%zu\nclean_seconds=%.3f\n", (long long)r.cleaned,
                    (unsigned long long)r.freedBytes, r.failed.size(), double(cleanTime.nsecsElapsed()) / 1e9);
        for (const std::string& path : r.failed) std::printf("failed_path=%s\n", benchEscaped(path).c_str());
    }
    return 0;
}
