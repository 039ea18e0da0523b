// module-switch: what the cross-dissolves cost the main thread, as key=value lines.
//
//   module-switch [DIR] [--scale 2]
//       The main window at its default size on the Space Scanner after a scan of DIR (default
//       /usr/share). Times 10 switches to the Dashboard and back, and 10 chart swaps each way, with
//       and without the dissolve (whose extra is one picture of the area it covers), each once the
//       window has settled. Budget: an animated switch or swap keeps the main thread under 50 ms.
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "scan/ScanViewModel.h"
#include "scanner/ChartPhaseView.h"
#include "scanner/ScannerContentView.h"
#include "shell/AppStyle.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    // The median as well as the worst: on a busy machine the worst says more about the machine.
    void print(const char* name) const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
        const double max = sorted.empty() ? 0.0 : sorted.back();
        std::printf("%s_count=%zu\n%s_median_ms=%.2f\n%s_max_ms=%.2f\n", name, sorted.size(), name, median, name, max);
    }
};

// The time `step` keeps the main thread; then the window settles (its motions end, at most 2 s),
// as it would long before the user's next click.
double timed(QWidget& window, const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    step();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QElapsedTimer settle;
    settle.start();
    auto moving = [&window] {
        const auto values = window.findChildren<AnimatedValue*>();
        return std::any_of(values.begin(), values.end(), [](const AnimatedValue* v) { return v->isAnimating(); });
    };
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Without a running event loop, what was left for later would never go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (moving() && settle.elapsed() < 2000);
    return ms;
}
}  // namespace

int main(int argc, char* argv[])
{
    std::string dir = "/usr/share";
    const char* scale = "1";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scale") && i + 1 < argc) scale = argv[++i];
        else dir = argv[i];
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", scale, 1);
    QTemporaryDir home;  // no settings or quarantine of the user's are read or made
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8().constData(), 1);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.tarnby.app.*.info=false"));
    AppFonts::install();
    AppStyle::install();

    MainWindow window;
    auto* main = new MainView;
    window.setContent(main);
    window.resize(MainWindow::kDefaultSize);
    window.show();
    main->setAppMode(AppMode::scanner);
    main->viewModel().startScan(dir);
    while (main->viewModel().scanState() != ScanViewModel::ScanState::completed) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    std::printf("scale=%s\nfolder=%s\n", scale, dir.c_str());

    Figures plain, dissolved, swapPlain, swapDissolved;
    for (int i = 0; i < 10; ++i) {
        for (bool animated : {false, true}) {
            Figures& f = animated ? dissolved : plain;
            f.add(timed(window, [&] { main->setAppMode(AppMode::dashboard, animated); }));
            f.add(timed(window, [&] { main->setAppMode(AppMode::scanner, animated); }));
        }
    }
    auto* screen = qobject_cast<ScannerContentView*>(main->currentScreen());
    auto* phase = screen ? qobject_cast<ChartPhaseView*>(screen->presentationView()) : nullptr;
    if (!phase) return 1;
    for (int i = 0; i < 10; ++i) {
        for (bool animated : {false, true}) {
            Figures& f = animated ? swapDissolved : swapPlain;
            f.add(timed(window, [&] { phase->setShowsSunburst(false, animated); }));
            f.add(timed(window, [&] { phase->setShowsSunburst(true, animated); }));
        }
    }
    plain.print("switch");
    dissolved.print("switch_dissolved");
    swapPlain.print("chart_swap");
    swapDissolved.print("chart_swap_dissolved");
    return 0;
}
