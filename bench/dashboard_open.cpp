// dashboard-open: what opening the start screen costs, printed as key=value lines.
//
//   dashboard-open [--scale N] [--entries N]
//       In a throw-away home holding 30 stored health reports and ten cleanup records, with the
//       disk-health service cold, builds the dashboard and times it from construction to the end of
//       its first paint (budget 100 ms, at scale 1 and 2), then once more warm. The refresh the
//       screen starts measures the home's folders, which hold a make-tree tree of N entries in all
//       (default 500,000, spread over eight folders); a 2-ms watchdog timer on the main thread
//       reports the longest gap while it runs (budget 50 ms).
//       Build make-tree first (it is looked for beside this program).
//       QT_QPA_PLATFORM=offscreen unless a display is wanted.
#include "BenchHome.h"

#include "dashboard/DashboardView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/DiskHealthService.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
        if (QProcess::execute(makeTree, args) != 0) {
            std::fprintf(stderr, "dashboard-open: make-tree failed\n");
            std::exit(1);
        }
    }
}

void storeHistory()
{
    const Date now = Clock::shared().now();
    std::vector<HealthScoreService::HealthReport> reports;
    for (int i = 0; i < 30; ++i) {
        HealthScoreService::HealthReport r;
        r.id = QUuid::createUuid();
        r.date = now.addingSeconds(-86400.0 * i - 600);
        r.score = 60 + i % 40;
        for (const QString& name : {HealthScoreService::kDiskSpace, HealthScoreService::kJunkFiles, HealthScoreService::kStartup,
                                    HealthScoreService::kPrivacy, HealthScoreService::kMemory, HealthScoreService::kUpkeep})
            r.components.push_back({name, 12, 20, QStringLiteral("A sentence about this area")});
        reports.push_back(std::move(r));
    }
    HealthScoreService::saveReports(reports);
    CleanupHistory history;
    for (int i = 10; i >= 1; --i) history.save({now.addingSeconds(-86400.0 * 2 * i), 100 + i, uint64_t(i) * 700'000'000ull, {}});
}

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Builds the screen, shows it and paints it once, all of it; returns the milliseconds taken.
double openOnce(std::unique_ptr<DashboardView>& view)
{
    QElapsedTimer t;
    t.start();
    view = std::make_unique<DashboardView>(AppSettings::shared(), HealthScoreService::shared(), [](AppMode) {},
                                           CleanupHistory());
    view->resize(980, 760);
    view->show();
    view->repaint();
    return msSince(t);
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
    QApplication app(argc, argv);
    AnimatedValue::setAnimationsEnabled(true);
    makeTrees(home.home(), entries, argv[0]);
    storeHistory();
    // The page is warm on disk (the trees were just written); the services are not.
    std::unique_ptr<DashboardView> view;
    const double cold = openOnce(view);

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
        longestGap = std::max(longestGap, double(now - last) / 1e6);
        last = now;
    });
    watchdog.start();
    while (DiskHealthService::shared().isScanning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double refreshMs = msSince(clock);
    watchdog.stop();

    view.reset();
    const double warm = openOnce(view);

    uint64_t measured = 0;
    for (const auto& f : DiskHealthService::shared().folderSizes()) measured += f.size;
    std::printf("scale=%.0f\nentries=%ld\n", scale, entries);
    std::printf("first_paint_cold_ms=%.1f\nfirst_paint_warm_ms=%.1f\n", cold, warm);
    std::printf("refresh_ms=%.0f\nfolder_bytes=%llu\nlongest_main_thread_gap_ms=%.2f\n", refreshMs,
                (unsigned long long)measured, longestGap);
    std::printf("budget_first_paint_ms=100\nbudget_main_thread_gap_ms=50\n");
    return 0;
}
