// The X display lost under the app's work. The built program runs on an X server of the test's own,
// driven by the pointer as a person drives it (xdotool); the server is killed while the Similar
// Photos screen shows its scan under way, or while a Delete Permanently removes. The program then
// ends at once with status 1, as a kill does: no crash (no signal, no core file), no sanitizer
// report. What the removal had in hand is in its record, and the next start's settling finishes it:
// every chosen folder is then gone or whole, with no private name left, and no cleanup is in the
// history. Where each click goes is read from the same window built offscreen, at the size the
// program's window has, in a child process. A click is sent again until the program's log or its
// files show its effect; each lands where it does nothing in any state that may follow.
#include "AppRun.h"
#include "foundation/AppMode.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "platform/RecoveryRecord.h"
#include "platform/UserDefaults.h"
#include "shell/MainView.h"
#include "shell/MainWindow.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "shell/TarnbyApp.h"
#include "similarphotos/FeaturePrintCache.h"
#include "smartclean/CleanerBottomBar.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerConfirmDialog.h"
#include "smartclean/CleanerPaintedButton.h"
#include "smartclean/CleanerService.h"
#include "smartclean/CleanerStatusStrip.h"
#include "smartclean/CleanerView.h"
#include "smartclean/CleanerWelcomeView.h"
#include "support/FileTestSupport.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using TestEnvironment::writeFile;

namespace {
// Enough pictures that the scan runs for seconds: one picture under many names.
constexpr int kPhotos = 3000;
// Prints in the cache once every worker of the scan is busy with a picture.
constexpr size_t kPrintsUnderWay = 100;
// The crash came in some runs only.
constexpr int kScanRounds = 3;
// Enough files that the removal runs for a while, one folder in hand at any moment of it.
constexpr int kFolders = 24;
constexpr int kFilesPerFolder = 2000;
// A click whose effect has not shown by then is sent again; a busy machine only makes that more often.
constexpr int kClickAgainMs = 3000;

std::string home() { return TestEnvironment::home(); }
std::string cacheFolder(int i) { return Paths::join(home(), ".cache/lost-display-" + std::to_string(i)); }

bool found(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An X server of the test's own, on the first free display; it tells its number once it takes
// clients.
class XServer {
public:
    XServer()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        log_ = Paths::join(TestEnvironment::scratch("xserver"), "log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-dpi", "96", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool started = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (!started) pid_ = -1;
        std::string number;
        QElapsedTimer waited;
        waited.start();
        for (char c = 0; started && waited.elapsed() < TestEnvironment::kHangMs;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        if (!number.empty()) number_ = std::stoi(number);
    }
    ~XServer() { kill(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return number_ >= 0; }
    std::string log() const { return FileTest::readFile(log_); }
    std::string name() const { return ":" + std::to_string(number_); }
    // As a crash or the end of a session takes it: at once, with nothing said to its clients.
    void kill()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (number_ < 0) return;
        // What it would have removed itself.
        ::unlink(("/tmp/.X" + std::to_string(number_) + "-lock").c_str());
        ::unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    int number_ = -1;
};

// xdotool on `display`: what it printed, or nothing when it failed.
std::optional<QString> xdotool(const XServer& display, const QStringList& args)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display.name()));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(TestEnvironment::kHangMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// The program's main window on the display, and its size.
struct Window {
    QString id;
    QSize size;
};

std::optional<Window> mainWindowOf(const XServer& display, pid_t pid)
{
    const auto ids = xdotool(display, {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!ids) return std::nullopt;
    for (const QString& id : ids->split(u'\n', Qt::SkipEmptyParts)) {
        const auto shape = xdotool(display, {QStringLiteral("getwindowgeometry"), id});
        if (!shape) continue;
        const qsizetype at = shape->indexOf(QStringLiteral("Geometry: "));
        if (at < 0) continue;
        const QStringList sides = shape->mid(at + 10).section(u'\n', 0, 0).trimmed().split(u'x');
        const QSize size(sides.value(0).toInt(), sides.value(1).toInt());
        if (size.width() >= MainWindow::kMinimumSize.width()) return Window{id, size};
    }
    return std::nullopt;
}

bool click(const XServer& display, const Window& window, QPoint at)
{
    return xdotool(display, {QStringLiteral("mousemove"), QStringLiteral("--window"), window.id, QString::number(at.x()),
                             QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

// Sends `clicks` until `done`, again each time their effect has not shown after a while.
bool clickUntil(const std::function<void()>& clicks, const std::function<bool()>& done)
{
    QElapsedTimer since;
    return TestEnvironment::waitUntil([&] {
        if (done()) return true;
        if (!since.isValid() || since.elapsed() > kClickAgainMs) {
            clicks();
            since.start();
        }
        return false;
    });
}

size_t countOf(const std::string& folder) { return Paths::isDirectory(folder) ? FileTest::entriesOf(folder).size() : 0; }

// What a removal had in hand, renamed away beside the chosen folders.
std::vector<std::string> inHand() { return FileTest::privateNamesIn(Paths::join(home(), ".cache")); }

// --- Where the clicks go -------------------------------------------------------------------------

// Points in the main window, each a control's centre.
struct Places {
    QPoint similarPhotos;  // the sidebar's Similar Photos
    QPoint smartClean;     // the sidebar's Smart Clean
    QPoint scan;           // Smart Clean's Scan before its first scan
    QPoint remove;         // its Remove once the scan is done
    QPoint deletePermanently;  // the confirmation card's Delete Permanently
};

std::string placesPath() { return Paths::join(TestEnvironment::scratch("lost-display"), "places"); }

// The child: the main window as the program builds it, offscreen at the size of its window.
void findPlaces(bool smartClean, QSize size)
{
    TarnbyApp::prepareProcess();
    MainWindow window;
    window.setContent(new MainView);
    window.resize(size);
    window.show();
    QCoreApplication::processEvents();
    MainView* view = window.mainView();
    ASSERT_TRUE(view);
    const auto centre = [&](QWidget* w, QPointF at) { return w->mapTo(&window, at.toPoint()); };
    const auto middle = [&](QWidget* w) { return centre(w, QRectF(w->rect()).center()); };
    Places places;
    places.similarPhotos = middle(view->sidebar()->modeButton(AppMode::similarPhotos));
    places.smartClean = middle(view->sidebar()->modeButton(AppMode::cleaner));
    if (smartClean) {
        view->setAppMode(AppMode::cleaner);
        auto* screen = qobject_cast<CleanerView*>(view->currentScreen());
        ASSERT_TRUE(screen);
        places.scan = middle(screen->welcomeView()->scanButton());
        QTest::mouseClick(screen->welcomeView()->scanButton(), Qt::LeftButton);
        CleanerService& engine = CleanerService::shared();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete() && !engine.isScanning(); }));
        ASSERT_TRUE(screen->bottomBar()->isLive());
        places.remove = middle(screen->bottomBar()->removeButton());
        screen->requestCleanup();
        CleanerConfirmDialog* card = screen->confirmDialog();
        ASSERT_TRUE(card);
        bool checked = false;
        QObject::connect(card, &CleanerConfirmDialog::runningAppsChecked, [&] { checked = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return checked; }));
        places.deletePermanently = centre(card, card->alternateButtonRect().center());
        card->cancel();
        QCoreApplication::processEvents();
        // A Scan or Delete Permanently sent again finds the list and its empty detail pane: it lands
        // on no control there.
        for (const QPoint at : {places.scan, places.deletePermanently}) {
            QWidget* hit = window.childAt(at);
            ASSERT_TRUE(hit);
            const auto within = [hit](QWidget* part) { return part == hit || part->isAncestorOf(hit); };
            EXPECT_FALSE(within(screen->bottomBar()) || within(screen->statusStrip())) << at.x() << "," << at.y();
            for (CleanerCategoryRow* row : screen->rows()) EXPECT_FALSE(within(row)) << at.x() << "," << at.y();
        }
    }
    FILE* out = std::fopen(placesPath().c_str(), "w");
    ASSERT_TRUE(out);
    for (const QPoint at : {places.similarPhotos, places.smartClean, places.scan, places.remove, places.deletePermanently})
        std::fprintf(out, "%d %d\n", at.x(), at.y());
    std::fclose(out);
}

std::optional<Places> placesOn(const Window& window, bool smartClean)
{
    const pid_t child = TestEnvironment::spawnChild("places/" + std::to_string(int(smartClean)) + "/" +
                                                    std::to_string(window.size.width()) + "/" + std::to_string(window.size.height()));
    int status = 0;
    if (child <= 0) return std::nullopt;
    if (!TestEnvironment::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; })) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    Places p;
    FILE* in = std::fopen(placesPath().c_str(), "r");
    if (!in) return std::nullopt;
    QPoint* const all[] = {&p.similarPhotos, &p.smartClean, &p.scan, &p.remove, &p.deletePermanently};
    bool read = true;
    for (QPoint* at : all) {
        int x = 0, y = 0;
        read = read && std::fscanf(in, "%d %d", &x, &y) == 2;
        *at = QPoint(x, y);
    }
    std::fclose(in);
    return read ? std::optional<Places>(p) : std::nullopt;
}

// --- The program ---------------------------------------------------------------------------------

// A person's home past the onboarding.
void prepareHome()
{
    writeFile(UserDefaults::pathForDomain(UserDefaults::kAppDomain),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" +
                  TarnbyApp::kOnboardingCompletedKey.toStdString() + "</key><true/></dict></plist>\n");
}

// The program on `display` over the test's home, started in a folder of its own (`name`) that holds
// its core file if it crashes.
struct Session {
    Session(const XServer& display, const std::string& name)
        : cores(TestEnvironment::scratch("cores-" + name)),
          run(environment(display), 0, Paths::join(TestEnvironment::scratch("logs"), name), cores)
    {
    }
    static std::map<std::string, std::string> environment(const XServer& display)
    {
        std::map<std::string, std::string> all = AppRun::homeAt(home(), std::getenv("XDG_RUNTIME_DIR"));
        all["DISPLAY"] = display.name();
        all["QT_QPA_PLATFORM"] = "xcb";
        all["QT_LOGGING_RULES"] = "com.tarnby.app.*.info=true";
        return all;
    }
    // The program's main window once it shows; none when the program ended first.
    std::optional<Window> mainWindow(const XServer& display)
    {
        std::optional<Window> window;
        TestEnvironment::waitUntil([&] { return (window = mainWindowOf(display, run.pid())) || run.ended(); });
        return window;
    }
    // Ended at once with status 1, with nothing left of a crash.
    void expectEndedAsAKill()
    {
        ASSERT_TRUE(run.endsByItself());
        const std::string output = run.output();
        EXPECT_EQ(run.status(), 1) << output;
        EXPECT_FALSE(found(output, "Sanitizer") || found(output, "runtime error")) << output;
        EXPECT_TRUE(FileTest::entriesOf(cores).empty()) << "a core file was left";
    }

    std::string cores;
    AppRun run;
};

bool haveTools()
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
    return true;
}

void playRole(const std::string& role)
{
    int smartClean = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(role.c_str(), "places/%d/%d/%d", &smartClean, &width, &height), 3) << role;
    findPlaces(smartClean != 0, QSize(width, height));
}
}  // namespace

TEST(LostDisplay, ASimilarPhotosScanUnderWayEndsAtOnceWithStatusOne)
{
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) return playRole(role);
    if (!haveTools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    prepareHome();
    QImage picture(2400, 1800, QImage::Format_RGB32);
    QRandomGenerator noise(1);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, noise.generate());
    const std::string first = Paths::join(home(), "Pictures/photo-0.jpg");
    ASSERT_EQ(FileOperations::shared().makeFolder(Paths::parentPath(first)), QString());
    ASSERT_TRUE(picture.save(QString::fromStdString(first), "JPEG", 80));
    for (int i = 1; i < kPhotos; ++i)
        ASSERT_EQ(::link(first.c_str(), Paths::join(home(), "Pictures/photo-" + std::to_string(i) + ".jpg").c_str()), 0);
    const std::string prints = Paths::parentPath(FeaturePrintCache::cacheFilePath(first));

    // Each scan from the start.
    for (int round = 1; round <= kScanRounds; ++round) {
        SCOPED_TRACE("run " + std::to_string(round));
        ASSERT_TRUE(QDir(QString::fromStdString(prints)).removeRecursively());
        XServer display;
        ASSERT_TRUE(display.running()) << display.log();
        Session session(display, "scan-" + std::to_string(round));
        const std::optional<Window> window = session.mainWindow(display);
        ASSERT_TRUE(window) << session.run.output();
        const std::optional<Places> places = placesOn(*window, false);
        ASSERT_TRUE(places);
        // The screen shows its scan as it starts it; the display goes once the scan is well under
        // way, its pictures' prints reaching their cache.
        ASSERT_TRUE(clickUntil([&] { click(display, *window, places->similarPhotos); },
                               [&] { return countOf(prints) >= kPrintsUnderWay || session.run.ended(); }))
            << session.run.output();
        ASSERT_FALSE(session.run.ended()) << session.run.output();
        display.kill();
        session.expectEndedAsAKill();
    }
}

TEST(LostDisplay, ADeletePermanentlyLeavesWhatItHadInHandForTheNextStart)
{
    if (const std::string role = TestEnvironment::childRole(); !role.empty()) return playRole(role);
    if (!haveTools()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    prepareHome();
    for (int i = 0; i < kFolders; ++i)
        for (int j = 0; j < kFilesPerFolder; ++j) writeFile(Paths::join(cacheFolder(i), "part-" + std::to_string(j)), "cache");

    XServer display;
    ASSERT_TRUE(display.running()) << display.log();
    Session session(display, "delete");
    const std::optional<Window> window = session.mainWindow(display);
    ASSERT_TRUE(window) << session.run.output();
    const std::optional<Places> places = placesOn(*window, true);
    ASSERT_TRUE(places);

    // Smart Clean → Scan, then Remove → Delete Permanently, as the log shows each step taken.
    const auto says = [&](const QString& text) { return session.run.says(text.section(u'%', 0, 0).toStdString()) || session.run.ended(); };
    ASSERT_TRUE(clickUntil(
        [&] {
            click(display, *window, places->smartClean);
            click(display, *window, places->scan);
        },
        [&] { return says(CleanerService::kScanStartText); }));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return says(CleanerService::kScanDoneText); }));
    ASSERT_TRUE(clickUntil(
        [&] {
            click(display, *window, places->remove);
            click(display, *window, places->deletePermanently);
        },
        [&] { return says(CleanerService::kPermanentStartText); }));
    ASSERT_FALSE(session.run.ended()) << session.run.output();
    // The display goes while a folder is in hand, or at the latest when the cleanup is over.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !inHand().empty() || says(CleanerService::kPermanentDoneText); }));
    const bool held = !inHand().empty();
    display.kill();
    session.expectEndedAsAKill();
    if (!held) std::printf("the removal was over before the display went: nothing was in hand\n");

    // The next start's settling finds the record of what was in hand and finishes it.
    RecoveryRecord::resolveLeftovers();
    EXPECT_EQ(inHand(), std::vector<std::string>{});
    int removed = 0;
    for (int i = 0; i < kFolders; ++i) {
        const size_t left = Paths::exists(cacheFolder(i)) ? FileTest::entriesOf(cacheFolder(i)).size() : 0;
        EXPECT_TRUE(left == 0 || left == size_t(kFilesPerFolder)) << cacheFolder(i) << " holds " << left << " files";
        removed += left == 0;
    }
    EXPECT_GT(removed, 0);
    // Cut off as a kill cuts it: it never returned to the card that records it.
    if (held) {
        EXPECT_TRUE(CleanupHistory().loadAll().empty());
    }
}
