/*
 * Tests the category scanners over a fabricated home folder built with JunkHome, using a fixed
 * "now" so age rules give the same answer on every run. A golden test renders each category's
 * findings as sorted text lines and checks that every finding carries a disk identity and the walk
 * record that cleanup later verifies. The other tests each cover one rule: the cap of 50 large
 * files in walk order, links never followed, how deep dependency folders are sought, the
 * screenshot location, how installed apps are found, Info.plists that are pipes or pathologically
 * deep, unreadable folders, and the Linux cache and config folders together with the admits
 * ownership check.
 */
#include "foundation/Paths.h"
#include "platform/FileOperations.h"
#include "smartclean/CleanerHelpers.h"
#include "smartclean/CleanerScanners.h"
#include "support/BinaryPropertyList.h"
#include "support/FileTestSupport.h"
#include "support/JunkHome.h"
#include "support/TestEnvironment.h"

#include <algorithm>
#include <set>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Type = CleanerCategory::CategoryType;

namespace {
// One mebibyte in bytes; the sizes below are multiples of it.
constexpr uint64_t MiB = 1024 * 1024;
// A fixed instant, so the file dates the fixtures set relative to it keep the age rules
// deterministic.
const Date kNow = Date::fromSecondsSinceReferenceDate(800000000.0);

CleanerScanInputs inputsFor(const JunkHome& home, std::optional<std::string> screenshotLocation = {},
                            CleanerPlaces::Counterparts counterparts = {})
{
    // The system root is a shared scratch folder named "system"; the installed-apps test fills it
    // through a second JunkHome on that same folder.
    return {CleanerPlaces(home.root(), TestEnvironment::scratch("system"), std::move(screenshotLocation),
                          std::move(counterparts)),
            kNow, 30};
}

// "name|path below home|size|d or f|icon" for each finding, sorted by path (the listing order of a
// folder is the file system's).
std::vector<std::string> listing(Type type, const CleanerScanInputs& inputs)
{
    std::vector<std::string> lines;
    // The trailing slash keeps a sibling of home whose name merely begins the same from being
    // shortened.
    const std::string home = inputs.places.home() + "/";
    for (const CleanerItem::Found& f : CleanerScanners::scanCategory(type, inputs)) {
        // Paths outside home stay absolute in the line.
        const std::string path = f.path.starts_with(home) ? f.path.substr(home.size()) : f.path;
        lines.push_back(f.name.toStdString() + "|" + path + "|" + std::to_string(f.size) + "|" +
                        (f.isDirectory ? "d" : "f") + "|" + f.iconName.toStdString());
    }
    // Lines are ordered by everything from the first '|' on, which starts with the path, so the
    // display name does not affect the order and the file system's listing order is hidden.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(a.find('|')) < b.substr(b.find('|'));
    });
    return lines;
}

uint64_t fileSize(const std::string& path)
{
    // stat follows links; on failure the size is 0.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}
}  // namespace

// Every category is scanned over one home filled with a fixture for each, and the sorted lines
// must match the table exactly.
TEST(CleanerScanners, GoldenListingOfEveryCategory)
{
    JunkHome home;
    home.fillEveryCategory(kNow);
    const CleanerScanInputs in = inputsFor(home);
    // The first backup's expected size is 2 MiB plus its Info.plist's size read from disk, since
    // the encoded plist's length is not written out here.
    const std::string backupInfo =
        std::to_string(2 * MiB + fileSize(home.path("Library/Application Support/MobileSync/Backup/abc123/Info.plist")));

    // Worked: com.example.app's 104862600 bytes are the 100 MiB huge.zip (104857600) plus 5000
    // more, so one file can count both inside a cache folder and alone as a large file. Each
    // category is measured on its own: DiagnosticReports appears as two rows with different names
    // and symbols, and Installer.DMG appears under both disk images and downloads.
    const std::vector<std::pair<Type, std::vector<std::string>>> golden = {
        {Type::applicationCaches,
         {"com.example.app|Library/Caches/com.example.app|104862600|d|folder.fill",
          "exactly1024|Library/Caches/exactly1024|1024|d|folder.fill"}},
        {Type::browserCaches,
         {"Firefox|Library/Caches/Firefox|1|d|globe", "Chrome|Library/Caches/Google/Chrome|3000|d|globe"}},
        {Type::applicationLogs,
         {"DiagnosticReports|Library/Logs/DiagnosticReports|3000|d|folder.fill", "app.log|Library/Logs/app.log|2048|f|doc.fill"}},
        {Type::systemLogs, {"Crash Reports|Library/Logs/DiagnosticReports|3000|d|gearshape.fill"}},
        {Type::unusedDiskImages,
         {"tool.iso|Desktop/sub/tool.iso|6000|f|opticaldisc.fill", "Installer.DMG|Downloads/Installer.DMG|7000|f|opticaldisc.fill"}},
        // The preferences file of the gone app is refused by the fixed safety rules: never offered.
        {Type::applicationLeftovers, {"com.gone.app|Library/Application Support/com.gone.app|20000|d|xmark.app.fill"}},
        {Type::iTunesTemp, {"Music Cache|Library/Caches/com.apple.Music|100|d|music.note"}},
        {Type::mailCaches,
         {"Mail Downloads|Library/Containers/com.apple.mail/Data/Library/Mail Downloads|2500|d|envelope.fill"}},
        {Type::xcodeJunk, {"Derived Data|Library/Developer/Xcode/DerivedData|9000|d|hammer.fill"}},
        {Type::trash, {"folder|.Trash/folder|0|d|folder.fill", "old.txt|.Trash/old.txt|0|f|doc.fill"}},
        {Type::downloads,
         {"Installer.DMG|Downloads/Installer.DMG|7000|f|arrow.down.circle.fill",
          "OldFolder|Downloads/OldFolder|4000|d|folder.fill", "old-1025.bin|Downloads/old-1025.bin|1025|f|arrow.down.circle.fill"}},
        {Type::largeFiles, {"huge.zip|Library/Caches/com.example.app/huge.zip|104857600|f|doc.fill"}},
        {Type::screenshots,
         {"Screenshot 2020-01-01 at 10.00.00.PNG|Desktop/Screenshot 2020-01-01 at 10.00.00.PNG|3000|f|camera.viewfinder"}},
        {Type::dockerData, {"Docker Desktop Data|Library/Containers/com.docker.docker/Data|50000|d|shippingbox.fill"}},
        {Type::nodeModules,
         {"npm Cache|.npm/_cacache|2000|d|cube.fill", "node_modules (app)|Projects/web/app/node_modules|2097152|d|cube.fill"}},
        {Type::homebrewCache, {"Homebrew Downloads|Library/Caches/Homebrew|30000|d|mug.fill"}},
        {Type::vsCodeCache,
         {"VS Code CachedData|Library/Application Support/Code/CachedData|4000|d|chevron.left.forwardslash.chevron.right"}},
        {Type::iOSBackups,
         {"Ada's iPhone|Library/Application Support/MobileSync/Backup/abc123|" + backupInfo + "|d|iphone",
          "def456|Library/Application Support/MobileSync/Backup/def456|2097152|d|iphone"}},
    };
    // A category missing from the table fails here instead of going unchecked.
    ASSERT_EQ(golden.size(), CleanerCategory::kTypeCount);
    for (const auto& [type, expected] : golden)
        EXPECT_EQ(listing(type, in), expected) << CleanerCategory::rawValue(type).toStdString();

    // Each finding keeps what the scan's walk saw of the entry itself, reached from the category's
    // folder it started at, and the cleanup finds it there unchanged.
    for (const CleanerItem::Found& f : CleanerScanners::scanCategory(Type::downloads, in)) {
        // Downloads findings carry an identity equal to one taken from the path afresh.
        ASSERT_TRUE(f.identity.has_value());
        EXPECT_EQ(f.identity, CleanerItem::DiskIdentity::of(f.path));
    }
    // For every category, each finding records the walk that reached it: a non-empty relative
    // part, the same inode as its identity, and a state FileOperations still reports as unchanged.
    for (CleanerCategory::CategoryType type : CleanerCategory::allCases()) {
        for (const CleanerItem::Found& f : CleanerScanners::scanCategory(type, in)) {
            ASSERT_TRUE(f.walked.has_value()) << f.path;
            EXPECT_FALSE(f.walked->relative().empty()) << f.path;
            EXPECT_EQ(f.walked->identity.inode, f.identity->inode) << f.path;
            EXPECT_TRUE(FileOperations::shared().isUnchanged(*f.walked)) << f.path;
        }
    }
}

TEST(CleanerScanners, LargeHiddenFilesStopAtTheFirstFiftyInWalkOrder)
{
    JunkHome home;
    // Sixty 100 MiB zips are more than the cap, so the cut is forced.
    for (int i = 0; i < 60; ++i) home.file("Library/Stuff/f" + std::to_string(i) + ".zip", 100 * MiB);
    home.file("Library/Stuff/movie.mov", 300 * MiB);
    // Lies in a hidden folder, which walkVisible skips; the assertion of 60 zips below depends on
    // that.
    home.file("Library/.hidden/big.zip", 300 * MiB);
    const CleanerScanInputs in = inputsFor(home);
    const std::vector<CleanerItem::Found> found = CleanerScanners::scanCategory(Type::largeFiles, in);
    // The scan stops at 50 findings.
    EXPECT_EQ(found.size(), 50u);

    std::vector<std::string> walkOrder;
    // Returning true keeps the walk going.
    CleanerHelpers::walkVisible(home.path("Library"), [&](const CleanerHelpers::Seen& seen) {
        if (seen.entry.isRegularFile() && seen.entry.name.ends_with(".zip")) walkOrder.push_back(seen.path());
        return true;
    });
    ASSERT_EQ(walkOrder.size(), 60u);
    // Each of the 50 findings must match the zip at the same position in this walk, so the scan
    // keeps walk order and does not rank by size.
    for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].path, walkOrder[i]);
}

TEST(CleanerScanners, LinksAreNeverEnteredMeasuredOrListedAsDependencyFolders)
{
    JunkHome home;
    // The link target lies outside home and holds content that would qualify for several
    // categories if the links were followed.
    const std::string outside = TestEnvironment::scratch("outside");
    JunkHome elsewhere(outside);
    elsewhere.file("big/payload.bin", 50000);
    elsewhere.file("big/image.dmg", 50000);
    elsewhere.file("big/node_modules/x.js", 2 * MiB);
    elsewhere.file("big/archive.zip", 200 * MiB);
    // A link is placed in each folder that the categories checked below scan.
    home.link("Library/Caches/linked", outside + "/big");
    home.link(".Trash/linked", outside + "/big");
    home.link("Desktop/linked", outside + "/big");
    home.link("Library/linked", outside + "/big");
    home.link("Projects/linked", outside + "/big");
    home.link("Projects/web/node_modules", outside + "/big/node_modules");
    elsewhere.file("google/Chrome/cache", 5000);
    home.link("Library/Caches/Firefox", outside + "/big");      // a tool folder that is a link
    home.link("Library/Caches/Google", outside + "/google");    // a link above a tool folder
    const CleanerScanInputs in = inputsFor(home);

    // Every listing is empty: no link is entered, measured, or counted as a node_modules folder.
    EXPECT_TRUE(listing(Type::applicationCaches, in).empty());
    EXPECT_TRUE(listing(Type::browserCaches, in).empty());
    EXPECT_TRUE(listing(Type::unusedDiskImages, in).empty());
    EXPECT_TRUE(listing(Type::largeFiles, in).empty());
    EXPECT_TRUE(listing(Type::nodeModules, in).empty());
    // The Trash lists every visible entry: the link itself, of no size, not as a folder.
    EXPECT_EQ(listing(Type::trash, in), std::vector<std::string>{"linked|.Trash/linked|0|f|doc.fill"});
}

// A node_modules folder is listed when it is at most three levels below a scan root, larger than 1
// MiB, and not under a hidden or Library folder. It is named after its parent folder, and a
// node_modules nested inside another is only part of the outer one's size.
TEST(CleanerScanners, DependencyFoldersAreFoundThreeLevelsDownOutsideHiddenAndLibraryFolders)
{
    JunkHome home;
    home.file("Developer/a/node_modules/x", 2 * MiB);
    home.file("Documents/a/b/node_modules/x", 2 * MiB);
    // Not listed: one level deeper than Documents/a/b/node_modules, which is listed.
    home.file("Documents/a/b/c/node_modules/x", 2 * MiB);  // fourth level
    home.file("Desktop/app/node_modules/x", 2 * MiB);
    home.file("Projects/app/node_modules/x", 2 * MiB);     // same project name, another root
    // Not listed: exactly 1 MiB does not qualify.
    home.file("Projects/exact/node_modules/x", MiB);       // exactly 1 MiB
    home.file("Projects/.hidden/node_modules/x", 2 * MiB);
    home.file("Projects/Library/p/node_modules/x", 2 * MiB);
    // Only outer is listed; its 2097152 bytes are the inner folder's file.
    home.file("Projects/outer/node_modules/inner/node_modules/x", 2 * MiB);
    const CleanerScanInputs in = inputsFor(home);
    EXPECT_EQ(listing(Type::nodeModules, in),
              (std::vector<std::string>{
                  "node_modules (app)|Desktop/app/node_modules|2097152|d|cube.fill",
                  "node_modules (a)|Developer/a/node_modules|2097152|d|cube.fill",
                  "node_modules (b)|Documents/a/b/node_modules|2097152|d|cube.fill",
                  "node_modules (app)|Projects/app/node_modules|2097152|d|cube.fill",
                  "node_modules (outer)|Projects/outer/node_modules|2097152|d|cube.fill",
              }));
}

TEST(CleanerScanners, ScreenshotsLookInTheLocationSettingBesideTheDesktop)
{
    JunkHome home;
    // Every file is forty days older than the fixed now.
    const Date old = kNow.addingSeconds(-40 * 86400.0);
    home.file("Desktop/Screenshot one.png", 100, old);
    home.file("Shots/Bildschirmfoto zwei.JPEG", 200, old);
    home.file("Shots/Capture d'\xC3\xA9" "cran trois.heic", 300, old);
    home.file("Shots/Capture d'ecran quatre.mov", 400, old);
    home.file("Shots/Screenshot empty.png", 0, old);

    struct Case {
        const char* location;
        size_t items;
    };
    // Desktop is always scanned; a setting pointing at Desktop, with or without a trailing slash,
    // does not count it twice, and a missing or relative location falls back to Desktop alone. For
    // ~/Shots, three of the four files there are added to the one on Desktop.
    const Case cases[] = {{"~/Desktop", 1}, {"~/Desktop/", 1}, {"~/Shots", 4}, {"~/Missing", 1}, {"relative/path", 1}};
    for (const Case& c : cases) {
        const std::optional<std::string> folder = CleanerPlaces::screenshotFolder(home.root(), QString::fromUtf8(c.location));
        EXPECT_EQ(CleanerScanners::scanCategory(Type::screenshots, inputsFor(home, folder)).size(), c.items) << c.location;
    }
    // The folder returned is the normalised absolute path, with "./" and the trailing slash
    // removed.
    EXPECT_EQ(CleanerPlaces::screenshotFolder(home.root(), QStringLiteral("~/Shots/./")), home.path("Shots"));
}

// Only apps directly in a system or home Applications folder, with a .app suffix in lowercase and
// a readable bundle id, count as installed.
TEST(CleanerScanners, InstalledApplicationsAreReadFromBothApplicationFoldersOnly)
{
    JunkHome home;
    JunkHome system(TestEnvironment::scratch("system"));
    system.app("Applications/Editor.app", QStringLiteral("com.example.editor"));
    // A second copy with the same id: the set holds it once.
    system.app("Applications/Copy of Editor.app", QStringLiteral("com.example.editor"));
    // Nested in a subfolder, so it is not read.
    system.app("Applications/Tools/Nested.app", QStringLiteral("com.example.nested"));
    system.app("Applications/Shouting.APP", QStringLiteral("com.example.shouting"));
    system.plist("Applications/NoId.app/Contents/Info.plist", {{QStringLiteral("CFBundleName"), QStringLiteral("NoId")}});
    home.app("Applications/Mine.app", QStringLiteral("com.example.mine"));
    // One byte over kMaxPropertyListBytes, so it is not parsed.
    home.file("Applications/Huge.app/Contents/Info.plist", CleanerHelpers::kMaxPropertyListBytes + 1);
    home.file("Applications/Broken.app/Contents/Info.plist", 10);

    const CleanerScanInputs in = inputsFor(home);
    // Nested, upper-case .APP, missing-id, oversized and broken bundles are all left out.
    EXPECT_EQ(CleanerHelpers::installedAppBundleIds(in.places),
              (std::set<std::string>{"com.example.editor", "com.example.mine"}));

    // Support folders exist for two installed apps and for two that were left out above.
    for (const char* name : {"com.example.editor", "com.example.nested", "com.example.mine", "com.example.shouting"})
        home.file(std::string("Library/Application Support/") + name + "/data", 20000);
    home.file("Library/Saved Application State/com.example.mine.savedState/window", 20000);
    home.file("Library/Saved Application State/com.example.gone.savedState/window", 20000);
    std::vector<std::string> names;
    for (const auto& f : CleanerScanners::scanCategory(Type::applicationLeftovers, in)) names.push_back(f.name.toStdString());
    std::sort(names.begin(), names.end());
    // Saved window states are personal data to the fixed safety rules: never offered, gone app or not.
    EXPECT_EQ(names, (std::vector<std::string>{"com.example.nested", "com.example.shouting"}));
}

TEST(CleanerScanners, InfoPlistsThatCrashedOrHungTheScanAreSkipped)
{
    JunkHome home;
    home.app("Applications/Mine.app", QStringLiteral("com.example.mine"));
    // Each entry is an Info.plist crafted to crash or hang a careless parser: a UTF-16 string with
    // a zero, a 120000-deep chain, and XML with 400000 unclosed dict levels.
    const std::pair<const char*, QByteArray> lists[] = {
        {"Zero", BinaryPropertyList::utf16StringWithZero()},
        {"Deep", BinaryPropertyList::chain(120000)},
        {"DeepXml", "<plist><array>" + QByteArray("<dict><key>k</key>").repeated(400000) + "</plist>"},
    };
    for (const auto& [name, bytes] : lists)
        TestEnvironment::writeFile(home.path(std::string("Applications/") + name + ".app/Contents/Info.plist"), bytes.toStdString());
    const std::string fifo = home.path("Applications/Pipe.app/Contents/Info.plist");
    // A FIFO with no writer blocks a plain open or read; returnsWithoutAWriter checks that the
    // scan still returns.
    FileTest::makeFifo(fifo);

    // A device backup's Info.plist, read through the backup folder's descriptor, is no pipe either.
    home.file("Library/Application Support/MobileSync/Backup/piped/data", 2 * MiB);
    const std::string backupFifo = home.path("Library/Application Support/MobileSync/Backup/piped/Info.plist");
    FileTest::makeFifo(backupFifo);

    const CleanerScanInputs in = inputsFor(home);
    EXPECT_TRUE(FileTest::returnsWithoutAWriter(fifo, [&] {
        // Only the normal app's id survives; none of the crafted or piped Info.plists adds an id.
        EXPECT_EQ(CleanerHelpers::installedAppBundleIds(in.places), std::set<std::string>{"com.example.mine"});
    }));
    EXPECT_TRUE(FileTest::returnsWithoutAWriter(backupFifo, [&] {
        const std::vector<CleanerItem::Found> backups = CleanerScanners::scanCategory(Type::iOSBackups, in);
        ASSERT_EQ(backups.size(), 1u);
        // The backup is still listed, named after its folder, because its piped Info.plist is not
        // read.
        EXPECT_EQ(backups[0].name, QStringLiteral("piped"));
    }));
}

TEST(CleanerScanners, UnreadableNamedFoldersAreSkipped)
{
    JunkHome home;
    home.file("Library/Caches/Firefox/profile", 500);
    home.file("Library/Caches/BraveSoftware/profile", 700);
    // Everything above is opened to others (no other bit changes); the user "nobody" scans.
    for (std::string p = home.path("Library/Caches/Firefox"); p.size() > 1; p = Paths::parentPath(p)) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) ::chmod(p.c_str(), (st.st_mode & 07777) | 0005);
    }
    ::chmod(home.path("Library/Caches/Firefox/profile").c_str(), 0644);
    ::chmod(home.path("Library/Caches/BraveSoftware").c_str(), 0);
    const CleanerScanInputs in = inputsFor(home);
    // Runs the scan as the unprivileged user; the scan must still finish and list only Firefox,
    // with the size of its one file.
    const int status = TestEnvironment::runUnprivileged([&] {
        const auto found = CleanerScanners::scanCategory(Type::browserCaches, in);
        return found.size() == 1 && found[0].name == QStringLiteral("Firefox") && found[0].size == 500;
    });
    EXPECT_EQ(status, 0);
}

// With the standard counterparts, Linux tools are found under .cache, .config and .local/share.
TEST(CleanerScanners, LinuxToolFoldersAreWhereTheToolsKeepThem)
{
    JunkHome home;
    home.file(".cache/google-chrome/Default/Cache/data_0", 3000);
    home.file(".cache/mozilla/firefox/abc.default-release/cache2/e", 2000);
    home.file(".cache/mozilla/other/x", 5000);                // taken with mozilla: in no category
    home.file(".cache/microsoft-edge/Default/Cache/f", 1500);
    home.file(".cache/BraveSoftware/Brave-Browser/Default/g", 1200);
    home.file(".cache/opera/cache/h", 1100);
    home.file(".cache/yarn/v6/pkg/index.js", 5000);
    home.file(".cache/Homebrew/downloads/pkg.tar.gz", 3000);
    home.file(".cache/pnpm/metadata/x", 4000);                // pnpm's metadata stays an application cache
    home.file(".cache/Google/Chrome/x", 2000);                // macOS names mean nothing below the cache home
    home.file(".cache/Firefox/x", 2000);
    home.file(".local/share/pnpm/store/v3/files/00/a", 6000);
    home.file(".config/Code/CachedData/abc/x", 4000);
    home.file(".config/Code/User/workspaceStorage/123/state.vscdb", 3000);
    home.file(".config/Code/logs/20240101/main.log", 2000);
    home.file(".config/Code/User/settings.json", 5000);       // the user's settings are no row
    home.file(".config/Cursor/Cache/Cache_Data/x", 2500);
    // Without a screenshot location; the standard counterparts add the Linux folders.
    const CleanerScanInputs in = inputsFor(home, std::nullopt, CleanerPlaces::Counterparts::standard());

    // Application caches list the .cache entries that no tool row claims, so a macOS-style name
    // such as Google or Firefox there is just another cache folder.
    EXPECT_EQ(listing(Type::applicationCaches, in),
              (std::vector<std::string>{"Firefox|.cache/Firefox|2000|d|folder.fill", "Google|.cache/Google|2000|d|folder.fill",
                                        "pnpm|.cache/pnpm|4000|d|folder.fill"}));
    EXPECT_EQ(listing(Type::browserCaches, in),
              (std::vector<std::string>{"Brave|.cache/BraveSoftware|1200|d|globe", "Chrome|.cache/google-chrome|3000|d|globe",
                                        "Edge|.cache/microsoft-edge|1500|d|globe", "Firefox|.cache/mozilla/firefox|2000|d|globe",
                                        "Opera|.cache/opera|1100|d|globe"}));
    // The Yarn and pnpm stores are node rows, while .cache/pnpm stays an application cache.
    EXPECT_EQ(listing(Type::nodeModules, in),
              (std::vector<std::string>{"Yarn Cache|.cache/yarn|5000|d|cube.fill",
                                        "pnpm Cache|.local/share/pnpm/store|6000|d|cube.fill"}));
    EXPECT_EQ(listing(Type::homebrewCache, in), std::vector<std::string>{"Homebrew Downloads|.cache/Homebrew|3000|d|mug.fill"});
    const std::string editor = "|d|chevron.left.forwardslash.chevron.right";
    // The editor rows cover CachedData, workspaceStorage, logs and Cursor's Cache, but not the
    // user's settings.
    EXPECT_EQ(listing(Type::vsCodeCache, in),
              (std::vector<std::string>{"VS Code CachedData|.config/Code/CachedData|4000" + editor,
                                        "VS Code Workspaces|.config/Code/User/workspaceStorage|3000" + editor,
                                        "VS Code Logs|.config/Code/logs|2000" + editor,
                                        "Cursor Cache|.config/Cursor/Cache|2500" + editor}));
    // The .cache entries that tool rows claim; applicationCaches skips them, which is why
    // mozilla/other is in no category.
    EXPECT_EQ(CleanerPlaces::cacheHomeEntriesTaken(),
              (std::set<std::string>{"BraveSoftware", "Homebrew", "google-chrome", "microsoft-edge", "mozilla", "opera", "yarn"}));

    // What the rows list is theirs to remove; the macOS name below the cache home is not a row's.
    struct Case {
        Type type;
        const char* path;
        bool admitted;
    };
    // admits says whether a category may remove a path: the folders its rows list are its own, and
    // other folders under the same cache home are not.
    const Case cases[] = {
        {Type::browserCaches, ".cache/mozilla/firefox", true},
        {Type::browserCaches, ".cache/Firefox", false},
        {Type::nodeModules, ".local/share/pnpm/store", true},
        {Type::vsCodeCache, ".config/Cursor/Cache", true},
        {Type::vsCodeCache, ".config/Code/User", false},
        {Type::applicationCaches, ".cache/pnpm", true},
    };
    for (const Case& c : cases) EXPECT_EQ(in.places.admits(c.type, home.path(c.path)), c.admitted) << c.path;
}

// Large files are sought in the XDG cache, config, data and state folders, but the Trash's
// contents belong to the Trash category.
TEST(CleanerScanners, LargeHiddenFilesAreSoughtInTheXdgFoldersButNotInTheTrash)
{
    JunkHome home;
    home.file(".cache/downloader/movie.part", 120 * MiB);
    home.file(".local/share/backups/old.tar", 110 * MiB);
    home.file(".config/dumps/core.gz", 105 * MiB);
    home.file(".local/state/logs/huge.log", 101 * MiB);
    home.file(".local/share/Trash/files/distro.iso", 700 * MiB);
    home.file(".local/share/Trash/files/sub/inner.zip", 200 * MiB);
    // A sibling whose name merely begins with "Trash" is still scanned; only the exact Trash
    // folder is excluded.
    home.file(".local/share/Trash-like/kept.zip", 100 * MiB);
    const CleanerScanInputs in = inputsFor(home, std::nullopt, CleanerPlaces::Counterparts::standard());

    // Worked: 120 MiB is 125829120 bytes; the 700 MiB and 200 MiB files in the Trash are missing
    // from the list.
    EXPECT_EQ(listing(Type::largeFiles, in),
              (std::vector<std::string>{"movie.part|.cache/downloader/movie.part|125829120|f|doc.fill",
                                        "core.gz|.config/dumps/core.gz|110100480|f|doc.fill",
                                        "kept.zip|.local/share/Trash-like/kept.zip|104857600|f|doc.fill",
                                        "old.tar|.local/share/backups/old.tar|115343360|f|doc.fill",
                                        "huge.log|.local/state/logs/huge.log|105906176|f|doc.fill"}));
    // The Trash's files are the Trash category's: this one never removes them.
    for (const char* path : {".local/share/Trash/files/distro.iso", ".local/share/Trash/files/sub/inner.zip",
                             ".local/share/Trash", ".local/share/Trash/info"})
        EXPECT_FALSE(in.places.admits(Type::largeFiles, home.path(path))) << path;
    EXPECT_TRUE(in.places.admits(Type::largeFiles, home.path(".local/state/logs/huge.log")));
    // The same Trash file is admitted for the Trash category.
    EXPECT_TRUE(in.places.admits(Type::trash, home.path(".local/share/Trash/files/distro.iso")));
}
