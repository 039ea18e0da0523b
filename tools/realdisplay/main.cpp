// realdisplay-check: shows the real main window on an X server, visits every module and every page
// of the screenshot tool inside it, and compares the X server's own picture of the window with the
// window's rendering of itself (QWidget::grab). Offscreen pictures paint every widget's background
// for it; the server keeps whatever was last drawn, so a widget that claims pixels it never paints
// shows the previous screen there, and only this comparison catches it.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24 -dpi 96" build/tools/realdisplay/realdisplay-check --out DIR
//
// A page whose pictures differ by more than 1 in any channel fails and leaves <page>-x.png (the
// server's), <page>-grab.png (the widget's) and <page>-diff.png in DIR. --keep also writes the
// pictures of passing pages; --page REGEX visits only the matching pages (modules are "module-<id>";
// the dashboard's pulse, the Health Check introduction and a Clean Mode session, taken while they
// move, are "endless-…").
#include "../screenshot/ScreenshotPages.h"

#include "cleanmode/CleaningActivateConfirmOverlay.h"
#include "cleanmode/CleaningActiveView.h"
#include "cleanmode/CleaningModeView.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/PulsingDot.h"
#include "kit/ScanningPulseView.h"
#include "kit/SpinnerView.h"
#include "onboarding/OnboardingView.h"
#include "shell/AppStyle.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/WindowConfigurator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

// Window sizes taken in turn, so each visit starts from a resize: the backing store and the
// server's picture are both remade, and anything laid out for the old size must be repainted.
const QSize kSizes[] = {{1200, 750}, {1640, 1020}, {1000, 650}, {1880, 1160}, {1320, 860}, {1100, 1000}};

// The colour under the probe rendering (see takePicture).
const QColor kProbe(255, 0, 255);

// Counts the repaints asked for and made, so settling can tell when the window has gone quiet.
class PaintCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint || event->type() == QEvent::UpdateLater)
            ++count;
        return false;
    }
};

struct Check {
    QWidget* window = nullptr;
    PaintCounter* counter = nullptr;
    QString outDir;
    bool keep = false;
    int sizeIndex = 0;
    QStringList failed;
    QStringList restless;
    int pictures = 0;
};

// Endless motion stops at a fixed moment (each view once: freezing again asks for a repaint).
void freezeMotion(QWidget* root)
{
    auto once = [](QWidget* w) {
        if (w->property("realdisplayFrozen").toBool()) return false;
        w->setProperty("realdisplayFrozen", true);
        return true;
    };
    for (auto* w : root->findChildren<PulsingDot*>())
        if (once(w)) w->freezeAt(0.4);
    for (auto* w : root->findChildren<SpinnerView*>())
        if (once(w)) w->freezeAt(0.3);
    for (auto* w : root->findChildren<ScanningPulseView*>())
        if (once(w)) w->freezeAt(0.6);
    for (auto* w : root->findChildren<CleaningActiveView*>())
        if (once(w)) w->freezeAt(1.0);
    for (auto* w : root->findChildren<OnboardingView*>())
        if (once(w)) w->freezeAt(3.0);
}

// One request the server must answer: every drawing sent before it has been done when it returns.
void roundTrip(QWidget* window)
{
    if (QScreen* screen = window->screen()) screen->grabWindow(window->winId(), 0, 0, 1, 1);
}

// Runs the event loop until neither an update nor a paint has happened for several rounds and the
// server has drawn everything sent to it. False when the window never went quiet.
bool settle(Check& check)
{
    QElapsedTimer timer;
    timer.start();
    int quiet = 0;
    while (timer.elapsed() < 8000) {
        freezeMotion(check.window);
        check.counter->count = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        roundTrip(check.window);
        QThread::msleep(15);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (check.counter->count == 0) {
            if (++quiet >= 4) return true;
        } else {
            quiet = 0;
        }
    }
    return false;
}

void awayPointer()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen, screen->geometry().bottomRight());
}

struct Difference {
    int pixels = 0;
    int largest = 0;
    QRect bounds;
    QImage picture;
};

Difference compare(const QImage& a, const QImage& b)
{
    Difference d;
    d.picture = QImage(a.size(), QImage::Format_RGB32);
    d.picture.fill(Qt::black);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(d.picture.scanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x]));
            const int dg = std::abs(qGreen(pa[x]) - qGreen(pb[x]));
            const int db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            const int m = std::max({dr, dg, db});
            if (m <= 1) {
                // The page itself, dimmed, so the differences can be placed.
                out[x] = qRgb(qGray(pa[x]) / 4, qGray(pa[x]) / 4, qGray(pa[x]) / 4);
                continue;
            }
            ++d.pixels;
            d.largest = std::max(d.largest, m);
            d.bounds |= QRect(x, y, 1, 1);
            out[x] = qRgb(255, std::min(255, m * 2), 0);
        }
    }
    return d;
}

// Pixels still the probe's colour where grab() shows something else: no widget painted them.
Difference untouched(const QImage& probe, const QImage& own)
{
    Difference d;
    const QRgb mark = kProbe.rgb();
    for (int y = 0; y < probe.height(); ++y) {
        const QRgb* pp = reinterpret_cast<const QRgb*>(probe.constScanLine(y));
        const QRgb* po = reinterpret_cast<const QRgb*>(own.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x)
            if (pp[x] == mark && po[x] != mark) {
                ++d.pixels;
                d.bounds |= QRect(x, y, 1, 1);
            }
    }
    return d;
}

QString fileName(const QString& page) { return QString(page).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_")); }

bool takePictureOnce(Check& check, const QString& name, bool mayRetake);

// Lets the motions on show run their frames for `ms`.
void runFrames(int ms)
{
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The server's picture, then straight away the widget's own, with no event handled in between.
// `settled`: first waits for the window to go quiet (motions stopped); otherwise the frame in hand
// is drawn and taken as it is, motion and all.
bool takePicture(Check& check, const QString& name, bool settled = true)
{
    awayPointer();
    if (settled && !settle(check)) check.restless << name;
    // Work off the main thread may hand its result over just as the window went quiet, and on a
    // busy machine the server may still be drawing a screen's entrance when a moving frame is
    // taken: the widget then renders one state while the server shows another. Such a picture is
    // taken again once the window is quiet anew, or a few frames later; a fault of drawing differs
    // every time.
    for (int attempt = 1;; ++attempt) {
        const bool again = attempt < 3;
        const bool taken = takePictureOnce(check, name, again);
        if (taken || !again) return taken;
        if (settled) settle(check);
        else runFrames(300);
    }
}

// One picture of each (see takePicture). `mayRetake`: a difference of pixels is not reported yet.
bool takePictureOnce(Check& check, const QString& name, bool mayRetake)
{
    // A repaint asked for in the last round is drawn now, before the pictures (no timer runs here).
    QCoreApplication::sendPostedEvents();
    QPixmap server = check.window->screen()->grabWindow(check.window->winId());
    if (server.isNull()) {
        // The server gives no picture by the id of a window a Clean Mode session raised above the
        // others: the screen's own picture where the window lies (no window manager, nothing over it).
        const QPoint at = check.window->mapToGlobal(QPoint(0, 0));
        server = check.window->screen()->grabWindow(0, at.x(), at.y(), check.window->width(), check.window->height());
    }
    const QPixmap own = check.window->grab();
    // The same rendering over a colour no screen uses: a pixel that keeps that colour while grab()
    // (whose picture starts uninitialised) shows another is painted by no widget at all.
    QPixmap probe(own.size());
    probe.fill(kProbe);
    check.window->render(&probe, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
    ++check.pictures;
    const QImage x = server.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage g = own.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage p = probe.toImage().convertToFormat(QImage::Format_RGB32);
    const QString base = check.outDir + QLatin1Char('/') + fileName(name);
    QString fault;
    Difference d;
    if (own.devicePixelRatio() != 1.0 || server.devicePixelRatio() != 1.0)
        fault = QStringLiteral("pictures not at scale 1 (%1, %2)").arg(server.devicePixelRatio()).arg(own.devicePixelRatio());
    else if (x.size() != g.size())
        fault = QStringLiteral("sizes differ: server %1x%2, widget %3x%4").arg(x.width()).arg(x.height()).arg(g.width()).arg(g.height());
    else {
        d = compare(x, g);
        if (d.pixels > 0)
            fault = QStringLiteral("%1 pixels differ (up to %2 per channel) within %3,%4 %5x%6")
                        .arg(d.pixels).arg(d.largest).arg(d.bounds.x()).arg(d.bounds.y()).arg(d.bounds.width()).arg(d.bounds.height());
        const Difference unpainted = untouched(p, g);
        if (unpainted.pixels > 0) {
            if (!fault.isEmpty()) fault += QStringLiteral("; ");
            fault += QStringLiteral("%1 pixels no widget paints within %2,%3 %4x%5")
                         .arg(unpainted.pixels).arg(unpainted.bounds.x()).arg(unpainted.bounds.y()).arg(unpainted.bounds.width()).arg(unpainted.bounds.height());
            p.save(base + QStringLiteral("-unpainted.png"));
        }
    }
    if (!fault.isEmpty() || check.keep) {
        x.save(base + QStringLiteral("-x.png"));
        g.save(base + QStringLiteral("-grab.png"));
        if (!d.picture.isNull() && d.pixels > 0) d.picture.save(base + QStringLiteral("-diff.png"));
    }
    if (fault.isEmpty()) {
        std::printf("ok    %-40s %dx%d\n", qPrintable(name), x.width(), x.height());
        return true;
    }
    if (mayRetake && d.pixels > 0) {
        std::printf("again %-40s %s\n", qPrintable(name), qPrintable(fault));
        --check.pictures;
        return false;
    }
    std::printf("FAIL  %-40s %s\n", qPrintable(name), qPrintable(fault));
    check.failed << name;
    return false;
}

void nextSize(Check& check)
{
    check.sizeIndex = (check.sizeIndex + 1) % static_cast<int>(std::size(kSizes));
    check.window->resize(kSizes[check.sizeIndex]);
}

// The screens whose motion never ends, running: each frame repaints only what it moves, so a frame
// that repainted too little would leave part of an earlier one on the screen. Pictures are taken
// between frames, a few times over.
void visitMoving(Check& check, const QString& name, AppMode mode)
{
    auto* main = static_cast<MainWindow*>(check.window)->mainView();
    AnimatedValue::setAnimationsEnabled(true);
    main->setAppMode(mode);
    QCoreApplication::processEvents();
    if (mode == AppMode::cleaningMode) {
        // A session, started as the user does.
        auto* screen = qobject_cast<CleaningModeView*>(main->currentScreen());
        screen->askToActivate();
        if (CleaningActivateConfirmOverlay* card = screen->confirmOverlay()) {
            const QPointF at = card->confirmButtonRect().center();
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent click(type, at, card->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
                QCoreApplication::sendEvent(card, &click);
            }
        }
        if (!screen->isActive()) {
            std::printf("FAIL  %-40s no session started\n", qPrintable(name));
            check.failed << name;
        }
    }
    for (int shot = 1; shot <= 3; ++shot) {
        runFrames(900);
        std::fflush(stdout);
        takePicture(check, name + QStringLiteral("@") + QString::number(shot), false);
    }
    main->setAppMode(AppMode::settings);  // a session ends with its screen
    QCoreApplication::processEvents();
    AnimatedValue::setAnimationsEnabled(false);
}

// A picture as the page was entered from the previous one, and another after the window's size
// changed under it.
void visit(Check& check, const QString& name)
{
    std::fflush(stdout);
    takePicture(check, name);
    nextSize(check);
    takePicture(check, name + QStringLiteral("@resized"));
    std::fflush(stdout);
}

// The screen area of the window's content when it is the main view; null for other content.
QWidget* contentArea(QWidget* window)
{
    auto* main = static_cast<MainWindow*>(window)->mainView();
    return main ? main->findChild<QWidget*>(QStringLiteral("ContentArea")) : nullptr;
}

// Removes the screen on show, as MainView does on a switch.
void clearContent(Check& check)
{
    QWidget* area = contentArea(check.window);
    if (!area) return;
    auto* layout = qobject_cast<QVBoxLayout*>(area->layout());
    for (QWidget* old : area->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (layout->indexOf(old) < 0) continue;
        layout->removeWidget(old);
        old->hide();
        delete old;
    }
}

// Puts a page where the main window shows a module's screen, in place of the screen on show.
void enterPage(Check& check, QWidget* page)
{
    auto* window = static_cast<MainWindow*>(check.window);
    if (!contentArea(window)) {
        auto* home = new MainView;
        home->setProperty("realdisplayHome", true);
        window->setContent(home);
    }
    clearContent(check);
    QWidget* area = contentArea(window);
    page->setParent(area);
    page->setContentsMargins(0, WindowConfigurator::kTitleStripHeight, 0, 0);
    area->layout()->addWidget(page);
    page->show();
}

// A page that is a whole main window gives its content to the one window, as the application
// does when onboarding ends: the window's content changes, the window stays.
void enterWindowContent(Check& check, MainWindow* pageWindow)
{
    QWidget* content = pageWindow->content();
    content->setParent(nullptr);
    delete pageWindow;
    static_cast<MainWindow*>(check.window)->setContent(content);
}

// Leaves the window with a main view and no page whose fixture the next page might replace.
void dropPage(Check& check)
{
    auto* window = static_cast<MainWindow*>(check.window);
    if (window->content() && !window->content()->property("realdisplayHome").toBool()) {
        auto* home = new MainView;
        home->setProperty("realdisplayHome", true);
        window->setContent(home);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    clearContent(check);
}

// The modules in an order where each follows one whose screen looks very different (a dense
// screen after a sparse one, a list after a chart, a light area after a dark one).
const AppMode::Case kModuleOrder[] = {
    AppMode::dashboard,   AppMode::similarPhotos, AppMode::healthCheck, AppMode::quarantine,
    AppMode::scanner,     AppMode::settings,      AppMode::largeFiles,  AppMode::cleaningMode,
    AppMode::duplicates,  AppMode::snapshots,     AppMode::cleaner,     AppMode::startupItems,
    AppMode::uninstaller, AppMode::maintenance,   AppMode::devCleanup,  AppMode::privacy,
};

// The screenshot pages, each after a page of another source file (another area, another fixture):
// the files' pages are taken in turn.
std::vector<const ScreenshotPage*> pageOrder()
{
    std::map<std::string, std::vector<const ScreenshotPage*>> areas;
    for (const ScreenshotPage& page : ScreenshotPages::all()) areas[page.file].push_back(&page);
    std::vector<const ScreenshotPage*> order;
    for (size_t round = 0;; ++round) {
        bool any = false;
        for (auto& [area, pages] : areas)
            if (round < pages.size()) {
                order.push_back(pages[round]);
                any = true;
            }
        if (!any) break;
    }
    return order;
}

}  // namespace

int main(int argc, char* argv[])
{
    // The X server at scale 1; the offscreen platform a test environment may set is not wanted.
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
    ::unsetenv("QT_FONT_DPI");
    // No setting, quarantine or Trash of the user's is touched; the pages' temporary folders are
    // made inside this one too, so one removal clears everything the run made.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TMPDIR"}) {
        const QString path = home.path() + (qstrcmp(name, "HOME") == 0 ? QString() : QLatin1Char('/') + QLatin1String(name));
        QDir().mkpath(path);
        ::setenv(name, path.toLocal8Bit().constData(), 1);
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Compares the X server's picture of every screen with the window's own."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the pictures."), QStringLiteral("dir"),
                                 QStringLiteral("realdisplay"));
    const QCommandLineOption keep(QStringLiteral("keep"), QStringLiteral("Also write the pictures of passing pages."));
    const QCommandLineOption only(QStringLiteral("page"), QStringLiteral("Visit only pages matching this expression."),
                                  QStringLiteral("regex"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the pages in the order visited."));
    parser.addOptions({out, keep, only, list});
    parser.process(app);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server (run under xvfb-run)\n");
        return 2;
    }
    const QRegularExpression filter(parser.value(only));
    auto wanted = [&](const QString& name) { return !parser.isSet(only) || filter.match(name).hasMatch(); };

    std::vector<AppMode> modules;
    for (AppMode::Case c : kModuleOrder) modules.emplace_back(c);
    const std::vector<const ScreenshotPage*> pages = pageOrder();
    if (parser.isSet(list)) {
        for (const char* moving : {"endless-dashboard-pulse", "endless-health-intro", "endless-cleanmode-session"}) std::printf("%s\n", moving);
        for (AppMode m : modules) std::printf("module-%s\n", qPrintable(m.id()));
        for (const ScreenshotPage* p : pages) std::printf("%s\n", qPrintable(p->name));
        return 0;
    }

    AppFonts::install();
    AppStyle::install();
    AnimatedValue::setAnimationsEnabled(false);
    QApplication::setCursorFlashTime(0);

    Check check;
    check.outDir = parser.value(out);
    check.keep = parser.isSet(keep);
    QDir().mkpath(check.outDir);
    PaintCounter counter;
    app.installEventFilter(&counter);
    check.counter = &counter;

    MainWindow window;
    auto* view = new MainView;
    window.setContent(view);
    view->setProperty("realdisplayHome", true);
    check.window = &window;
    if (!contentArea(&window)) {
        std::fprintf(stderr, "the main view has no content area\n");
        return 2;
    }
    awayPointer();
    window.move(0, 0);
    window.resize(kSizes[0]);
    window.show();
    QElapsedTimer shown;
    shown.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && shown.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The motions that never end, while the application is as fresh as a first start.
    for (const auto& [name, mode] : {std::pair{QStringLiteral("endless-dashboard-pulse"), AppMode(AppMode::dashboard)},
                                     std::pair{QStringLiteral("endless-health-intro"), AppMode(AppMode::healthCheck)},
                                     std::pair{QStringLiteral("endless-cleanmode-session"), AppMode(AppMode::cleaningMode)}})
        if (wanted(name)) visitMoving(check, name, mode);

    // Every module as the sidebar switches to it.
    for (AppMode mode : modules) {
        const QString name = QStringLiteral("module-") + mode.id();
        if (!wanted(name)) continue;
        view->setAppMode(mode);
        visit(check, name);
    }

    // Every page with content, entered in place of the page before it. A page is made while the
    // previous one is still on show, unless both come from one source file (one fixture).
    const char* previousFile = nullptr;
    for (const ScreenshotPage* page : pages) {
        if (!wanted(page->name)) continue;
        if (previousFile && qstrcmp(previousFile, page->file) == 0) dropPage(check);
        previousFile = page->file;
        QWidget* widget = page->make();
        // A page that shows a moment of a motion turns animations on; the next page starts landed.
        AnimatedValue::setAnimationsEnabled(false);
        if (auto* pageWindow = qobject_cast<MainWindow*>(widget)) enterWindowContent(check, pageWindow);
        else enterPage(check, widget);
        visit(check, page->name);
    }
    dropPage(check);
    clearContent(check);

    std::printf("\n%d pictures, %lld failed", check.pictures, static_cast<long long>(check.failed.size()));
    if (!check.restless.isEmpty()) std::printf("\nnever went quiet: %s", qPrintable(check.restless.join(QStringLiteral(", "))));
    std::printf("\n");
    if (!check.failed.isEmpty()) std::printf("pictures of the failures are in %s\n", qPrintable(QDir(check.outDir).absolutePath()));
    std::fflush(stdout);
    home.remove();
    // The pages' fixtures are static and hold Qt objects that cannot outlive the application.
    std::_Exit(check.failed.isEmpty() ? 0 : 1);
}
