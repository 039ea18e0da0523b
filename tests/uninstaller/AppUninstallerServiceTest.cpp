/*
 * Tests how the uninstaller service finds installed apps and removes them. Scanning reads bundle
 * roots and then desktop entries into a list ordered by total size, with one progress line per
 * entry. Each leftover folder goes to a single app. Uninstalling moves the chosen leftovers into
 * quarantine and sends the app itself to the trash only if its path passes the trash rules and has
 * not changed since the scan. Each test fills a Fixture's scratch home and Applications folder
 * with makeBundle and writeFile, builds a service from the fixture's sources, and waits with scan
 * or await. The fixture's trash records what it takes or answers with a set error; some tests swap
 * in the default file sources so the real Trash is used.
 */
#include "UninstallerTestSupport.h"

#include "foundation/Log.h"
#include "foundation/Paths.h"
#include "platform/InstalledAppSource.h"
#include "quarantine/QuarantineService.h"
#include "support/LinkSwap.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace UninstallerTest;

namespace {
// Keeps the service's list order, so a comparison checks the ranking as well as which apps are
// listed.
std::vector<QString> names(const AppUninstallerService& service)
{
    std::vector<QString> out;
    for (const InstalledApp& app : service.apps()) out.push_back(app.name);
    return out;
}

// Gives the ".app" entries in the order readdir returns them, which depends on the filesystem; the
// first test uses it to learn which of two equal totals the scan should keep first.
std::vector<std::string> listingOrder(const std::string& folder)
{
    std::vector<std::string> out;
    DIR* dir = ::opendir(folder.c_str());
    while (const dirent* e = ::readdir(dir))
        if (std::string_view(e->d_name).ends_with(".app")) out.emplace_back(e->d_name);
    ::closedir(dir);
    return out;
}

// A set, so comparisons ignore the order in which the service reports an app's leftovers.
std::set<std::string> pathsOf(const InstalledApp& app)
{
    std::set<std::string> out;
    for (const RelatedFile& f : app.relatedPaths) out.insert(f.path);
    return out;
}
}  // namespace

TEST(AppUninstallerService, DiscoveryListsBundlesLargestFirst)
{
    Fixture f;
    // Editor has 300 bytes of content plus a 1000-byte cache below, so it has the largest total.
    // Safari carries an id starting "com.apple." and is missing from the expected list.
    makeBundle(f.applications, "Editor.app", "com.example.editor", 300);
    makeBundle(f.applications, "Safari.app", "com.apple.Safari");
    makeBundle(f.applications, "Tool.app", "com.applesoft.tool", 100);
    // Upper's id differs from Apple's prefix only in case and it is still listed, so the Apple
    // check is case-sensitive; its total ties with Tool's to test the tie rule.
    makeBundle(f.applications, "Upper.app", "Com.Apple.Tool", 104);  // the same total as Tool
    // A bundle with an empty id is counted in the progress lines but not listed.
    makeBundle(f.applications, "NoId.app", "");
    // The upper-case extension is not a ".app" entry: it is neither listed nor counted in the
    // progress lines.
    makeBundle(f.applications, "Tools.APP", "com.example.tools");
    // Only direct entries of a root are read, so a bundle one folder down is not found.
    makeBundle(f.applications + "/Utilities", "Inner.app", "com.example.inner");
    // The second root is read after the first, which makes its entry 6 of 6. ".apple" in the name
    // does not exclude it, because the Apple check looks at the bundle id.
    makeBundle(f.home + "/Applications", "Web.apple Tools.app", "com.example.web", 50);
    // A cache folder named by Editor's bundle id is its leftover and adds 1000 bytes to its total.
    TestEnvironment::writeFile(f.home + "/Library/Caches/com.example.editor/x", std::string(1000, 'c'));

    auto service = f.service();
    std::vector<QString> progress;
    // Records each progress text once when it first appears, so other changes that leave the text
    // as it was add nothing.
    QObject::connect(service.get(), &AppUninstallerService::changed, [&] {
        if (progress.empty() || progress.back() != service->scanProgress()) progress.push_back(service->scanProgress());
    });
    // The scan is asynchronous: right after the call the service reports scanning, an empty list
    // and the opening line.
    service->scanInstalledApps();
    EXPECT_TRUE(service->isScanning());
    EXPECT_TRUE(service->apps().empty());
    EXPECT_EQ(service->scanProgress(), "Scanning /Applications...");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !service->isScanning(); }));

    // Listed: largest total first; equal totals keep the listing order.
    const auto order = listingOrder(f.applications);
    // Compares iterator positions; whichever of the tied pair readdir gives first must rank first.
    const bool toolFirst = std::find(order.begin(), order.end(), "Tool.app") < std::find(order.begin(), order.end(), "Upper.app");
    const std::vector<QString> expected = {"Editor", toolFirst ? "Tool" : "Upper", toolFirst ? "Upper" : "Tool",
                                           "Web.apple Tools"};
    EXPECT_EQ(names(*service), expected);
    const InstalledApp& editor = service->apps().front();
    EXPECT_EQ(editor.bundleId, "com.example.editor");
    EXPECT_EQ(editor.appPath, f.applications + "/Editor.app");
    // appSize is the recursive size of the bundle folder, so it is more than the 300 bytes written
    // into it.
    EXPECT_EQ(editor.appSize, AppUninstallerService::calcDirectorySize(editor.appPath));
    EXPECT_GT(editor.appSize, 300u);
    EXPECT_EQ(editor.totalSize(), editor.appSize + 1000);
    // Tool has no leftovers, so its total is its bundle alone.
    EXPECT_EQ(find(*service, "Tool")->totalSize(), find(*service, "Tool")->appSize);
    EXPECT_EQ(service->scanProgress(), "");

    // Every ".app" entry of both roots gets its line, skipped ones too, counted across the roots.
    ASSERT_EQ(progress.size(), 8u);
    EXPECT_EQ(progress[0], "Scanning /Applications...");
    for (size_t k = 1; k <= 6; ++k) {
        EXPECT_TRUE(progress[k].startsWith("Scanning ")) << progress[k].toStdString();
        EXPECT_TRUE(progress[k].endsWith(QStringLiteral(" (%1/6)").arg(k))) << progress[k].toStdString();
    }
    EXPECT_EQ(progress[6], "Scanning Web.apple Tools.app (6/6)");
    EXPECT_EQ(progress[7], "");
}

TEST(AppUninstallerService, AScanEndsWhenNothingCanBeListed)
{
    Fixture f;
    // One root does not exist and the other is a plain file. Neither can be listed, yet the scan
    // must end.
    f.sources.bundleRoots = {f.home + "/missing", TestEnvironment::writeFile(f.home + "/not-a-folder", "x")};
    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    EXPECT_TRUE(service->apps().empty());
    // When no root is read, the opening line is never replaced; a scan that reads a root clears it
    // at the end.
    EXPECT_EQ(service->scanProgress(), "Scanning /Applications...");

    // One readable root is enough.
    makeBundle(f.home + "/Applications", "One.app", "com.example.one");
    // A readable root listed after two unreadable ones is still scanned.
    f.sources.bundleRoots.push_back(f.home + "/Applications");
    auto second = f.service();
    ASSERT_TRUE(scan(*second));
    EXPECT_EQ(names(*second), std::vector<QString>{"One"});
    EXPECT_EQ(second->scanProgress(), "");
}

TEST(AppUninstallerService, RivalAppsNeverShareALeftover)
{
    Fixture f;
    const std::string lib = f.home + "/Library";
    makeBundle(f.applications, "Notes.app", "com.example.notes");
    makeBundle(f.applications, "Sticky Notes.app", "com.example.stickynotes");
    makeBundle(f.applications, "Editor.app", "com.example.editor");
    makeBundle(f.applications, "Editor Pro.app", "com.example.editor.pro");
    makeBundle(f.applications, "Mail.app", "com.apple.mail");
    makeBundle(f.applications, "Mailer.app", "com.example.mailer");
    makeBundle(f.home + "/Applications", "Twin.app", "com.one.twin");
    makeBundle(f.applications, "Twin.app", "com.two.twin");
    // Pairs each leftover, relative to Library, with its only rightful owner, or null where no app
    // may claim it. Notes and Editor must not take the folders of longer-named rivals. The
    // ".helper" cache goes to the longer matching id. Apple's id prefix and the unlisted Mail keep
    // Mailer off their folders. Two apps named Twin cancel each other out.
    const std::vector<std::pair<std::string, const char*>> leftovers = {
        {"Application Support/Notes", "Notes"},
        {"Application Support/Sticky Notes", "Sticky Notes"},
        {"Caches/com.example.stickynotes", "Sticky Notes"},
        {"Caches/com.example.editor", "Editor"},
        {"Caches/com.example.editor.pro", "Editor Pro"},
        {"Caches/com.example.editor.pro.helper", "Editor Pro"},
        {"Application Support/Editor Pro", "Editor Pro"},
        {"Application Support/Editor", "Editor"},
        {"Caches/com.apple.mail.mailer", nullptr},   // Apple's
        {"Caches/Mail", nullptr},                    // claimed by Apple's Mail, which is not listed
        {"Caches/Mailer", "Mailer"},
        {"Caches/Twin", nullptr},                    // a tie between the two Twins
    };
    // Each folder gets a small file so it exists and has a size.
    for (const auto& [path, owner] : leftovers) TestEnvironment::writeFile(lib + "/" + path + "/x", "data");

    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    std::map<std::string, std::vector<QString>> owners;
    for (const InstalledApp& app : service->apps())
        for (const RelatedFile& file : app.relatedPaths) owners[file.path.substr(lib.size() + 1)].push_back(app.name);
    for (const auto& [path, owner] : leftovers) {
        // owners[path] yields an empty vector for paths no app claimed.
        if (owner) EXPECT_EQ(owners[path], std::vector<QString>{owner}) << path;
        else EXPECT_TRUE(owners[path].empty()) << path;
    }
}

TEST(AppUninstallerService, DesktopApplicationsFollowTheBundles)
{
    Fixture f;
    makeBundle(f.applications, "Editor.app", "com.example.editor");
    InstalledAppSource::Roots roots;
    roots.home = f.home;
    // The user's own entry folder and a second one outside the home folder.
    roots.applicationFolders = {f.home + "/.local/share/applications", TestEnvironment::scratch("usr/applications")};
    const std::string appImage = TestEnvironment::writeFile(f.home + "/Apps/Tool.AppImage", std::string(4000, 'a'));
    // The quoted Exec points at an AppImage, so the app is its file. The icon path does not exist,
    // so the icon stays null.
    TestEnvironment::writeFile(roots.applicationFolders[0] + "/tool.desktop",
                               "[Desktop Entry]\nType=Application\nName=Tool\nIcon=/nonexistent.png\nExec=\"" + appImage + "\"\n");
    // The Exec names a program that is not there, with a field code; the app becomes kind "other"
    // and its install cannot go to the trash.
    TestEnvironment::writeFile(roots.applicationFolders[1] + "/org.example.Viewer.desktop",
                               "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer-that-is-not-installed %f\n");
    // A config folder named by the desktop file's name is Viewer's leftover.
    TestEnvironment::writeFile(f.home + "/.config/org.example.Viewer/settings.ini", std::string(20, 's'));
    // A cache folder named after the desktop file's base name is Tool's leftover.
    TestEnvironment::writeFile(f.home + "/.cache/tool/x", std::string(30, 'c'));
    f.sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };

    auto service = f.service();
    std::vector<QString> progress;
    QObject::connect(service.get(), &AppUninstallerService::changed, [&] { progress.push_back(service->scanProgress()); });
    ASSERT_TRUE(scan(*service));
    // Desktop entries have their own count, 1 of 2, and come after the bundle's line: bundles are
    // scanned first.
    EXPECT_NE(std::find(progress.begin(), progress.end(), "Scanning tool.desktop (1/2)"), progress.end());
    EXPECT_LT(std::find(progress.begin(), progress.end(), "Scanning Editor.app (1/1)"),
              std::find(progress.begin(), progress.end(), "Scanning tool.desktop (1/2)"));

    const InstalledApp* tool = find(*service, "Tool");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->kind, InstalledApp::Kind::appImage);
    EXPECT_TRUE(tool->canTrashBundle());
    EXPECT_EQ(tool->appPath, appImage);
    EXPECT_EQ(tool->appSize, 4000u);
    // A desktop app's id is its desktop file's name without ".desktop".
    EXPECT_EQ(tool->bundleId, "tool");
    EXPECT_TRUE(tool->icon.isNull());
    // The user's copy of its desktop file and its cache are its leftovers.
    EXPECT_EQ(pathsOf(*tool), (std::set<std::string>{f.home + "/.cache/tool", roots.applicationFolders[0] + "/tool.desktop"}));

    const InstalledApp* viewer = find(*service, "Viewer");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->kind, InstalledApp::Kind::other);
    EXPECT_FALSE(viewer->canTrashBundle());
    EXPECT_EQ(viewer->bundleId, "org.example.Viewer");
    // Viewer's entry lies outside the user's folder and is not a leftover, unlike Tool's entry in
    // the user's folder.
    EXPECT_EQ(pathsOf(*viewer), std::set<std::string>{f.home + "/.config/org.example.Viewer"});
}

TEST(AppUninstallerService, UninstallQuarantinesChosenLeftoversThenTrashesTheApp)
{
    Fixture f;
    makeBundle(f.applications, "Editor.app", "com.example.editor", 500);
    const std::string lib = f.home + "/Library";
    TestEnvironment::writeFile(lib + "/Caches/com.example.editor/a", std::string(300, 'a'));
    TestEnvironment::writeFile(lib + "/Application Support/Editor/b", std::string(200, 'b'));
    TestEnvironment::writeFile(lib + "/Logs/Editor/c", std::string(100, 'c'));
    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    // A copy, because uninstall takes the record out of the service's list.
    const InstalledApp editor = service->apps().at(0);
    ASSERT_EQ(editor.relatedPaths.size(), 3u);

    // Three chosen, one of which vanished meanwhile; a stray path is neither moved nor reported.
    std::set<std::string> chosen = pathsOf(editor);
    chosen.insert(f.home + "/stray");
    TestEnvironment::writeFile(f.home + "/stray", "keep me");
    // Removes the Logs leftover after the scan. Removing it fails, and it is reported by its name,
    // "Editor". The app and the two remaining leftovers give deleted 3 and free 300 + 200 +
    // appSize.
    ASSERT_EQ(::system(("rm -r '" + lib + "/Logs/Editor'").c_str()), 0);
    const auto result = await(service->uninstall(editor, true, chosen));
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(result.freedBytes, 300u + 200u + editor.appSize);
    EXPECT_EQ(result.failed, QStringList{"Editor"});
    EXPECT_EQ(f.trash->trashed(), std::vector<std::string>{editor.appPath});
    EXPECT_TRUE(service->apps().empty());
    ASSERT_EQ(f.quarantine->items().size(), 2u);
    // Each leftover that was moved becomes a quarantine item filed under the app's name.
    EXPECT_EQ(f.quarantine->items()[0].categoryName, "Uninstaller: Editor");
    EXPECT_TRUE(Paths::exists(f.home + "/stray"));
    EXPECT_FALSE(Paths::exists(lib + "/Caches/com.example.editor"));

    // A second uninstall of the same record finds nothing to take out of the list.
    const auto again = await(service->uninstall(editor, false, {}));
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(again.freedBytes, 0u);
    EXPECT_TRUE(again.failed.isEmpty());
}

TEST(AppUninstallerService, BundleOnlyAndATrashThatFails)
{
    Fixture f;
    makeBundle(f.applications, "Editor.app", "com.example.editor", 500);
    makeBundle(f.applications, "Other.app", "com.example.other", 10);
    TestEnvironment::writeFile(f.home + "/Library/Caches/com.example.editor/a", std::string(300, 'a'));
    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    const InstalledApp editor = *find(*service, "Editor");

    // From here the fake trash answers every request with this error.
    f.trash->error = QStringLiteral("The Trash is full");
    LogCapture log;
    // No leftovers are chosen, so the cache stays. The failure names the bundle's file and is
    // logged with its path and the trash's error.
    const auto result = await(service->uninstall(editor, true, {}));
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.freedBytes, 0u);
    EXPECT_EQ(result.failed, QStringList{"Editor.app"});
    EXPECT_EQ(log.messages("com.tarnby.app.cleaner"),
              QStringList{"Failed to trash " + QString::fromStdString(editor.appPath) + ": The Trash is full"});
    // Editor leaves the list even though its bundle could not be trashed.
    EXPECT_EQ(names(*service), std::vector<QString>{"Other"});
    EXPECT_TRUE(f.quarantine->items().empty());

    f.trash->error.reset();
    const InstalledApp other = *find(*service, "Other");
    // Bundle only: one deletion, and it frees exactly the bundle's size.
    const auto bundleOnly = await(service->uninstall(other, true, {}));
    EXPECT_EQ(bundleOnly.deleted, 1);
    EXPECT_EQ(bundleOnly.freedBytes, other.appSize);
}

TEST(AppUninstallerService, APackagedAppKeepsItsInstallation)
{
    Fixture f;
    InstalledApp app;
    app.name = "Viewer";
    app.kind = InstalledApp::Kind::debianPackage;
    app.appPath = "/usr/share/applications/viewer.desktop";
    app.appSize = 1000;
    RelatedFile settings;
    TestEnvironment::writeFile(f.home + "/.config/viewer/x", "12345");
    settings.path = f.home + "/.config/viewer";
    settings.name = "viewer";
    settings.size = 5;
    // Records the folder as it is now; the uninstall acts on a leftover only while it still
    // matches what was recorded.
    settings.found = WalkedItem::ofPath(settings.path);
    app.relatedPaths = {settings};
    auto service = f.service();

    // A package install is not trashed and not reported as failed even with the app included; only
    // the chosen settings folder counts.
    const auto result = await(service->uninstall(app, true, {settings.path}));
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.freedBytes, 5u);
    EXPECT_TRUE(f.trash->trashed().empty());
    EXPECT_TRUE(result.failed.isEmpty());
}

TEST(AppUninstallerService, OnlyBundlesAndTheUsersAppImagesMayGoToTheTrash)
{
    Fixture f;
    const std::string bundle = makeBundle(f.applications, "Editor.app", "com.example.editor");
    const std::string nested = makeBundle(f.applications + "/Utilities", "Inner.app", "com.example.inner");
    const std::string appImage = TestEnvironment::writeFile(f.home + "/Apps/Tool.AppImage", "a");
    const std::string linked = f.home + "/Apps/Linked.AppImage";
    ASSERT_EQ(::symlink(appImage.c_str(), linked.c_str()), 0);
    const std::string outside = TestEnvironment::writeFile(TestEnvironment::scratch("opt") + "/Out.AppImage", "a");
    const std::string fileNamedApp = TestEnvironment::writeFile(f.applications + "/Fake.app", "not a bundle");
    const std::string othersAppImage = TestEnvironment::writeFile(f.home + "/Apps/Others.AppImage", "a");
    // Gives the file another owner, so it is no longer the user's own AppImage.
    ASSERT_EQ(::chown(othersAppImage.c_str(), 65534, 65534), 0);
    const std::string lowerCase = TestEnvironment::writeFile(f.home + "/Apps/tool.appimage", "a");
    auto service = f.service();
    const struct {
        std::string path;
        bool allowed;
    } cases[] = {
        {bundle, true},          {appImage, true},        {lowerCase, true},       {nested, false},         {linked, false},
        {outside, false},        {fileNamedApp, false},   {othersAppImage, false}, {"/etc/passwd", false},
        {f.home, false},         {f.applications, false},
    };
    // An empty refusal means allowed. The AppImage suffix matches in any case, unlike ".app".
    // Nested bundles, links, files outside the home folder, plain files named ".app", other
    // owners' files, and the home and Applications folders themselves are refused.
    for (const auto& c : cases) EXPECT_EQ(service->trashRefusal(c.path).isEmpty(), c.allowed) << c.path;

    LogCapture log;
    InstalledApp stray;
    stray.name = "Stray";
    stray.appPath = outside;
    stray.kind = InstalledApp::Kind::bundle;
    // The record says bundle, but its path lies outside the allowed places: uninstall refuses it
    // by path, reports its file name and logs kTrashRefused.
    const auto result = await(service->uninstall(stray, true, {}));
    EXPECT_EQ(result.failed, QStringList{"Out.AppImage"});
    EXPECT_TRUE(f.trash->trashed().empty());
    EXPECT_TRUE(log.contains("com.tarnby.app.cleaner", AppUninstallerService::kTrashRefused));
}

// An AppImage kept directly in ~/Applications is an app there without a desktop file, named after
// its file; one a desktop file runs is listed once, under the entry's name.
TEST(AppUninstallerService, TheUsersAppImagesInTheApplicationsFolderAreListed)
{
    Fixture f;
    const std::string apps = f.home + "/Applications";
    const std::string foo = TestEnvironment::writeFile(apps + "/Foo-1.2-x86_64.AppImage", std::string(1500, 'f'));
    const std::string bar = TestEnvironment::writeFile(apps + "/bar.appimage", std::string(800, 'b'));
    const std::string named = TestEnvironment::writeFile(apps + "/Named.AppImage", std::string(600, 'n'));
    // In a subfolder, not directly in ~/Applications, so it is not listed.
    TestEnvironment::writeFile(apps + "/sub/Deeper.AppImage", "d");
    const std::string others = TestEnvironment::writeFile(apps + "/Others.AppImage", "o");
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    // A link to Foo's file is not listed a second time.
    ASSERT_EQ(::symlink(foo.c_str(), (apps + "/Linked.AppImage").c_str()), 0);
    // The system Applications folder is not searched for AppImages.
    TestEnvironment::writeFile(f.applications + "/System.AppImage", "s");  // not in the home folder
    TestEnvironment::writeFile(apps + "/notes.txt", "x");
    InstalledAppSource::Roots roots;
    roots.home = f.home;
    roots.applicationFolders = {f.home + "/.local/share/applications"};
    // This entry runs Named.AppImage, so that file is listed once, under the entry's name.
    TestEnvironment::writeFile(roots.applicationFolders[0] + "/named.desktop",
                               "[Desktop Entry]\nType=Application\nName=Named App\nExec=" + named + "\n");
    // A config folder named after the file without its extension is Foo's leftover.
    TestEnvironment::writeFile(f.home + "/.config/Foo-1.2-x86_64/state", std::string(40, 's'));
    f.sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };

    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    std::vector<QString> names;
    for (const InstalledApp& app : service->apps()) names.push_back(app.name);
    // Sorted, since this test checks which apps are listed and not their ranking.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"Foo-1.2-x86_64", "Named App", "bar"}));
    const struct {
        const char* name;
        std::string path;
        uint64_t size;
    } cases[] = {{"Foo-1.2-x86_64", foo, 1500}, {"bar", bar, 800}, {"Named App", named, 600}};
    for (const auto& c : cases) {
        const InstalledApp* app = find(*service, c.name);
        ASSERT_TRUE(app) << c.name;
        EXPECT_EQ(app->kind, InstalledApp::Kind::appImage) << c.name;
        EXPECT_TRUE(app->canTrashBundle()) << c.name;
        EXPECT_EQ(app->appPath, c.path) << c.name;
        EXPECT_EQ(app->appSize, c.size) << c.name;
    }
    const InstalledApp fooApp = *find(*service, "Foo-1.2-x86_64");
    EXPECT_EQ(pathsOf(fooApp), std::set<std::string>{f.home + "/.config/Foo-1.2-x86_64"});

    // "Include app" takes it to the Trash and frees its size.
    const auto result = await(service->uninstall(fooApp, true, {}));
    EXPECT_TRUE(result.failed.isEmpty());
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.freedBytes, 1500u);
    EXPECT_EQ(f.trash->trashed(), std::vector<std::string>{foo});
}

TEST(AppUninstallerService, TheRealTrashTakesABundle)
{
    Fixture f;
    // Real file operations, so the bundle goes into the Trash under the fixture's home instead of
    // the fake one.
    f.sources.files = AppUninstallerService::defaultSources().files;
    const std::string bundle = makeBundle(f.applications, "Editor.app", "com.example.editor");
    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    // trashApp gives a future holding an error text; an empty text means the bundle was moved.
    const QString error = [&] {
        auto future = service->trashApp(*find(*service, "Editor"));
        TestEnvironment::waitUntil([&] { return future.isFinished(); });
        return future.result();
    }();
    EXPECT_EQ(error, "");
    EXPECT_FALSE(Paths::exists(bundle));
    EXPECT_TRUE(Paths::isDirectory(f.home + "/.local/share/Trash/files/Editor.app"));
}

TEST(AppUninstallerService, OnlyWhatDiscoveryFoundIsRemoved)
{
    Fixture f;
    f.sources.files = AppUninstallerService::defaultSources().files;
    makeBundle(f.applications, "Editor.app", "com.example.editor", 500);
    const std::string lib = f.home + "/Library";
    TestEnvironment::writeFile(lib + "/Caches/com.example.editor/a", std::string(300, 'a'));
    TestEnvironment::writeFile(lib + "/Application Support/Editor/b", std::string(200, 'b'));
    // The preferences file named by the id is the third leftover.
    const std::string prefs = TestEnvironment::writeFile(lib + "/Preferences/com.example.editor.plist", std::string(40, 'p'));
    auto service = f.service();
    ASSERT_TRUE(scan(*service));
    const InstalledApp editor = *find(*service, "Editor");
    ASSERT_EQ(editor.relatedPaths.size(), 3u);

    // After the scan: the Caches folder and the Applications folder become links to copies of
    // themselves, the support folder is replaced by another of its name, the preferences file is
    // rewritten in place.
    LinkSwap caches(lib + "/Caches");
    caches.swapNow();
    // The support folder is replaced by a new one with the same name and a same-sized file.
    ASSERT_EQ(::rename((lib + "/Application Support/Editor").c_str(), (lib + "/Application Support/Old").c_str()), 0);
    TestEnvironment::writeFile(lib + "/Application Support/Editor/b", std::string(200, 'n'));
    // One byte longer: a file changed in place counts as changed too.
    TestEnvironment::writeFile(prefs, std::string(41, 'q'));
    LinkSwap applications(f.applications);
    applications.swapNow();

    LogCapture log;
    const auto result = await(service->uninstall(editor, true, pathsOf(editor)));
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.freedBytes, 0u);
    QStringList failed;
    for (const RelatedFile& file : editor.relatedPaths) failed << Paths::display(file.name);
    failed << "Editor.app";
    // Every leftover is reported by its display name, followed by the bundle, and nothing is
    // deleted or freed.
    EXPECT_EQ(result.failed, failed);
    EXPECT_EQ(log.messages("com.tarnby.app.cleaner"),
              QStringList{"Failed to trash " + QString::fromStdString(editor.appPath) +
                          ": “Editor.app” changed since the scan and was left in place."});
    // The folders reached through the links were left alone.
    EXPECT_TRUE(caches.sentinelUntouched());
    EXPECT_TRUE(applications.sentinelUntouched());
    EXPECT_TRUE(Paths::exists(lib + "/Application Support/Editor/b"));
    EXPECT_TRUE(Paths::exists(prefs));
    // The bundle is still whole in the folder LinkSwap set aside.
    EXPECT_TRUE(Paths::exists(f.applications + ".moved-away/Editor.app/Contents/Info.plist"));
    EXPECT_TRUE(f.quarantine->items().empty());
    EXPECT_FALSE(Paths::exists(f.home + "/.local/share/Trash/files/Editor.app"));
}

TEST(AppUninstallerService, AnAppInsideItsOwnLeftoverFolderIsNotALeftover)
{
    Fixture f;
    f.sources.files = AppUninstallerService::defaultSources().files;
    InstalledAppSource::Roots roots;
    roots.home = f.home;
    roots.applicationFolders = {f.home + "/.local/share/applications"};
    const std::string data = f.home + "/.local/share";
    // Bar's file sits in a folder named like a Bar leftover; because that folder holds the app, it
    // is not a leftover.
    const std::string bar = TestEnvironment::writeFile(data + "/Bar/Bar.AppImage", std::string(4000, 'a'));
    TestEnvironment::writeFile(data + "/Bar/settings.json", std::string(50, 's'));
    const std::string baz = TestEnvironment::writeFile(data + "/Baz.AppImage", std::string(3000, 'z'));
    const std::string barCache = TestEnvironment::writeFile(f.home + "/.cache/bar/x", std::string(30, 'c'));
    const std::string entries = roots.applicationFolders[0];
    TestEnvironment::writeFile(entries + "/bar.desktop", "[Desktop Entry]\nType=Application\nName=Bar\nExec=\"" + bar + "\"\n");
    TestEnvironment::writeFile(entries + "/baz.desktop", "[Desktop Entry]\nType=Application\nName=Baz\nExec=\"" + baz + "\"\n");
    f.sources.desktopApps = [roots] { return std::make_unique<InstalledAppSource>(roots); };
    auto service = f.service();
    ASSERT_TRUE(scan(*service));

    // Neither the folder holding Bar nor Baz's own file is a leftover, and no size counts twice.
    const InstalledApp barApp = *find(*service, "Bar");
    const std::string barEntry = entries + "/bar.desktop";
    EXPECT_EQ(pathsOf(barApp), (std::set<std::string>{f.home + "/.cache/bar", barEntry}));
    EXPECT_EQ(barApp.appSize, 4000u);
    // The 4000 bytes count once, as the app, plus the 30-byte cache and the entry file.
    EXPECT_EQ(barApp.totalSize(), 4000u + 30u + AppUninstallerService::calcFileSize(barEntry));
    EXPECT_EQ(pathsOf(*find(*service, "Baz")), std::set<std::string>{entries + "/baz.desktop"});

    // The whole uninstall: the app to the Trash, its leftovers to the quarantine, nothing failed.
    const auto result = await(service->uninstall(barApp, true, pathsOf(barApp)));
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(", ").toStdString();
    // The app, its cache and its desktop entry.
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(result.freedBytes, barApp.totalSize());
    EXPECT_TRUE(Paths::exists(data + "/Trash/files/Bar.AppImage"));
    // The folder holding the app was not taken, so its other file stays.
    EXPECT_TRUE(Paths::exists(data + "/Bar/settings.json"));
    EXPECT_FALSE(Paths::exists(barCache));

    // The data folder reached through a link: its entry holding the app is still not a leftover.
    const std::string linked = f.home + "/linked-share";
    ASSERT_EQ(::symlink(data.c_str(), linked.c_str()), 0);
    ::setenv("XDG_DATA_HOME", linked.c_str(), 1);
    auto again = f.service();
    ASSERT_TRUE(scan(*again));
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(pathsOf(*find(*again, "Baz")), std::set<std::string>{linked + "/applications/baz.desktop"});
}

TEST(AppUninstallerService, AScanOutlivesItsScreen)
{
    Fixture f;
    makeBundle(f.applications, "Editor.app", "com.example.editor");
    auto service = f.service();
    // Watches the service's lifetime without keeping it alive.
    std::weak_ptr<AppUninstallerService> weak = service;
    service->scanInstalledApps();
    service.reset();
    // Either the scan had not begun (and ends doing nothing) or it holds the service to its end.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return weak.expired(); }));
}
