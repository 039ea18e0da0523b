// Pages of the Startup Manager screen, over a service whose folders, unit listings and login-app
// answers live in a temporary folder (the machine's own jobs are never read or touched).
#include "ScreenshotPages.h"

#include "foundation/Clock.h"
#include "foundation/ShellRunner.h"
#include "platform/PropertyList.h"
#include "platform/SystemdUnits.h"
#include "quarantine/QuarantineService.h"
#include "startup/StartupItemRow.h"
#include "startup/StartupItemsService.h"
#include "startup/StartupItemsView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {
const QSize kContentSize(980, 722);
// Tall enough for every section at once.
const QSize kTallContentSize(980, 960);

struct Fixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<StartupItemsService> service;
    std::unique_ptr<QuarantineService> quarantine;
    std::string loginApps;
    bool loginAppsFail = false;
    // Atomic because it is set on the main thread while the login-app source may read it during a
    // scan on another thread.
    std::atomic<bool> slowLoginApps{false};
};
Fixture& fixture()
{
    static Fixture f;
    return f;
}

void write(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first. A failed open or write is not reported.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void job(const QString& folder, const QString& name, const QString& label, const QString& program)
{
    // Each job's property list holds only a Label and a Program.
    write(folder + u'/' + name,
          PropertyList::toXml(QVariantMap{{QStringLiteral("Label"), label}, {QStringLiteral("Program"), program}}));
}

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

enum class Content { none, all };

// A service over the temporary folder; `slowScan` keeps its first scan running.
StartupItemsService& sampleService(Content content, bool slowScan = false)
{
    Fixture& f = fixture();
    f.dir = std::make_unique<QTemporaryDir>();
    const QString root = f.dir->path();
    qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/home/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/home/.config")).toUtf8());
    const QString home = root + QStringLiteral("/home");
    const QString bin = root + QStringLiteral("/bin");
    // Jobs and units whose program is bin/helper name a file that exists. The others name paths
    // outside the temporary folder.
    write(bin + QStringLiteral("/helper"), "#!/bin/sh\n");

    StartupItemsService::Roots roots;
    roots.home = home.toStdString();
    roots.systemAgents = (root + QStringLiteral("/Library/LaunchAgents")).toStdString();
    roots.systemDaemons = (root + QStringLiteral("/Library/LaunchDaemons")).toStdString();
    const QString userUnits = home + QStringLiteral("/.config/systemd/user");
    const QString systemUnits = root + QStringLiteral("/etc/systemd/system");
    roots.unitPaths.user = {userUnits.toStdString()};
    roots.unitPaths.system = {systemUnits.toStdString()};
    roots.userUnitFolders = {userUnits.toStdString()};
    // The same two unit folders serve as both search paths and added folders, so the unit files
    // written below are found.
    roots.addedUnitFolders.added.system = {systemUnits.toStdString()};

    std::string userListing, systemListing;
    if (content == Content::all) {
        const QString agents = home + QStringLiteral("/Library/LaunchAgents");
        job(agents, QStringLiteral("com.acme.sync.plist"), QStringLiteral("com.acme.sync"),
            QStringLiteral("/Applications/Acme Sync.app/Contents/MacOS/Acme Sync"));
        // Two of the four jobs carry a .disabled suffix after .plist.
        job(agents, QStringLiteral("com.vendor.updater.plist.disabled"), QStringLiteral("com.vendor.updater"),
            bin + QStringLiteral("/helper"));
        job(QString::fromStdString(roots.systemAgents), QStringLiteral("com.oldapp.agent.plist.disabled"),
            QStringLiteral("com.oldapp.agent"), QStringLiteral("/Library/Application Support/OldApp/agent"));
        job(QString::fromStdString(roots.systemDaemons), QStringLiteral("com.example.backupd.plist"),
            QStringLiteral("com.example.backupd"), bin + QStringLiteral("/helper"));
        write(userUnits + QStringLiteral("/syncthing.service"),
              "[Service]\nExecStart=" + (bin + QStringLiteral("/helper")).toUtf8() + " serve --no-browser\n");
        write(systemUnits + QStringLiteral("/acme-backup.service"), "[Service]\nExecStart=/opt/acme/bin/backupd --nightly\n");
        userListing = "syncthing.service enabled enabled\n";
        systemListing = "acme-backup.service enabled enabled\n";
        // Each line is a name and a path separated by "||". The third entry's path is empty.
        f.loginApps = "Nextcloud||/usr/bin/nextcloud\nPomodoro Timer||/opt/pomodoro/pomodoro\nSlack||\n";
    }
    ShellRunner::setFake([userListing, systemListing, slowScan](const std::string& program, const std::vector<std::string>& args) {
        // Only list-unit-files is answered. The first argument picks the user or system listing.
        // Any other command fails as a launch error with ENOENT. slowScan adds 2 s to each listing
        // call.
        if (program == SystemdUnits::systemctl && args.size() > 1 && args[1] == "list-unit-files") {
            if (slowScan) std::this_thread::sleep_for(std::chrono::seconds(2));
            return ShellRunner::Result::success(args[0] == "--user" ? userListing : args[0] == "--system" ? systemListing : "");
        }
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::LaunchError>(program, ENOENT));
    });
    StartupItemsService::Sources sources = StartupItemsService::defaultSources();
    // The fixture is read on each call, so a page can flip the flags after the service is built.
    sources.runAppleScript = [](const std::string&) -> std::string {
        if (fixture().slowLoginApps) std::this_thread::sleep_for(std::chrono::seconds(2));
        if (fixture().loginAppsFail) throw ShellRunner::CommandError(StartupItemsService::kOsascript, "-1743");
        return fixture().loginApps;
    };
    f.quarantine = std::make_unique<QuarantineService>((root + QStringLiteral("/quarantine")).toStdString());
    sources.quarantine = []() -> QuarantineService& { return *fixture().quarantine; };
    f.service = std::make_unique<StartupItemsService>(roots, sources);
    return *f.service;
}

// The screen shown and its appearance scan finished, with the login apps read an hour ago.
StartupItemsView* shownScreen(StartupItemsService& service, bool withLoginApps)
{
    auto* view = new StartupItemsView(service);
    view->resize(kContentSize);
    view->show();
    // The view is shown before waiting, so the scan's results are laid out at kContentSize.
    waitFor([&] { return !service.isScanning(); });
    if (withLoginApps) {
        bool done = false;
        service.refreshLoginApps([&] { done = true; });
        waitFor([&] { return done; });
    }
    return view;
}

// at() throws if the view has fewer rows than the index.
void hover(StartupItemsView* view, int index)
{
    StartupItemRow* row = view->rows().at(static_cast<size_t>(index));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
}

}  // namespace

SCREENSHOT_PAGE("startup-first-scan", "Startup Manager during its first scan", kContentSize, [] {
    // slowScan is set and nothing waits, so the view is captured during the 2 s listing.
    auto* view = new StartupItemsView(sampleService(Content::all, true));
    view->show();
    return view;
});
SCREENSHOT_PAGE("startup-empty", "Startup Manager with nothing found", kContentSize,
                [] { return shownScreen(sampleService(Content::none), false); });
SCREENSHOT_PAGE("startup-all", "Startup Manager: login apps and every section, orphaned and disabled jobs",
                kTallContentSize, [] {
                    StartupItemsView* view = shownScreen(sampleService(Content::all), true);
                    // Resized after layout, so every section fits.
                    view->resize(kTallContentSize);
                    return view;
                });
SCREENSHOT_PAGE("startup-hover-job", "Startup Manager: a user's own job hovered (remove)", kContentSize, [] {
    StartupItemsView* view = shownScreen(sampleService(Content::all), true);
    hover(view, 3);
    return view;
});
SCREENSHOT_PAGE("startup-hover-app", "Startup Manager: a login app hovered (reveal)", kContentSize, [] {
    StartupItemsView* view = shownScreen(sampleService(Content::all), true);
    hover(view, 0);
    return view;
});
SCREENSHOT_PAGE("startup-error", "Startup Manager: a failed change, its line and toast", kContentSize, [] {
    StartupItemsService& service = sampleService(Content::all);
    StartupItemsView* view = shownScreen(service, true);
    // Set after the login apps were first read, so that read succeeds. Then the change's script
    // throws. The flag is cleared afterwards so later pages read normally.
    fixture().loginAppsFail = true;
    bool done = false;
    service.setLoginApp(service.backgroundItems().at(0), false, [&] { done = true; });
    waitFor([&] { return done; });
    fixture().loginAppsFail = false;
    return view;
});
SCREENSHOT_PAGE("startup-busy", "Startup Manager while a change runs", kContentSize, [] {
    StartupItemsService& service = sampleService(Content::all);
    StartupItemsView* view = shownScreen(service, true);
    // The listing takes its time, so the service is still busy when the picture is taken.
    fixture().slowLoginApps = true;
    // Called without a callback and not awaited, so the 2 s delay keeps the service busy while the
    // page is captured.
    service.refreshLoginApps();
    return view;
});
SCREENSHOT_PAGE("startup-machine", "Startup Manager over this machine's own jobs and units (read only)", kTallContentSize, [] {
    // The shared service reads this machine's own jobs and units. The wait gives up after 5 s.
    auto* view = new StartupItemsView(StartupItemsService::shared());
    view->resize(kTallContentSize);
    view->show();
    waitFor([] { return !StartupItemsService::shared().isScanning(); });
    return view;
});
