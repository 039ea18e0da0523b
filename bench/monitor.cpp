// monitor: the system monitor's cost while it refreshes on a timer, printed as key=value lines.
//
//   monitor [--processes N] [--interval S] [--duration S]
//       Starts N idle child processes (default 1000), then refreshes the shared monitor every S
//       seconds (default 5) for the duration (default 60), with a watchdog timer on the main
//       thread while each refresh runs. Prints cpu_ms_per_refresh (CPU of the reads, per
//       refresh), cpu_percent_of_core (this process and its children over the wall time),
//       ps_cpu_ms (the procps lister asked for the same columns, as a peer) and
//       main_max_stall_ms (longest late watchdog tick).
//       Budgets at N = 1,000: cpu_percent_of_core < 2, cpu_ms_per_refresh <= ps_cpu_ms,
//       main_max_stall_ms < 50.
#include "foundation/ShellRunner.h"
#include "startup/ProcessMonitorService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double ms(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

double cpuMs(int who)
{
    rusage u {};
    ::getrusage(who, &u);
    return ms(u.ru_utime) + ms(u.ru_stime);
}

double threadCpuMs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::vector<pid_t> startIdleChildren(int count)
{
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            for (;;) ::pause();
        }
        if (pid < 0) break;
        children.push_back(pid);
    }
    return children;
}

// CPU of one run of the procps lister, averaged over a few runs.
double psCpuMs()
{
    constexpr int runs = 5;
    const double before = cpuMs(RUSAGE_CHILDREN);
    for (int i = 0; i < runs; ++i) ShellRunner::execute("/usr/bin/ps", {"-Ao", "pid,pcpu,pmem,comm"});
    return (cpuMs(RUSAGE_CHILDREN) - before) / runs;
}

double argument(int argc, char* argv[], const char* name, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atof(argv[i + 1]);
    return fallback;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int processes = static_cast<int>(argument(argc, argv, "--processes", 1000));
    const double interval = argument(argc, argv, "--interval", 5);
    const double duration = argument(argc, argv, "--duration", 60);

    // Children first: forking after the application starts threads would copy a busy process.
    const std::vector<pid_t> children = startIdleChildren(processes);
    QCoreApplication app(argc, argv);
    const double ps = psCpuMs();

    std::atomic<double> readCpu{0};
    ProcessMonitorService::Sources sources = ProcessMonitorService::defaultSources();
    auto measured = [&readCpu](auto read) {
        return [&readCpu, read](auto&&... args) {
            const double start = threadCpuMs();
            auto result = read(args...);
            readCpu = readCpu + (threadCpuMs() - start);
            return result;
        };
    };
    sources.bootVolumeSpace = measured(sources.bootVolumeSpace);
    sources.meminfo = measured(sources.meminfo);
    sources.processList = measured(sources.processList);
    ProcessMonitorService& monitor = ProcessMonitorService::shared();
    monitor.setSources(sources);

    // The watchdog: a 10 ms timer on the main thread; how late a tick comes is how long the main
    // thread was held. It runs only while a refresh is in flight (the monitor does nothing between
    // refreshes): left running all the time, its own wakeups would cost more CPU than the monitor.
    constexpr int tickMs = 10;
    QElapsedTimer lastTick;
    double maxStall = 0;
    auto noteStall = [&] {
        maxStall = std::max(maxStall, double(lastTick.nsecsElapsed()) / 1e6 - tickMs);
        lastTick.restart();
    };
    QTimer watchdog;
    watchdog.setTimerType(Qt::PreciseTimer);
    QObject::connect(&watchdog, &QTimer::timeout, noteStall);

    int refreshes = 0;
    double mainCpu = 0;
    auto refresh = [&](std::function<void()> then) {
        lastTick.restart();
        watchdog.start(tickMs);
        const double start = threadCpuMs();
        // `done` comes after the list is published, so the time since the last tick counts too.
        monitor.refresh(&app, [&, then] {
            noteStall();
            watchdog.stop();
            if (then) then();
        });
        ++refreshes;
        mainCpu += threadCpuMs() - start;
    };

    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { refresh({}); });
    QElapsedTimer wall;
    const double startCpu = cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN);
    wall.start();
    refresh({});
    ticker.start(static_cast<int>(interval * 1000));
    QTimer::singleShot(static_cast<int>(duration * 1000), &app, [&] {
        ticker.stop();
        // Let the last refresh finish before stopping.
        refresh([&] { app.quit(); });
    });
    app.exec();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    const double usedCpu = cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN) - startCpu;

    for (pid_t pid : children) ::kill(pid, SIGKILL);
    for (pid_t pid : children) ::waitpid(pid, nullptr, 0);

    std::printf("processes=%d\nrefreshes=%d\n", processes, refreshes);
    std::printf("cpu_ms_per_refresh=%.2f\n", (readCpu.load() + mainCpu) / std::max(refreshes, 1));
    std::printf("cpu_percent_of_core=%.3f\n", usedCpu / wallMs * 100.0);
    std::printf("ps_cpu_ms=%.2f\n", ps);
    std::printf("main_max_stall_ms=%.2f\n", std::max(0.0, maxStall));
    std::printf("top_processes=%zu\n", monitor.topProcesses().size());
    return 0;
}
