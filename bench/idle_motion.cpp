// idle-motion: what the screens with endless motions cost while nothing else happens, as key=value
// lines.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" idle-motion [--seconds S] [--pages a,b,...]
//       Starts the application as its own start does (style, fonts, the paced animation clock, the
//       main window at its default 1200×750, the tray if the desktop has one) in a throw-away home
//       past onboarding and with no stored health check, then shows each page for S seconds
//       (default 20) after 3 s of settling:
//         control    - Large Files before its first scan, a page with nothing moving;
//         dashboard  - the start screen on a fresh start, its health card pulsing;
//         health     - the Health Check introduction, its call to action pulsing;
//         cleanmode  - a keyboard-cleaning session of Clean Mode, bubbles rising.
//       For each prints the process's CPU time (every thread, user + system, getrusage) over the
//       wall time as a percentage of one core, the times a second the main thread woke (its
//       voluntary context switches), the frames the window drew per second, and the pixels a frame
//       repainted on average (at the window's scale). Meant for the xcb platform under Xvfb, where
//       the window's frames go to an X server as the user's do; the server's own time is not
//       counted. Goals: dashboard and health at most 3 % and 40 wake-ups a second (twice their 20
//       frames), cleanmode at most 6 % and 60 wake-ups (twice its 30 frames).
#include "BenchHome.h"
#include "CpuShare.h"

#include "cleanmode/CleaningActivateConfirmOverlay.h"
#include "cleanmode/CleaningModeView.h"
#include "kit/AnimatedValue.h"
#include "platform/UserDefaults.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/TarnbyApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Counts the main window's frames and the area each repaints: a frame is one update request to the
// window, and its area the union of the paint events sent while it is handled.
class FrameCountingApplication : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* window = nullptr;
    long frames = 0;
    double pixels = 0;

    bool notify(QObject* receiver, QEvent* e) override
    {
        if (receiver == window && e->type() == QEvent::UpdateRequest) {
            inFrame_ = true;
            frame_ = QRegion();
            const bool result = QApplication::notify(receiver, e);
            inFrame_ = false;
            if (!frame_.isEmpty()) {
                ++frames;
                for (const QRect& r : frame_) pixels += double(r.width()) * r.height();
            }
            return result;
        }
        if (inFrame_ && e->type() == QEvent::Paint && receiver->isWidgetType()) {
            auto* w = static_cast<QWidget*>(receiver);
            if (w->window() == window)
                frame_ += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window, QPoint(0, 0)));
        }
        return QApplication::notify(receiver, e);
    }

private:
    bool inFrame_ = false;
    QRegion frame_;
};

struct Figures {
    double cpuPercent = 0, wakeUpsPerSecond = 0, framesPerSecond = 0, pixelsPerFrame = 0;
};

// How often the calling thread has gone to sleep waiting and been woken since it began: every
// wake-up of an idle event loop is one.
long voluntarySwitches()
{
    std::ifstream status("/proc/self/task/" + std::to_string(::gettid()) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

Figures measure(FrameCountingApplication& app, double seconds)
{
    app.frames = 0;
    app.pixels = 0;
    const long switches = voluntarySwitches();
    const CpuShare::Run run = CpuShare::runEventLoopFor(seconds);
    const double ms = run.wallMs;
    Figures f;
    f.cpuPercent = run.percent();
    f.wakeUpsPerSecond = double(voluntarySwitches() - switches) / (ms / 1000.0);
    f.framesPerSecond = double(app.frames) / (ms / 1000.0);
    f.pixelsPerFrame = app.frames ? app.pixels / double(app.frames) : 0;
    return f;
}

void settle(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// A session started as the user does: the intro's card, then its "Activate" button.
bool startCleaningSession(MainView& view)
{
    auto* screen = qobject_cast<CleaningModeView*>(view.currentScreen());
    if (!screen) return false;
    screen->askToActivate();
    CleaningActivateConfirmOverlay* card = screen->confirmOverlay();
    if (!card) return false;
    QTest::mouseClick(card, Qt::LeftButton, {}, card->confirmButtonRect().center().toPoint());
    return screen->isActive();
}

}  // namespace

int main(int argc, char* argv[])
{
    double seconds = 20;
    QStringList pages{QStringLiteral("control"), QStringLiteral("dashboard"), QStringLiteral("health"), QStringLiteral("cleanmode")};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--pages") == 0) pages = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','));
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    BenchHome home;
    UserDefaults::standard().set(TarnbyApp::kOnboardingCompletedKey, QVariant(true));

    FrameCountingApplication app(argc, argv);
    TarnbyApp::prepareProcess();  // as the app's own start: locale, style, fonts, the paced clock
    AnimatedValue::setAnimationsEnabled(true);

    TarnbyApp tarnby;
    MainWindow& window = tarnby.window();
    window.resize(MainWindow::kDefaultSize);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "idle-motion: the window was never shown\n");
        return 1;
    }
    MainView* view = window.mainView();
    if (!view) {
        std::fprintf(stderr, "idle-motion: no main view (onboarding shown)\n");
        return 1;
    }
    app.window = &window;
    // Start-up (fonts, the dashboard's first refresh of an empty home) is not the idle cost.
    settle(3);

    std::printf("platform=%s\nwindow=%dx%d\nscale=%.0f\nseconds=%.0f\n", qPrintable(QApplication::platformName()),
                window.width(), window.height(), window.devicePixelRatioF(), seconds);
    for (const QString& page : pages) {
        if (page == QLatin1String("control")) view->setAppMode(AppMode::largeFiles);
        else if (page == QLatin1String("dashboard")) view->setAppMode(AppMode::dashboard);
        else if (page == QLatin1String("health")) view->setAppMode(AppMode::healthCheck);
        else if (page == QLatin1String("cleanmode")) {
            view->setAppMode(AppMode::cleaningMode);
            QApplication::processEvents();
            if (!startCleaningSession(*view)) {
                std::fprintf(stderr, "idle-motion: the Clean Mode session did not start\n");
                return 1;
            }
        } else {
            std::fprintf(stderr, "idle-motion: unknown page %s\n", qPrintable(page));
            return 2;
        }
        settle(3);
        const Figures f = measure(app, seconds);
        const QByteArray name = page.toLatin1();
        std::printf("%s_cpu_percent=%.2f\n%s_wake_ups_per_s=%.1f\n%s_frames_per_s=%.1f\n%s_pixels_per_frame=%.0f\n",
                    name.constData(), f.cpuPercent, name.constData(), f.wakeUpsPerSecond, name.constData(),
                    f.framesPerSecond, name.constData(), f.pixelsPerFrame);
        std::fflush(stdout);
    }
    double load[1] = {0};
    ::getloadavg(load, 1);
    std::printf("load_average_1min=%.1f\n", load[0]);
    std::printf("goal_dashboard_cpu_percent=3\ngoal_health_cpu_percent=3\ngoal_cleanmode_cpu_percent=6\n");
    std::printf("goal_dashboard_wake_ups_per_s=40\ngoal_health_wake_ups_per_s=40\ngoal_cleanmode_wake_ups_per_s=60\n");
    return 0;
}
