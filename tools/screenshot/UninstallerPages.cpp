// Pages of the uninstaller screen over fixture applications in a temporary folder: bundles in an
// Applications folder and desktop applications in an XDG tree, with leftovers in a fixture home
// (the user's own folders are never read or touched). Each page runs a real scan.
#include "ScreenshotPages.h"

#include "platform/InstalledAppSource.h"
#include "uninstaller/AppUninstallerService.h"
#include "uninstaller/AppUninstallerView.h"
#include "uninstaller/UninstallConfirmation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
const QSize kContentSize(980, 722);

// A function-local static: one temporary folder for every fixture in the process, made on the
// first call and kept until exit, so all pages share it.
QString root()
{
    static QTemporaryDir dir;
    return dir.path();
}

// Makes the parent folders first. A file that cannot be opened is skipped without any error being
// reported.
void write(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(contents);
}

// Lays out a bundle as an Info.plist carrying the identifier plus a binary of bytes filler bytes.
// The number given therefore sets the bundle's size on disk.
void bundle(const QString& name, const QString& identifier, qint64 bytes)
{
    const QString path = root() + QStringLiteral("/Applications/") + name;
    write(path + QStringLiteral("/Contents/Info.plist"),
          QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                         "<string>%1</string></dict></plist>")
              .arg(identifier)
              .toUtf8());
    write(path + QStringLiteral("/Contents/MacOS/binary"), QByteArray(bytes, 'b'));
}

// Writes a filler file of the given size at a path relative to the fixture home.
void leftover(const QString& relative, qint64 bytes) { write(root() + QStringLiteral("/home/") + relative, QByteArray(bytes, 'x')); }

// A rounded tile with a letter, as an application's icon file.
QString icon(const QString& name, const QColor& color)
{
    // A 128 px canvas holding a tile inset 8 px on each side (112 px square), with the name's
    // first letter drawn in white at its centre.
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 128);
    fill.setColorAt(0, color.lighter(130));
    fill.setColorAt(1, color.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
    QFont font;
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(8, 8, 112, 112), Qt::AlignCenter, name.left(1));
    p.end();
    // Saved under icons/ with the app's name as the file name, and the absolute path is returned
    // for the desktop entry.
    const QString path = root() + QStringLiteral("/icons/") + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
    return path;
}

void desktopApp(const QString& id, const QString& name, const QColor& color, const QString& exec)
{
    // arg with three strings fills %1 to %3 in a single pass, so a % inside the name, icon path or
    // command is not treated as another placeholder.
    write(root() + QStringLiteral("/share/applications/") + id + QStringLiteral(".desktop"),
          QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\nExec=%3\n").arg(name, icon(name, color), exec).toUtf8());
}

AppUninstallerService::Sources fixtureSources()
{
    // Files and environment are made once per process. Later calls only build fresh Sources over
    // the same fixtures.
    static bool made = false;
    const QString home = root() + QStringLiteral("/home");
    if (!made) {
        made = true;
        // Leftovers are looked for below this home and its XDG folders only.
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
        bundle(QStringLiteral("Pixel Studio.app"), QStringLiteral("com.example.pixelstudio"), 412'000'000);
        bundle(QStringLiteral("Notely.app"), QStringLiteral("com.example.notelyapp"), 96'000'000);
        bundle(QStringLiteral("Sketch Pad.app"), QStringLiteral("com.example.sketchpad"), 38'500'000);
        bundle(QStringLiteral("Safari.app"), QStringLiteral("com.apple.Safari"), 1000);
        leftover(QStringLiteral("Library/Caches/com.example.pixelstudio/cache.db"), 184'000'000);
        leftover(QStringLiteral("Library/Application Support/Pixel Studio/brushes.bin"), 62'000'000);
        leftover(QStringLiteral("Library/Preferences/com.example.pixelstudio.plist"), 4'800);
        leftover(QStringLiteral("Library/Saved Application State/com.example.pixelstudio.savedState/windows.plist"), 23'000);
        leftover(QStringLiteral("Library/Containers/com.example.pixelstudio/Data/state"), 7'400'000);
        leftover(QStringLiteral("Library/Logs/Pixel Studio/render.log"), 1'250'000);
        leftover(QStringLiteral("Library/Logs/DiagnosticReports/Pixel Studio_2024-05-02.crash"), 38'000);
        leftover(QStringLiteral("Library/Caches/com.example.notelyapp/index"), 12'600'000);
        leftover(QStringLiteral("Library/Application Support/Notely Sync/db.sqlite"), 8'300'000);
        leftover(QStringLiteral(".cache/org.example.Maps/tiles.bin"), 220'000'000);
        leftover(QStringLiteral(".config/org.example.Maps/settings.ini"), 2'100);
        leftover(QStringLiteral(".var/app/org.example.Maps/data/places.db"), 5'700'000);
        leftover(QStringLiteral("Apps/Recorder.AppImage"), 132'000'000);
        leftover(QStringLiteral(".config/recorder/recorder.conf"), 900);
        desktopApp(QStringLiteral("org.example.Maps"), QStringLiteral("Maps"), QColor(46, 160, 90), QStringLiteral("maps %U"));
        desktopApp(QStringLiteral("recorder"), QStringLiteral("Recorder"), QColor(220, 70, 60),
                   home + QStringLiteral("/Apps/Recorder.AppImage"));
        desktopApp(QStringLiteral("calculator"), QStringLiteral("Calculator"), QColor(70, 110, 220),
                   QStringLiteral("/usr/bin/true"));
    }
    // Starts from the defaults and overrides the home, the bundle roots and the desktop-app
    // lookup, so the scan sees only the fixture folders.
    AppUninstallerService::Sources sources = AppUninstallerService::defaultSources();
    sources.home = home.toStdString();
    sources.bundleRoots = {(root() + QStringLiteral("/Applications")).toStdString()};
    InstalledAppSource::Roots roots;
    roots.home = sources.home;
    roots.applicationFolders = {(root() + QStringLiteral("/share/applications")).toStdString()};
    // Builds a new InstalledAppSource on each call, limited to the fixture home and the fixture
    // applications folder.
    sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };
    return sources;
}

// Pumps events in 20 ms slices with a 2 ms sleep between them. It gives up after 10 s whether or
// not done holds, so a stalled scan still yields a page.
void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

AppUninstallerView* scannedView()
{
    // Each call creates a new service over the same fixtures and returns once the view shows its
    // list, or when waitFor times out.
    auto* view = new AppUninstallerView(AppUninstallerService::create(fixtureSources()));
    view->startScan();
    waitFor([view] { return view->content() == AppUninstallerView::Content::list; });
    return view;
}

AppUninstallerView* viewWith(const QString& selected)
{
    AppUninstallerView* view = scannedView();
    // Selects every app whose name matches exactly; when nothing matches, no app is selected.
    for (const InstalledApp& app : view->service().apps())
        if (app.name == selected) view->selectApp(app);
    return view;
}

// Holds the scan after the bundles until the page is gone, so the picture shows it running.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};
class GateOpener : public QObject {
public:
    GateOpener(std::shared_ptr<Gate> gate, QObject* parent) : QObject(parent), m_gate(std::move(gate)) {}
    // Parented to the view, so Qt deletes it together with the view. Opening the gate here lets
    // the held desktop-app lookup continue once the page is gone.
    ~GateOpener() override
    {
        std::lock_guard guard(m_gate->lock);
        m_gate->open = true;
        m_gate->opened.notify_all();
    }

private:
    std::shared_ptr<Gate> m_gate;
};
}  // namespace

SCREENSHOT_PAGE("uninstaller-empty", "The uninstaller before any scan", kContentSize, [] {
    return new AppUninstallerView(AppUninstallerService::create(fixtureSources()));
});

SCREENSHOT_PAGE("uninstaller-scanning", "The uninstaller while its scan runs", kContentSize, ([] {
    AppUninstallerService::Sources sources = fixtureSources();
    auto gate = std::make_shared<Gate>();
    // Wraps the original lookup. The worker waits up to 20 s for the gate, then calls the wrapped
    // lookup either way.
    sources.desktopApps = [gate, inner = sources.desktopApps] {
        std::unique_lock lock(gate->lock);
        gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        return inner();
    };
    auto* view = new AppUninstallerView(AppUninstallerService::create(sources));
    // Owned by its parent view; no pointer to it is kept.
    new GateOpener(gate, view);
    view->startScan();
    // Returns once the progress text ends in "(4/4)", with the scan still waiting at the gate;
    // waitFor caps this wait at 10 s.
    waitFor([view] { return view->service().scanProgress().endsWith(QStringLiteral("(4/4)")); });
    return view;
}));

SCREENSHOT_PAGE("uninstaller-list", "The application list with the detail pane of an app with leftovers", kContentSize,
                [] { return viewWith(QStringLiteral("Pixel Studio")); });

SCREENSHOT_PAGE("uninstaller-no-leftovers", "The detail pane of an app without leftovers", kContentSize,
                [] { return viewWith(QStringLiteral("Calculator")); });

SCREENSHOT_PAGE("uninstaller-confirm", "The uninstall confirmation over the screen", kContentSize, [] {
    AppUninstallerView* view = viewWith(QStringLiteral("Notely"));
    // The confirmation is raised by setting the view's state and refreshing, not by starting an
    // uninstall.
    view->state().showUninstallConfirm = true;
    view->refresh();
    return view;
});

SCREENSHOT_PAGE("uninstaller-failure", "The result banner of an uninstall that could not remove everything",
                kContentSize, ([] {
    AppUninstallerView* view = scannedView();
    // kResultFormat is filled with a count and then a size; both values are fixed here and not
    // measured from the fixtures.
    view->state().resultMessage = UninstallConfirmation::kResultFormat.arg(3).arg(QStringLiteral("271.4 MB"));
    view->state().resultFailures = {QStringLiteral("Pixel Studio.app"), QStringLiteral("com.example.pixelstudio.plist")};
    view->refresh();
    return view;
}));
