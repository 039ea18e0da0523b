// How much of one core a process uses while its event loop runs by itself: the idle-cost benches
// read it the same way.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>

namespace CpuShare {
// Processor time (user and system) of this process, and with `children` of its waited-for children.
inline double processorMs(bool children = false)
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        if (who == RUSAGE_CHILDREN && !children) continue;
        rusage u{};
        ::getrusage(who, &u);
        total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return total;
}

struct Run {
    double processorMs = 0;
    double wallMs = 0;
    double percent() const { return wallMs > 0 ? processorMs / wallMs * 100.0 : 0; }
};

// Runs the event loop for `seconds` and says what it cost.
inline Run runEventLoopFor(double seconds, bool children = false)
{
    const double before = processorMs(children);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return {processorMs(children) - before, double(wall.elapsed())};
}
}  // namespace CpuShare
