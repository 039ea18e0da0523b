// The uninstaller's discovery on a generated machine: bundles with content in an Applications
// folder, desktop entries in an XDG tree, and a home whose Library and XDG folders hold thousands
// of entries (a few of them leftovers). Prints key=value figures: the scan's wall time and the
// longest the main thread went without running its event loop meanwhile (a 5 ms watchdog timer).
// Usage: uninstaller-scan [bundles] [desktopEntries] [entriesPerFolder]
//        uninstaller-scan --machine   (this machine's own applications, read only)
#include "platform/InstalledAppSource.h"
#include "uninstaller/AppUninstallerService.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds every ancestor of `dir` in turn, then `dir` itself, ignoring mkdir errors so existing
// folders are harmless; the scan starts at index 1, so "/a/b" gives mkdir("/"), mkdir("/a"), then
// the final mkdir("/a/b") that the loop never reaches.
void mkdirs(const std::string& dir)
{
    for (size_t pos = 1; pos != std::string::npos; pos = dir.find('/', pos + 1)) ::mkdir(dir.substr(0, pos).c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
}

// Creates or truncates `path`, writes `contents` if any, then, when `size` is positive, sets the
// length to exactly `size`, zero-padding or cutting the written text; a file that cannot be opened
// is skipped silently.
void file(const std::string& path, off_t size, const std::string& contents = {})
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    if (!contents.empty() && ::write(fd, contents.data(), contents.size()) < 0) {
    }
    if (size > 0) ::ftruncate(fd, size);
    ::close(fd);
}

// Lays out the fake machine under `root`: `bundles` app bundles, eleven home folders of
// `perFolder` subfolders each, and `entries` desktop files; with the defaults that is 22,000 home
// subfolders holding 110,000 files of 2048 bytes.
void makeMachine(const std::string& root, int bundles, int entries, int perFolder)
{
    const std::string home = root + "/home";
    for (int b = 0; b < bundles; ++b) {
        const std::string app = root + "/Applications/App" + std::to_string(b) + ".app/Contents";
        mkdirs(app + "/Resources");
        file(app + "/Info.plist", 0,
             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.bench.app" +
                 std::to_string(b) + "</string></dict></plist>");
        // Forty resource files per bundle, sized 4096 to 7996 bytes in steps of 100.
        for (int f = 0; f < 40; ++f) file(app + "/Resources/r" + std::to_string(f), 4096 + f * 100);
    }
    const char* folders[] = {"Library/Caches", "Library/Application Support", "Library/Preferences",
                             "Library/Saved Application State", "Library/Containers", "Library/Group Containers",
                             "Library/Logs", ".cache", ".local/share", ".config", ".local/state"};
    for (const char* folder : folders) {
        const std::string dir = home + "/" + folder;
        mkdirs(dir);
        for (int e = 0; e < perFolder; ++e) {
            // Every tenth entry belongs to a bundle or a desktop app; the rest to nobody listed.
            const std::string name = e % 10 == 0 ? "com.bench.app" + std::to_string(e / 10) : "unrelated.vendor.tool" + std::to_string(e);
            mkdirs(dir + "/" + name);
            for (int f = 0; f < 5; ++f) file(dir + "/" + name + "/f" + std::to_string(f), 2048);
        }
    }
    const std::string applications = root + "/share/applications";
    mkdirs(applications);
    // Desktop entries are named org.bench.ToolN, a different prefix from the home folders.
    for (int d = 0; d < entries; ++d)
        file(applications + "/org.bench.Tool" + std::to_string(d) + ".desktop", 0,
             "[Desktop Entry]\nType=Application\nName=Tool " + std::to_string(d) + "\nExec=/usr/bin/true %U\nIcon=utilities-terminal\n");
}

}  // namespace

int main(int argc, char* argv[])
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    // Only an exact "--machine" first argument scans the real system; any other first argument is
    // read with atoi as the bundle count, so a non-number gives 0 bundles.
    const bool machine = argc > 1 && std::string(argv[1]) == "--machine";
    QTemporaryDir dir;
    // The default sources are kept, and only their home, bundle roots and desktop-app factory are
    // pointed at the generated tree.
    AppUninstallerService::Sources sources = AppUninstallerService::defaultSources();
    if (!machine) {
        const int bundles = argc > 1 ? std::atoi(argv[1]) : 150;
        const int entries = argc > 2 ? std::atoi(argv[2]) : 150;
        const int perFolder = argc > 3 ? std::atoi(argv[3]) : 2000;
        const std::string root = dir.path().toStdString();
        makeMachine(root, bundles, entries, perFolder);
        const std::string home = root + "/home";
        ::setenv("HOME", home.c_str(), 1);
        // Unsetting these makes anything that resolves XDG locations fall back to defaults under
        // the generated HOME rather than the caller's.
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS"})
            ::unsetenv(variable);
        sources.home = home;
        sources.bundleRoots = {root + "/Applications"};
        InstalledAppSource::Roots roots;
        roots.home = home;
        roots.applicationFolders = {root + "/share/applications"};
        // The lambda captures `roots` by value, so each call builds its source from a copy that
        // outlives this block.
        sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };
        std::printf("bundles=%d\ndesktop_entries=%d\nentries_per_folder=%d\n", bundles, entries, perFolder);
    }
    auto service = AppUninstallerService::create(sources);

    QElapsedTimer wall, tick;
    qint64 maxStall = 0;
    QTimer watchdog;
    watchdog.setInterval(5);
    // Each tick measures time since the previous one; a tick arriving 23 ms after the last records
    // a stall of 18 ms, and an early tick gives a negative value that the print clamps to 0.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, tick.restart() - 5);
    });
    // Quits on the first change signal that finds the scan over; signals sent while the scan is
    // still running leave the loop going.
    QObject::connect(service.get(), &AppUninstallerService::changed, [&] {
        if (!service->isScanning()) QCoreApplication::quit();
    });
    wall.start();
    tick.start();
    watchdog.start();
    service->scanInstalledApps();
    app.exec();
    const double seconds = wall.nsecsElapsed() / 1e9;

    size_t leftovers = 0;
    // Leftovers are the total related paths over all apps found.
    for (const InstalledApp& a : service->apps()) leftovers += a.relatedPaths.size();
    std::printf("apps=%zu\nleftovers=%zu\nseconds=%.3f\nmax_main_stall_ms=%lld\n", service->apps().size(), leftovers,
                seconds, static_cast<long long>(std::max<qint64>(0, maxStall)));
    return 0;
}
