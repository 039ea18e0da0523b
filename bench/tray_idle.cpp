// tray-idle: what the tray costs a machine that is doing nothing, printed as key=value lines.
//
//   tray-idle [--duration S]
//       Builds the tray extra on the real system monitor (its 30-s icon loop), lets it run for S
//       seconds (default 120), then opens its panel (the 5-s loop and the repaints) for S seconds
//       more. For each phase prints the CPU time of this process and its children (getrusage) over
//       the wall time, as a percentage of one core, and how often the panel repainted.
//       Budgets: icon_cpu_percent < 0.5, panel_cpu_percent < 2.
//       Run it on an idle machine; QT_QPA_PLATFORM=offscreen unless a display is wanted.
#include "BenchHome.h"
#include "CpuShare.h"

#include "kit/AnimatedValue.h"
#include "menubar/MenuBarExtra.h"
#include "menubar/MenuBarWidgetView.h"
#include "startup/ProcessMonitorService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {

struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Runs the event loop for `seconds`; returns the CPU share of one core in percent (children too).
double measure(double seconds) { return CpuShare::runEventLoopFor(seconds, true).percent(); }

}  // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    double duration = 120;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--duration") == 0) duration = std::atof(argv[i + 1]);
    BenchHome home;
    QApplication app(argc, argv);
    AnimatedValue::setAnimationsEnabled(true);

    MenuBarExtra extra(ProcessMonitorService::shared(), [] {});
    // Start-up (fonts, the first listing's two readings) is not the idle cost.
    measure(2);
    const double icon = measure(duration);

    PaintCounter counter;
    extra.panel().installEventFilter(&counter);
    extra.panel().popUp(QRect(600, 0, 24, 24));
    measure(1);
    counter.paints = 0;
    const double panel = measure(duration);

    std::printf("duration_s=%.0f\n", duration);
    std::printf("icon_cpu_percent=%.3f\n", icon);
    std::printf("panel_cpu_percent=%.3f\n", panel);
    std::printf("panel_paints=%d\n", counter.paints);
    std::printf("panel_refreshes=%.0f\n", duration / MenuBarWidgetView::kRefreshInterval);
    std::printf("budget_icon_cpu_percent=0.5\nbudget_panel_cpu_percent=2\n");
    return 0;
}
