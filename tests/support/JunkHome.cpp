/*
 * Writes a junk fixture on disk below one root. Each helper resolves a relative path against the
 * root, creates missing parent folders, then writes a file, folder, link, property list or text
 * file and returns the full path. Failures are reported as non-fatal test failures, so building
 * goes on after one bad entry. file() sizes a file with ftruncate, so a 100 MiB file is a hole
 * rather than written bytes. The two fill methods lay out whole fixtures against a given "now",
 * mixing entries a category should find with ones at its size, age, name and visibility edges.
 */
#include "support/JunkHome.h"

#include "foundation/Paths.h"
#include "platform/PropertyList.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Seconds in a day: old entries sit at -40 * 86400 = -3,456,000 seconds from now, recent ones at
// -172,800.
constexpr double kDay = 86400.0;

// Creates every missing folder above `path` and leaves existing ones alone, so many files can
// share a parent.
void makeParents(const std::string& path) { QDir().mkpath(QString::fromStdString(Paths::parentPath(path))); }
}  // namespace

// An empty `root` means the test environment's home, so JunkHome() and JunkHome("") build in the
// same place.
JunkHome::JunkHome(std::string root) : root_(root.empty() ? TestEnvironment::home() : std::move(root)) {}

std::string JunkHome::path(std::string_view relative) const { return Paths::join(root_, relative); }

std::string JunkHome::file(std::string_view relative, uint64_t size, std::optional<Date> modified) const
{
    const std::string p = path(relative);
    makeParents(p);
    // O_TRUNC drops whatever is already at the path, so a second file() call leaves only the
    // second size.
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Truncating the empty file up to `size` makes a hole of that length; a failed open or
    // truncate is reported, yet the path is still returned.
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) ADD_FAILURE() << "cannot write " << p;
    if (fd >= 0) ::close(fd);
    // The time is set only after the size, since growing the file moves its modification time.
    if (modified) setModified(relative, *modified);
    return p;
}

std::string JunkHome::folder(std::string_view relative) const
{
    const std::string p = path(relative);
    QDir().mkpath(QString::fromStdString(p));
    return p;
}

std::string JunkHome::link(std::string_view relative, const std::string& target) const
{
    const std::string p = path(relative);
    makeParents(p);
    // symlink() fails when anything already sits at the path; a relative `target` is stored as
    // given and resolves from the link's own folder.
    if (::symlink(target.c_str(), p.c_str()) != 0) ADD_FAILURE() << "cannot link " << p;
    return p;
}

void JunkHome::setModified(std::string_view relative, Date when) const
{
    // Splits the date into whole seconds and nanoseconds, e.g. 1000000000.25 gives tv_sec
    // 1000000000 and tv_nsec 250000000; access and modification times both take that value.
    const double s = when.secondsSince1970();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(s);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((s - double(static_cast<time_t>(s))) * 1e9);
    // AT_SYMLINK_NOFOLLOW stamps a link itself rather than what it points to.
    if (::utimensat(AT_FDCWD, path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        ADD_FAILURE() << "cannot set the time of " << relative;
}

std::string JunkHome::plist(std::string_view relative, const QVariantMap& values) const
{
    const std::string p = path(relative);
    makeParents(p);
    QFile f(QString::fromStdString(p));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << p;
    // The QFile closes when it goes out of scope, flushing the XML to disk.
    f.write(PropertyList::toXml(values));
    return p;
}

std::string JunkHome::text(std::string_view relative, const std::string& contents) const
{
    return TestEnvironment::writeFile(path(relative), contents);
}

std::string JunkHome::app(std::string_view relative, const QString& bundleId) const
{
    // plist() creates the bundle folder and its Contents folder on the way; the bundle's path is
    // returned, not the Info.plist's.
    plist(std::string(relative) + "/Contents/Info.plist", {{QStringLiteral("CFBundleIdentifier"), bundleId}});
    return path(relative);
}

void JunkHome::fillEveryCategory(Date now) const
{
    const Date old = now.addingSeconds(-40 * kDay);
    const Date recent = now.addingSeconds(-2 * kDay);
    // 1 MiB is 1,048,576 bytes, so 100 * MiB is 104,857,600.
    constexpr uint64_t MiB = 1024 * 1024;

    // Application caches (and what other categories cover there).
    file("Library/Caches/com.example.app/data.bin", 5000);
    file("Library/Caches/com.example.app/huge.zip", 100 * MiB);
    // One file exactly 1024 bytes and one a byte under.
    file("Library/Caches/exactly1024/a", 1024);
    file("Library/Caches/below/a", 1023);
    // A cache inside a hidden folder.
    file("Library/Caches/.hidden/a", 5000);
    file("Library/Caches/Google/Chrome/cache", 3000);
    file("Library/Caches/Firefox/profile", 1);
    // A cache folder with nothing in it.
    folder("Library/Caches/BraveSoftware");
    file("Library/Caches/com.apple.Music/x", 100);
    file("Library/Caches/Homebrew/bottle.tar.gz", 30000);

    // Logs.
    file("Library/Logs/app.log", 2048);
    file("Library/Logs/DiagnosticReports/crash.ips", 3000);

    // Disk images and downloads.
    file("Downloads/Installer.DMG", 7000, old);
    file("Downloads/empty.pkg", 0, old);
    // Two days old where its neighbours are forty.
    file("Downloads/recent.zip", 9000, recent);
    // Old files of 1024 and 1025 bytes, either side of a kilobyte.
    file("Downloads/old-1024.bin", 1024, old);
    file("Downloads/old-1025.bin", 1025, old);
    file("Downloads/OldFolder/inside.txt", 4000);
    // Stamped after its file was written, because creating an entry in a folder moves the folder's
    // modification time.
    setModified("Downloads/OldFolder", old);
    file("Desktop/sub/tool.iso", 6000);
    // A disk image inside a hidden folder.
    file("Desktop/.hidden/secret.dmg", 5000);

    // Leftovers: one app is installed in ~/Applications.
    app("Applications/Installed.app", QStringLiteral("com.installed.app"));
    file("Library/Application Support/com.gone.app/data", 20000);
    file("Library/Application Support/com.installed.app/data", 20000);
    file("Library/Application Support/Vendor/data", 50000);
    file("Library/Preferences/com.gone.app.plist", 11000);
    file("Library/Preferences/com.installed.app.plist", 11000);
    // Exactly 10 KiB, 10240 bytes.
    file("Library/Preferences/com.small.plist", 10240);
    // One byte under 100 MiB: 104,857,599 bytes, beside huge.zip at exactly 104,857,600.
    file("Library/Application Support/Misc/archive.log", 100 * MiB - 1);

    // Mail, Xcode, Docker, npm, VS Code.
    file("Library/Containers/com.apple.mail/Data/Library/Mail Downloads/attachment.pdf", 2500);
    file("Library/Developer/Xcode/DerivedData/Project/build.o", 9000);
    file("Library/Developer/Xcode/Archives/a", 1024);
    file("Library/Containers/com.docker.docker/Data/vm.raw", 50000);
    file(".npm/_cacache/index", 2000);
    file("Projects/web/app/node_modules/pkg/index.js", 2 * MiB);
    file("Projects/web/app/sub/node_modules/pkg/index.js", 2 * MiB);  // one level too deep
    file("Library/Application Support/Code/CachedData/x", 4000);

    // Trash: empty entries are listed, hidden ones are not.
    file(".Trash/old.txt", 0);
    folder(".Trash/folder");
    file(".Trash/.DS_Store", 10);

    // Screenshots.
    file("Desktop/Screenshot 2020-01-01 at 10.00.00.PNG", 3000, old);
    file("Desktop/screenshot lower case.png", 3000, old);
    file("Desktop/Screen Shot document.pdf", 3000, old);
    file("Desktop/Screenshot recent.png", 3000, recent);

    // Device backups: one names its device, one has no Info.plist.
    plist("Library/Application Support/MobileSync/Backup/abc123/Info.plist",
          {{QStringLiteral("Device Name"), QStringLiteral("Ada's iPhone")}});
    file("Library/Application Support/MobileSync/Backup/abc123/data", 2 * MiB);
    file("Library/Application Support/MobileSync/Backup/def456/data", 2 * MiB);
}

void JunkHome::fillLinuxCounterparts(Date now) const
{
    const Date old = now.addingSeconds(-40 * kDay);
    const Date recent = now.addingSeconds(-2 * kDay);
    constexpr uint64_t MiB = 1024 * 1024;

    // Points the download, desktop, pictures and documents folders at names other than the
    // defaults under $HOME; files written into those folders are reached only by reading this
    // file. The literal is split where an escape is followed by "c", which a hex escape would
    // otherwise swallow as a further digit.
    text(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9" "chargements\"\n"
                                   "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                   "XDG_PICTURES_DIR=\"$HOME/Images\"\n"
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // A desktop entry for org.example.Listed; org.gone.App below has none.
    text(".local/share/applications/org.example.Listed.desktop",
         "[Desktop Entry]\nType=Application\nName=Listed\nExec=listed\n");

    file(".cache/thumbnails/large/a.png", 4000);
    file(".cache/Homebrew/downloads/pkg.tar.gz", 3000);
    // The tools' own folders: browsers, package managers, editors.
    file(".cache/google-chrome/Default/Cache/Cache_Data/data_0", 3000);
    file(".cache/mozilla/firefox/abc.default-release/cache2/entries/E1", 2000);
    file(".cache/microsoft-edge/Default/Cache/Cache_Data/f_000001", 1500);
    file(".cache/BraveSoftware/Brave-Browser/Default/Cache/data_1", 1200);
    file(".cache/opera/Cache/data_2", 1100);
    file(".cache/yarn/v6/npm-left-pad/index.js", 5000);
    file(".cache/pnpm/metadata/registry.npmjs.org/left-pad.json", 4000);
    file(".local/share/pnpm/store/v3/files/00/blob", 6000);
    file(".config/Code/CachedData/abc/x", 4000);
    file(".config/Code/User/workspaceStorage/123/state.vscdb", 3000);
    file(".config/Code/User/settings.json", 500);
    file(".config/Cursor/logs/20240101/main.log", 2500);
    // Large hidden files in the XDG folders, and one in the Trash that only the Trash lists.
    file(".cache/downloader/movie.part", 120 * MiB);
    file(".local/state/logs/huge.log", 101 * MiB);
    file(".local/share/Trash/files/distro.iso", 700 * MiB);
    // Each entry in files/ has a .trashinfo of the same name plus ".trashinfo" holding its
    // original path and deletion time, as the freedesktop Trash layout pairs them.
    text(".local/share/Trash/info/distro.iso.trashinfo", "[Trash Info]\nPath=/distro.iso\nDeletionDate=2020-01-01T00:00:00\n");

    file(".local/share/Trash/files/old.txt", 500);
    text(".local/share/Trash/info/old.txt.trashinfo", "[Trash Info]\nPath=/old.txt\nDeletionDate=2020-01-01T00:00:00\n");
    // A folder in the Trash gets its own .trashinfo like a file.
    folder(".local/share/Trash/files/folder");
    text(".local/share/Trash/info/folder.trashinfo", "[Trash Info]\nPath=/folder\nDeletionDate=2020-01-01T00:00:00\n");

    // Settings of the listed application beside the config, data and state of org.gone.App.
    file(".config/org.example.Listed/settings", 20000);
    file(".config/org.gone.App/settings", 20000);
    file(".local/share/org.gone.App/data", 30000);
    file(".local/share/recently-used.xbel", 20000);
    file(".local/state/org.gone.App/log", 15000);

    // Files in the user folders named by user-dirs.dirs, one old and one recent.
    file("T\xC3\xA9l\xC3\xA9" "chargements/setup.iso", 5000, old);
    file("T\xC3\xA9l\xC3\xA9" "chargements/new.bin", 5000, recent);
    file("Bureau/Screenshot from 2020-01-01.png", 3000, old);
    file("Images/Screenshots/Screenshot from 2021-01-01.png", 3000, old);
    // node_modules inside the documents folder.
    file("Dokumente/proj/node_modules/x", 2 * MiB);
    file(".npm/_logs/debug.log", 2000);
}
