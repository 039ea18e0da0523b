/*
 * Turns the places table in the scan inputs into the findings for each Smart Clean category.
 * findings() dispatches each category either to a listing of its folders' entries, to its labelled
 * paths, or to a scanner that filters by name, extension, age, size or installed applications.
 * scanCategory then drops every finding that the fixed safety rules refuse, as shown or where it
 * really lies. The name tables are built once on first use and never freed.
 */
#include "smartclean/CleanerScanners.h"

#include "foundation/Paths.h"
#include "smartclean/CleanerHelpers.h"

#include <algorithm>
#include <dirent.h>

using namespace CleanerHelpers;
using Type = CleanerCategory::CategoryType;
using Found = CleanerItem::Found;
using Role = CleanerPlaces::Root::Role;

namespace CleanerScanners {

// The tables are never destroyed (AppLifetime.h).

const std::set<std::string>& cachesCoveredElsewhere()
{
    // Entries of ~/Library/Caches that other categories list; the application-cache listing leaves
    // them out.
    static const auto& names = *new const std::set<std::string>{
        "com.apple.Safari", "com.apple.Safari.SafeBrowsing", "Google", "Firefox", "BraveSoftware", "Microsoft Edge",
        "com.operasoftware.Opera", "company.thebrowser.Browser", "com.apple.dt.Xcode", "org.swift.swiftpm",
        "com.apple.Music", "com.apple.podcasts", "com.apple.mail", "com.docker.docker", "Homebrew", "Yarn"};
    return names;
}

const std::set<std::string>& diskImageExtensions()
{
    static const auto& extensions = *new const std::set<std::string>{"dmg", "pkg", "iso", "img"};
    return extensions;
}

const std::set<std::string>& largeFileJunkExtensions()
{
    static const auto& extensions = *new const std::set<std::string>{"dmg", "pkg", "iso", "img", "xip", "zip", "tar",
                                                     "gz", "tgz", "bz2", "7z", "rar", "ipsw", "ipa",
                                                     "download", "crdownload", "part", "partial", "log"};
    return extensions;
}

const std::vector<std::string>& screenshotPrefixes()
{
    // Matched with starts_with, so the name must begin with one of these exactly, case included.
    static const auto& prefixes = *new const std::vector<std::string>{"Screenshot", "Screen Shot", "Zrzut ekranu", "Bildschirmfoto",
                                                      "Capture d'\xC3\xA9" "cran", "Capture d'ecran"};
    return prefixes;
}

const std::set<std::string>& screenshotExtensions()
{
    static const auto& extensions = *new const std::set<std::string>{"png", "jpg", "jpeg", "heic", "tiff", "mov", "mp4"};
    return extensions;
}

// Negative ages become 0 and anything above kMaxAgeDays becomes kMaxAgeDays. At 0 the cutoff is
// now, so anything modified before the scan counts as old.
int64_t clampedAgeDays(int64_t days) { return std::clamp<int64_t>(days, 0, kMaxAgeDays); }

namespace {
// The scanners below compare a measured size with these using >. An item of exactly the minimum is
// left out: a 1024-byte download is not listed.
constexpr uint64_t kLogMinimum = 1024;
constexpr uint64_t kToolMinimum = 1024;
constexpr uint64_t kDownloadMinimum = 1024;
constexpr uint64_t kLeftoverMinimum = 10240;
constexpr uint64_t kBackupMinimum = 1048576;
constexpr uint64_t kNodeModulesMinimum = 1048576;
constexpr int kNodeModulesMaxDepth = 3;
constexpr double kSecondsPerDay = 86400.0;

const CleanerPlaces::Places& placesOf(const CleanerScanInputs& in, Type type) { return in.places.of(type); }

double cutoffSince1970(const CleanerScanInputs& in)
{
    // For example, 30 days puts the cutoff 2,592,000 seconds before now; only items modified
    // strictly earlier qualify.
    return in.now.secondsSince1970() - double(clampedAgeDays(in.oldFileAgeDays)) * kSecondsPerDay;
}

// Calls `visit(root, seen)` for each immediate entry of the category's folders, in order.
template <class Visit>
void eachEntryOfRoots(const CleanerScanInputs& in, Type type, Visit visit)
{
    for (const CleanerPlaces::Root& root : placesOf(in, type).roots)
        CleanerHelpers::eachEntry(root.path, [&](const Seen& seen) { visit(root, seen); });
}

// The entries of each folder of the category, less the names `excluded` gives for that folder.
std::vector<Found> entriesOfRoots(const CleanerScanInputs& in, Type type, uint64_t minSize,
                                  const std::function<std::set<std::string>(const CleanerPlaces::Root&)>& excluded = {})
{
    std::vector<Found> items;
    for (const CleanerPlaces::Root& root : placesOf(in, type).roots) {
        // `excluded` is asked once per folder, so each folder can leave out its own names.
        std::vector<Found> found = scanDirectoryContents(root.path, minSize, excluded ? excluded(root) : std::set<std::string>());
        std::move(found.begin(), found.end(), std::back_inserter(items));
    }
    return items;
}

// Each labelled path is reached from its base folder, with no link between them.
std::vector<Found> namedPaths(const CleanerScanInputs& in, Type type, uint64_t minSize, const char* icon)
{
    return scanNamedPaths(placesOf(in, type).named, minSize, QString::fromUtf8(icon));
}

// Files below the roots, hidden entries skipped, whose extension is in `extensions`; `accept`
// judges the file's own facts. Stops once `cap` items are found.
std::vector<Found> walkForFiles(const CleanerScanInputs& in, Type type, const std::set<std::string>& extensions,
                                const std::function<bool(const CleanerItem::DiskIdentity&)>& accept,
                                const char* icon, size_t cap)
{
    std::vector<Found> items;
    const CleanerPlaces::Places& places = placesOf(in, type);
    const auto named = [&](std::string_view name) { return extensions.count(lowerExtension(name)) > 0; };
    for (const CleanerPlaces::Root& root : places.roots) {
        walkVisible(root.path, [&](const Seen& seen) {
            if (items.size() >= cap) return false;
            const UserFolderWalk::Entry& e = seen.entry;
            // Non-files and files without a wanted extension are skipped, but the walk continues.
            if (!e.isRegularFile() || !named(e.name)) return true;
            const CleanerItem::DiskIdentity id = CleanerItem::DiskIdentity::of(e.st);
            if (accept(id)) items.push_back(seen.finding(Paths::display(e.name), uint64_t(id.size), false, QString::fromUtf8(icon)));
            return true;
        }, places.skipped, named);
    }
    return items;
}

std::vector<Found> scanDiskImages(const CleanerScanInputs& in)
{
    // Disk images are not capped; empty ones are left out.
    return walkForFiles(in, Type::unusedDiskImages, diskImageExtensions(),
                        [](const CleanerItem::DiskIdentity& id) { return id.size > 0; }, "opticaldisc.fill",
                        SIZE_MAX);
}

std::vector<Found> scanLargeFiles(const CleanerScanInputs& in)
{
    return walkForFiles(in, Type::largeFiles, largeFileJunkExtensions(),
                        [](const CleanerItem::DiskIdentity& id) { return uint64_t(id.size) >= kLargeFileMinimum; },
                        "doc.fill", kLargeFileCap);
}

// A leftover's name compared without the suffix of a preferences file or a saved window state.
std::string_view withoutLeftoverSuffix(std::string_view name)
{
    for (std::string_view suffix : {std::string_view(".plist"), std::string_view(".savedState")})
        if (name.size() > suffix.size() && name.ends_with(suffix)) return name.substr(0, name.size() - suffix.size());
    return name;
}

std::vector<Found> scanApplicationLeftovers(const CleanerScanInputs& in)
{
    std::vector<Found> items;
    // Entries of the macOS folders are compared with the installed bundle identifiers.
    const std::set<std::string> installed = installedAppBundleIds(in.places);
    // The XDG folders hold every Linux app's settings and data: an entry there is a leftover only
    // when no listed app bears its name, which needs at least one applications folder to read.
    std::optional<std::set<std::string>> linuxInstalled;
    if (in.linuxApps) {
        InstalledAppSource source(*in.linuxApps);
        if (source.anyFolderReadable()) linuxInstalled = source.listedIdentifiers();
    }
    const QString icon = QStringLiteral("xmark.app.fill");
    eachEntryOfRoots(in, Type::applicationLeftovers, [&](const CleanerPlaces::Root& root, const Seen& seen) {
        const bool xdg = root.role == Role::xdgLeftovers;
        const std::string name(seen.entry.name);
        // A name without a dot is never a leftover. An XDG folder is skipped entirely when no
        // Linux applications folder could be read, since every entry there would then look left
        // over.
        if ((xdg && !linuxInstalled) || name.find('.') == std::string::npos) return;
        const std::set<std::string>& known = xdg ? *linuxInstalled : installed;
        // Both the full name and the name without its suffix count as belonging to an installed
        // app.
        if (known.count(name) || known.count(std::string(withoutLeftoverSuffix(name)))) return;
        if (xdg && InstalledAppSource::isNeverListed(name)) return;
        const std::optional<uint64_t> size = measure(seen.entry);
        // Only leftovers strictly larger than 10240 bytes are offered, and an entry that cannot be
        // measured is skipped.
        if (!size || *size <= kLeftoverMinimum) return;
        items.push_back(seen.finding(Paths::display(name), *size, true, icon));
    });
    return items;
}

std::vector<Found> scanOldDownloads(const CleanerScanInputs& in)
{
    std::vector<Found> items;
    const double cutoff = cutoffSince1970(in);
    eachEntryOfRoots(in, Type::downloads, [&](const CleanerPlaces::Root&, const Seen& seen) {
        const UserFolderWalk::Entry& e = seen.entry;
        // Hidden entries are skipped. Only entries modified strictly before the cutoff go on to be
        // measured.
        if (e.name[0] == '.' || !(CleanerItem::DiskIdentity::of(e.st).modifiedSince1970() < cutoff)) return;
        const std::optional<uint64_t> size = measure(e);
        if (!size || *size <= kDownloadMinimum) return;
        // A folder is measured whole and offered as one item.
        const bool isFolder = e.isFolder();
        items.push_back(seen.finding(Paths::display(e.name), *size, isFolder,
                                     isFolder ? QStringLiteral("folder.fill") : QStringLiteral("arrow.down.circle.fill")));
    });
    return items;
}

std::vector<Found> scanScreenshots(const CleanerScanInputs& in)
{
    std::vector<Found> items;
    const double cutoff = cutoffSince1970(in);
    const auto& prefixes = screenshotPrefixes();
    eachEntryOfRoots(in, Type::screenshots, [&](const CleanerPlaces::Root&, const Seen& seen) {
        const UserFolderWalk::Entry& e = seen.entry;
        if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return e.name.starts_with(p); }))
            return;
        // The extension is lowercased first, so "PNG" matches "png".
        if (!screenshotExtensions().count(lowerExtension(e.name))) return;
        const CleanerItem::DiskIdentity id = CleanerItem::DiskIdentity::of(e.st);
        // Only regular, non-empty files older than the cutoff are offered.
        if (!id.isRegularFile() || !(id.modifiedSince1970() < cutoff) || id.size == 0) return;
        items.push_back(seen.finding(Paths::display(e.name), uint64_t(id.size), false, QStringLiteral("camera.viewfinder")));
    });
    return items;
}

std::vector<Found> scanIOSBackups(const CleanerScanInputs& in)
{
    std::vector<Found> items;
    eachEntryOfRoots(in, Type::iOSBackups, [&](const CleanerPlaces::Root&, const Seen& seen) {
        const UserFolderWalk::Entry& e = seen.entry;
        if (!e.isFolder()) return;
        const std::optional<uint64_t> size = measure(e);
        // Only folders strictly larger than 1 MiB count as backups.
        if (!size || *size <= kBackupMinimum) return;
        QString name = Paths::display(e.name);
        // The item is shown under the device name when Info.plist is a dictionary with a string
        // "Device Name"; otherwise under the folder's name.
        const std::optional<QVariant> info = readPropertyListIn(e, "Info.plist");
        if (info && info->typeId() == QMetaType::QVariantMap) {
            const QVariant device = info->toMap().value(QStringLiteral("Device Name"));
            if (device.typeId() == QMetaType::QString) name = device.toString();
        }
        items.push_back(seen.finding(name, *size, true, QStringLiteral("iphone")));
    });
    return items;
}

std::vector<Found> scanNodeModules(const CleanerScanInputs& in)
{
    // The labelled tool paths come first; the project folders' node_modules follow.
    std::vector<Found> items = namedPaths(in, Type::nodeModules, kToolMinimum, "cube.fill");
    for (const CleanerPlaces::Root& root : placesOf(in, Type::nodeModules).roots) {
        // Three levels of project folders; a link is never searched nor listed.
        walk(root.path, [&](const Seen& seen) {
            const UserFolderWalk::Entry& e = seen.entry;
            if (e.name[0] == '.' || !e.isFolder()) return Step::pass;
            // A node_modules folder is measured and listed but never entered, so nested
            // node_modules inside it are not counted twice.
            if (e.name == "node_modules") {
                const std::optional<uint64_t> size = measure(e);
                if (size && *size > kNodeModulesMinimum) {
                    // The label names the project folder that holds it: ~/code/site/node_modules
                    // shows as "node_modules (site)".
                    const std::string project = Paths::lastComponent(Paths::parentPath(seen.path()));
                    items.push_back(seen.finding(QStringLiteral("node_modules (") + Paths::display(project) + QStringLiteral(")"),
                                                 *size, true, QStringLiteral("cube.fill")));
                }
                return Step::pass;
            }
            // Library and Applications are never entered; other folders are entered only while
            // their depth is below 3.
            if (e.name == "Library" || e.name == "Applications") return Step::pass;
            return e.depth < kNodeModulesMaxDepth ? Step::enter : Step::pass;
        }, [](std::string_view name, unsigned char type) {
            // DT_UNKNOWN is kept because readdir may leave the type unset on some file systems;
            // the walker's own entry then decides.
            return name[0] != '.' && (type == DT_DIR || type == DT_UNKNOWN);
        });
    }
    return items;
}
}  // namespace

namespace {
std::vector<Found> findings(Type type, const CleanerScanInputs& in)
{
    switch (type) {
    case Type::applicationCaches:
        // What the tool folders take is left out whether or not their category is scanned.
        return entriesOfRoots(in, type, 1024, [&](const CleanerPlaces::Root& root) {
            std::set<std::string> names;
            if (root.path == in.places.home() + "/Library/Caches") names = cachesCoveredElsewhere();
            if (root.path == in.places.counterparts().cacheHome)
                names.insert(CleanerPlaces::cacheHomeEntriesTaken().begin(), CleanerPlaces::cacheHomeEntriesTaken().end());
            return names;
        });
    case Type::browserCaches: return namedPaths(in, type, 0, "globe");
    case Type::applicationLogs: return entriesOfRoots(in, type, kLogMinimum);
    case Type::systemLogs: return namedPaths(in, type, kLogMinimum, "gearshape.fill");
    case Type::unusedDiskImages: return scanDiskImages(in);
    case Type::applicationLeftovers: return scanApplicationLeftovers(in);
    case Type::iTunesTemp: return namedPaths(in, type, 0, "music.note");
    case Type::mailCaches: return namedPaths(in, type, 0, "envelope.fill");
    case Type::xcodeJunk: return namedPaths(in, type, kToolMinimum, "hammer.fill");
    case Type::trash: return entriesOfRoots(in, type, 0);
    case Type::downloads: return scanOldDownloads(in);
    case Type::largeFiles: return scanLargeFiles(in);
    case Type::screenshots: return scanScreenshots(in);
    case Type::dockerData: return namedPaths(in, type, kToolMinimum, "shippingbox.fill");
    case Type::nodeModules: return scanNodeModules(in);
    case Type::homebrewCache: return namedPaths(in, type, kToolMinimum, "mug.fill");
    case Type::vsCodeCache: return namedPaths(in, type, kToolMinimum, "chevron.left.forwardslash.chevron.right");
    case Type::iOSBackups: return scanIOSBackups(in);
    }
    // Reached only for a value outside the enumeration, which yields no findings.
    return {};
}
}  // namespace

std::vector<Found> scanCategory(Type type, const CleanerScanInputs& in)
{
    std::vector<Found> items = findings(type, in);
    // What the fixed rules refuse, as shown or where it really is, is never offered.
    std::erase_if(items, [](const Found& f) { return !CleanerPlaces::isCleanerSafeWhereItIs(f.path); });
    return items;
}

}  // namespace CleanerScanners
