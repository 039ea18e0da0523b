// start-gaps: whether the window answers from its first frame on, as key=value lines.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" start-gaps [--seconds S] [--deep-reports]
//       Starts the application as its own start does (names, style, fonts, the main window with
//       the tray if the desktop has one) in a throw-away home past onboarding, and from the end of
//       the window's first frame until S seconds (default 15) after the process began runs a 5 ms
//       timer on the main thread. Prints when the first paint came and when that frame was done
//       (seconds since the process began), the longest gap between two ticks and when it ended,
//       how many gaps were over 50 and over 100 ms, the main thread's CPU time, and the load
//       average at the start and the end. With --deep-reports the stored health reports are a
//       file of 4 MiB of "[" (a damaged or hostile file), which must be set aside without holding
//       the first paint. Meant for the xcb platform under Xvfb, where the window's frames go to an
//       X server as the user's do. Goal: no gap over 100 ms.
//       With BENCH_VERBOSE set, lists every gap over 30 ms with the main thread's CPU time in it
//       (work, or a wait), and every event that held the main thread over 30 ms.
#include "BenchHome.h"

#include "healthcheck/HealthScoreService.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <utility>

namespace {

double clockSeconds(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds since this process began: the kernel's record of its start, in clock ticks since boot.
double secondsSinceProcessStart()
{
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    // After the name come the state (field 3) and the others; the start time is field 22.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;
    const double started = double(std::strtoull(field.c_str(), nullptr, 10)) / double(::sysconf(_SC_CLK_TCK));
    return clockSeconds(CLOCK_BOOTTIME) - started;
}

double loadAverage()
{
    double load[1] = {0};
    ::getloadavg(load, 1);
    return load[0];
}

// Sees the first paint of any widget of the main window. With BENCH_VERBOSE set, names every
// event that holds the main thread for more than 30 ms.
class FirstPaintApplication : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* window = nullptr;
    std::function<void()> firstPaint;
    std::function<double()> sinceStart;

    bool notify(QObject* receiver, QEvent* e) override
    {
        if (firstPaint && e->type() == QEvent::Paint && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->window() == window)
            std::exchange(firstPaint, nullptr)();
        if (depth_ > 0 || !verbose_) return QApplication::notify(receiver, e);
        const int type = e->type();
        const char* const name = receiver->metaObject()->className();
        const double from = clockSeconds(CLOCK_MONOTONIC), cpuFrom = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        ++depth_;
        const bool result = QApplication::notify(receiver, e);
        --depth_;
        if (const double ms = (clockSeconds(CLOCK_MONOTONIC) - from) * 1e3; ms > 30)
            std::printf("  event %d to %s took %.1f ms (%.1f ms on the CPU) ending at %.3f s\n", type, name, ms,
                        (clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuFrom) * 1e3, sinceStart ? sinceStart() : 0.0);
        return result;
    }

private:
    const bool verbose_ = std::getenv("BENCH_VERBOSE") != nullptr;
    int depth_ = 0;
};

}  // namespace

int main(int argc, char* argv[])
{
    const double atMain = secondsSinceProcessStart();
    QElapsedTimer clock;
    clock.start();
    const auto sinceStart = [&] { return atMain + double(clock.nsecsElapsed()) / 1e9; };
    const double loadAtStart = loadAverage();

    double seconds = 15;
    bool deepReports = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--deep-reports") == 0) deepReports = true;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    BenchHome home;
    UserDefaults::standard().set(TarnbyApp::kOnboardingCompletedKey, QVariant(true));
    const std::string reports = HealthScoreService::reportsURL();
    if (deepReports) std::ofstream(reports, std::ios::binary) << std::string(4 * 1024 * 1024, '[');

    // As the application's own start (src/shell/main.cpp).
    FirstPaintApplication app(argc, argv);
    TarnbyApp::prepareProcess();

    double firstPaint = -1, firstFrameDone = -1, longest = 0, longestEnd = 0, cpuFrom = 0, lastCpu = 0;
    int over50 = 0, over100 = 0;
    qint64 last = 0;
    const bool verbose = std::getenv("BENCH_VERBOSE") != nullptr;
    const auto gap = [&] {
        const qint64 now = clock.nsecsElapsed();
        const double ms = double(now - last) / 1e6, cpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
        last = now;
        if (ms > 50) ++over50;
        if (ms > 100) ++over100;
        // The main thread's own CPU time in the gap tells work from waiting.
        if (ms > 30 && verbose) std::printf("  gap %.1f ms ending at %.3f s, %.1f ms on the CPU\n", ms, sinceStart(), (cpu - lastCpu) * 1e3);
        lastCpu = cpu;
        if (ms > longest) {
            longest = ms;
            longestEnd = sinceStart();
        }
    };
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, gap);

    app.sinceStart = sinceStart;
    TarnbyApp tarnby;
    app.window = &tarnby.window();
    // The ticks start once the first frame is done: its own cost is the first paint's time.
    app.firstPaint = [&] {
        firstPaint = sinceStart();
        QTimer::singleShot(0, &app, [&] {
            firstFrameDone = sinceStart();
            cpuFrom = lastCpu = clockSeconds(CLOCK_THREAD_CPUTIME_ID);
            last = clock.nsecsElapsed();
            ticks.start();
        });
    };
    tarnby.window().show();
    QTimer::singleShot(int(std::max(0.0, seconds - sinceStart()) * 1000), &app, &QCoreApplication::quit);
    app.exec();
    if (firstPaint < 0) {
        std::fprintf(stderr, "start-gaps: the window was never painted\n");
        return 1;
    }
    gap();  // the stretch before the end, in case the end itself came late

    const QStringList aside = QDir(QString::fromStdString(reports.substr(0, reports.rfind('/'))))
                                  .entryList({QStringLiteral("health-reports.json.unreadable-*")});
    std::printf("platform=%s\nseconds=%.0f\ndeep_reports=%d\n", qPrintable(QApplication::platformName()), seconds, deepReports);
    std::printf("health_reports_loaded=%zu\nreports_files_set_aside=%lld\n", HealthScoreService::shared().reports().size(),
                (long long)aside.size());
    std::printf("first_paint_s=%.3f\nfirst_frame_done_s=%.3f\n", firstPaint, firstFrameDone);
    std::printf("longest_gap_ms=%.1f\nlongest_gap_ended_at_s=%.3f\n", longest, longestEnd);
    std::printf("gaps_over_50ms=%d\ngaps_over_100ms=%d\n", over50, over100);
    std::printf("main_thread_cpu_s=%.3f\n", clockSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuFrom);
    std::printf("load_average_1min_start=%.1f\nload_average_1min_end=%.1f\n", loadAtStart, loadAverage());
    std::printf("goal_longest_gap_ms=100\n");
    return 0;
}
