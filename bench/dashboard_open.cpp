// dashboard-open: what opening the start screen costs, printed as key=value lines.
//
//   dashboard-open [--scale N] [--entries N]
//       In a throw-away home holding 30 stored health reports and ten cleanup records, with the
//       disk-health service cold, builds the dashboard and times it from construction to the end of
//       its first paint (budget 100 ms, at scale 1 and 2; the main thread's own CPU time beside it),
//       then once more warm. The refresh the screen starts measures the home's folders, which hold
//       a make-tree tree of N entries in all (default 500,000, spread over eight folders); a 2-ms
//       watchdog timer on the main thread reports the longest gap while it runs (budget 50 ms).
//       The application's style and fonts are installed first, as its start does, and the screen,
//       its own window here, is built and shown as the main window is. The stored reports are
//       checked to be ones the reader takes.
//       Build make-tree first (it is looked for beside this program).
//       QT_QPA_PLATFORM=offscreen unless a display is wanted.
#include "BenchHome.h"

#include "dashboard/DashboardFolderSection.h"
#include "dashboard/DashboardHealthSection.h"
#include "dashboard/DashboardCleanupSection.h"
#include "dashboard/DashboardQuickActionsSection.h"
#include "dashboard/DashboardStorageSection.h"
#include "dashboard/DashboardView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/DiskHealthService.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "shell/AppStyle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <time.h>

namespace {

constexpr const char* kTreeFolders[] = {"Downloads", "Documents", "Desktop", "Pictures",
                                        "Movies",    "Music",     "Developer", "Library/Caches"};

void makeTrees(const std::string& home, long entries, const char* argv0)
{
    const QString makeTree = QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath() + QStringLiteral("/make-tree");
    const long perFolder = entries / long(std::size(kTreeFolders));
    for (size_t i = 0; i < std::size(kTreeFolders); ++i) {
        const long folders = perFolder / 20;
        const QStringList args{QString::fromStdString(home + "/" + kTreeFolders[i]), QString::number(folders),
                               QString::number(perFolder - folders), QString::number(i + 1)};
        QDir().mkpath(args[0]);
        QProcess run;
        run.setStandardOutputFile(QProcess::nullDevice());
        run.start(makeTree, args);
        if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
            std::fprintf(stderr, "dashboard-open: make-tree failed\n");
            std::exit(1);
        }
    }
}

// Thirty reports the reports reader takes: each area scored within its own maximum (the six add up
// to 100), the score their sum. A report it refused would leave the dashboard with no history.
void storeHistory()
{
    const Date now = Clock::shared().now();
    const std::pair<QString, int> areas[] = {{HealthScoreService::kDiskSpace, 30}, {HealthScoreService::kJunkFiles, 15},
                                             {HealthScoreService::kStartup, 15},   {HealthScoreService::kPrivacy, 10},
                                             {HealthScoreService::kMemory, 15},    {HealthScoreService::kUpkeep, 15}};
    std::vector<HealthScoreService::HealthReport> reports;
    for (int i = 0; i < 30; ++i) {
        HealthScoreService::HealthReport r;
        r.id = QUuid::createUuid();
        r.date = now.addingSeconds(-86400.0 * i - 600);
        const double share = (60 + i % 40) / 100.0;
        for (const auto& [name, most] : areas) {
            const int points = int(std::lround(most * share));
            r.components.push_back({name, points, most, QStringLiteral("A sentence about this area")});
            r.score += points;
        }
        reports.push_back(std::move(r));
    }
    HealthScoreService::saveReports(reports);
    if (const size_t read = HealthScoreService::loadReports().size(); read != reports.size()) {
        std::fprintf(stderr, "dashboard-open: the reports reader took %zu of %zu stored reports\n", read, reports.size());
        std::exit(1);
    }
    CleanupHistory history;
    for (int i = 10; i >= 1; --i) history.save({now.addingSeconds(-86400.0 * 2 * i), 100 + i, uint64_t(i) * 700'000'000ull, {}});
}

// With BENCH_VERBOSE set, names every event that holds the main thread for more than 10 ms.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        if (!std::getenv("BENCH_VERBOSE")) return QApplication::notify(receiver, e);
        QElapsedTimer t;
        t.start();
        const int type = e->type();
        const bool result = QApplication::notify(receiver, e);
        if (t.elapsed() > 10)
            std::printf("  event %d to %s took %lld ms\n", type, receiver->metaObject()->className(), (long long)t.elapsed());
        return result;
    }
};

const QSize kWindowSize(980, 760);

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double seconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What an opening cost: wall time, and the main thread's own CPU time, which a busy machine does
// not inflate as much.
struct Opening {
    double ms = 0, cpuMs = 0;
};

// Counts the paints a widget receives.
struct PaintWatch : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Builds the screen and shows it, until the window is exposed and its first frame painted (the
// storage card, on screen, has been painted).
Opening openOnce(std::unique_ptr<DashboardView>& view)
{
    QElapsedTimer t;
    t.start();
    const double from = seconds(CLOCK_MONOTONIC), cpuFrom = seconds(CLOCK_THREAD_CPUTIME_ID);
    view = std::make_unique<DashboardView>(AppSettings::shared(), HealthScoreService::shared(), [](AppMode) {},
                                           CleanupHistory());
    PaintWatch watch;
    view->storageSection()->installEventFilter(&watch);
    view->resize(kWindowSize);
    view->show();
    while (watch.paints == 0) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const Opening opening{msSince(t), (seconds(CLOCK_THREAD_CPUTIME_ID) - cpuFrom) * 1e3};
    // For `perf report --time` on a recording made with `-k CLOCK_MONOTONIC`.
    if (std::getenv("BENCH_VERBOSE")) std::printf("  open from %.6f to %.6f (monotonic)\n", from, seconds(CLOCK_MONOTONIC));
    view->storageSection()->removeEventFilter(&watch);
    return opening;
}

}  // namespace

int main(int argc, char* argv[])
{
    double scale = 1;
    long entries = 500000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) entries = std::atol(argv[++i]);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", QByteArray::number(scale).constData(), 1);
    BenchHome home;
    TimedApplication app(argc, argv);
    // As the application's start does, before it builds any window.
    AppStyle::install();
    AppFonts::install();
    AnimatedValue::setAnimationsEnabled(true);
    makeTrees(home.home(), entries, argv[0]);
    storeHistory();
    // The page is warm on disk (the trees were just written); the services are not.
    std::unique_ptr<DashboardView> view;
    const Opening cold = openOnce(view);

    // The refresh the screen started, watched from the main thread.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double longestGap = 0;
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    watchdog.setInterval(2);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = double(now - last) / 1e6;
        if (gap > 30 && std::getenv("BENCH_VERBOSE")) std::printf("  gap %.1f ms at %.3f s\n", gap, double(now) / 1e9);
        longestGap = std::max(longestGap, gap);
        last = now;
    });
    watchdog.start();
    while (DiskHealthService::shared().isScanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double refreshMs = msSince(clock);
    watchdog.stop();

    view.reset();
    const Opening warm = openOnce(view);

    // Each card painted alone, warm: where a paint's time goes.
    for (QWidget* card : std::initializer_list<QWidget*>{view->healthSection(), view->storageSection(), view->quickActionsSection(),
                                                         view->folderSection(), view->cleanupSection()}) {
        QImage image(card->size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 20; ++i) card->render(&image);
        std::printf("paint_%s_ms=%.2f\n", card->metaObject()->className(), msSince(t) / 20);
    }

    uint64_t measured = 0;
    for (const auto& f : DiskHealthService::shared().folderSizes()) measured += f.size;
    std::printf("platform=%s\n", qPrintable(QApplication::platformName()));
    std::printf("health_reports=%zu\nhealth_score=%d\n", HealthScoreService::shared().reports().size(),
                HealthScoreService::shared().score().value_or(-1));
    std::printf("scale=%.0f\nentries=%ld\n", scale, entries);
    std::printf("first_paint_cold_ms=%.1f\nfirst_paint_warm_ms=%.1f\n", cold.ms, warm.ms);
    std::printf("first_paint_cold_main_cpu_ms=%.1f\nfirst_paint_warm_main_cpu_ms=%.1f\n", cold.cpuMs, warm.cpuMs);
    std::printf("refresh_ms=%.0f\nfolder_bytes=%llu\nlongest_main_thread_gap_ms=%.2f\n", refreshMs,
                (unsigned long long)measured, longestGap);
    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("load_average_1min=%.1f\n", load[0]);
    std::printf("budget_first_paint_ms=100\nbudget_main_thread_gap_ms=50\n");
    return 0;
}
