// health-check: what the health check costs, printed as key=value lines.
//
//   health-check [--scale N] [--this-machine]
//       In a throw-away home (or, with --this-machine, over the real home, read only, with the
//       reports file still kept in a throw-away folder), runs one whole check through the real
//       services and reports its wall time (the six pauses alone are 2.7 s) and the longest gap of
//       a 2-ms watchdog timer on the main thread while it runs. Then, over 30 stored reports, times
//       the screen from construction to the end of its first paint, and a save and a load of the
//       reports file. Last, another check from that screen, and the mean time of a whole frame
//       while its result rises in (hero, six cards, tips, a new report row) against one at rest.
//       QT_QPA_PLATFORM=offscreen unless a display is wanted.
#include "BenchHome.h"

#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
std::vector<HealthScoreService::HealthReport> history()
{
    const QString names[] = {"Disk Space", "Junk Files", "Startup", "Privacy", "Memory", "Upkeep"};
    const int maxima[] = {30, 15, 15, 10, 15, 15};
    std::vector<HealthScoreService::HealthReport> reports;
    for (int i = 0; i < 30; ++i) {
        HealthScoreService::HealthReport r{QUuid::createUuid(), Clock::shared().now().addingSeconds(-86400.0 * (i + 1)),
                                           40 + (i * 7) % 60, {}};
        for (int a = 0; a < 6; ++a) r.components.push_back({names[a], (i + a) % (maxima[a] + 1), maxima[a], "detail"});
        reports.push_back(r);
    }
    return reports;
}
}  // namespace

int main(int argc, char* argv[])
{
    bool thisMachine = false;
    const char* scale = "1";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--this-machine") == 0) thisMachine = true;
        else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) scale = argv[++i];
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", scale, 1);
    std::unique_ptr<BenchHome> home;
    QTemporaryDir reportsFolder;
    if (thisMachine) ::setenv("XDG_DATA_HOME", reportsFolder.path().toLocal8Bit().constData(), 1);
    else home = std::make_unique<BenchHome>();
    QApplication app(argc, argv);
    AnimatedValue::setAnimationsEnabled(false);

    // One check through the real services, the main thread watched. The settings are loaded
    // first, as the running app has them from its start.
    (void)AppSettings::shared().isCleaningOverdue();
    (void)CleanupHistory().daysSinceLastCleanup();
    {
        HealthScoreService service;
        QElapsedTimer watch, wall;
        qint64 longestGap = 0;
        QTimer watchdog;
        watchdog.setInterval(2);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, watch.restart());
        });
        bool done = false;
        wall.start();
        watch.start();
        watchdog.start();
        service.scan([&] { done = true; });
        while (!done) app.processEvents(QEventLoop::WaitForMoreEvents);
        // A stall in the last step only shows at the watchdog's next tick.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 50) app.processEvents(QEventLoop::WaitForMoreEvents, 10);
        watchdog.stop();
        std::printf("check_wall_ms=%lld\ncheck_longest_main_thread_gap_ms=%lld\ncheck_score=%d\n",
                    static_cast<long long>(wall.elapsed()), static_cast<long long>(longestGap), service.score().value_or(-1));
    }

    // The screen over 30 reports: construction to the end of its first paint.
    HealthScoreService::saveReports(history());
    HealthScoreService::waitForSaves();
    {
        QElapsedTimer t;
        t.start();
        auto service = std::make_unique<HealthScoreService>();
        const qint64 load = t.nsecsElapsed();
        t.restart();
        HealthCheckView view(*service, [](AppMode) {});
        view.resize(980, 722);
        view.grab();
        std::printf("screen_first_paint_ms=%.1f\nreports_load_us=%.0f\n", t.nsecsElapsed() / 1e6, load / 1e3);
        t.restart();
        HealthScoreService::saveReports(service->reports());
        const qint64 asked = t.nsecsElapsed();
        HealthScoreService::waitForSaves();
        std::printf("reports_save_main_thread_us=%.0f\nreports_save_on_disk_us=%.0f\n", asked / 1e3, t.nsecsElapsed() / 1e3);

        // Frames of the result's entrance, each a step of 10 ms further, on a held animation clock.
        HeldAnimationClock held;
        AnimatedValue::setAnimationsEnabled(true);
        view.startCheck();
        while (!service->isScanning()) app.processEvents(QEventLoop::WaitForMoreEvents);
        while (service->isScanning()) app.processEvents(QEventLoop::WaitForMoreEvents);
        app.processEvents();
        const auto effects = view.findChildren<SlideFadeEffect*>();
        auto frames = [&](bool moving) {
            constexpr int kFrames = 10;
            QElapsedTimer frame;
            frame.start();
            for (int i = 0; i < kFrames; ++i) {
                if (moving)
                    for (SlideFadeEffect* effect : effects) effect->seek(0.05 + 0.01 * i);
                view.grab();
            }
            return frame.nsecsElapsed() / 1e6 / kFrames;
        };
        const double moving = frames(true);
        for (SlideFadeEffect* effect : effects) effect->seek(5);
        app.processEvents();
        std::printf("result_entrance_effects=%lld\nresult_entrance_frame_ms=%.2f\nresult_rest_frame_ms=%.2f\n",
                    static_cast<long long>(effects.size()), moving, frames(false));
        AnimatedValue::setAnimationsEnabled(false);
    }
    return 0;
}
