// Login apps: the listing's parser, the merge of a refresh, the scripts sent, the sentences, the
// cache file; and the autostart stand-in that answers the scripts over fixture folders.
#include "StartupFixture.h"

#include "platform/AppleScriptStandIn.h"
#include "platform/DesktopEntry.h"
#include "platform/LoginItemScripts.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Reads a whole file as text; a file that can't be opened yields an empty string, so a missing
// cache or entry shows up as a decode failure or a mismatch rather than an exception.
std::string readText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}
std::vector<QString> names(const std::vector<BackgroundLoginItem>& items)
{
    std::vector<QString> out;
    for (const auto& i : items) out.push_back(i.name);
    return out;
}
// Returns only the permission bits (07777 masks off the file-type bits); if stat fails the
// zero-initialised struct gives 0, which no expected mode matches.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}
}  // namespace

// Each listing line is "name||path"; the name and path are trimmed, a line with no name is
// dropped, a line without "||" is a name alone, and anything after a second "||" is ignored.
TEST(LoginApps, ParsingTheListing)
{
    const std::string bin = TestEnvironment::scratch("apps");
    const std::string present = TestEnvironment::writeFile(bin + "/present", "");
    // The last line's path is a file that exists, so it is the one entry with a path that is not
    // orphaned; the first line's path does not exist.
    const auto items = StartupItemsService::parseLoginItemLines(
        "Acme Agent||/Applications/Acme.app/Contents/Library/LoginItems/Acme Agent.app\n"
        "\tNo Path \t||\n"
        "  ||  \n"
        "\n"
        "Bare line\n"
        "Here||" + QString::fromStdString(present) + "||ignored\n");
    // "  ||  " trims to an empty name and the empty line has none, so both are skipped and four of
    // the six lines remain.
    ASSERT_EQ(names(items), (std::vector<QString>{"Acme Agent", "No Path", "Bare line", "Here"}));
    EXPECT_EQ(items[0].executablePath, "/Applications/Acme.app/Contents/Library/LoginItems/Acme Agent.app");
    EXPECT_TRUE(items[0].isOrphaned);
    // "No Path" and "Bare line" have no path at all, so neither can be orphaned: orphaned needs a
    // path that is missing on disk.
    for (size_t i : {1u, 2u}) {
        EXPECT_FALSE(items[i].executablePath.has_value());
        EXPECT_FALSE(items[i].bundleIdentifier.has_value());
        EXPECT_FALSE(items[i].isOrphaned);
    }
    EXPECT_FALSE(items[3].isOrphaned);
    for (const auto& i : items) {
        EXPECT_EQ(i.kind, BackgroundLoginItem::Kind::app);
        EXPECT_TRUE(i.isEnabled);
        EXPECT_FALSE(i.developer.has_value());
    }
}

// The service reads the shared clock for the refresh date, so the manual clock is installed before
// the service is built and removed at the end.
TEST(LoginApps, RefreshKeepsSwitchedOffAppsAndSortsByName)
{
    StartupFixture f;
    ManualClock clock;
    Clock::setShared(&clock);
    StartupItemsService service(f.roots(), f.sources());

    // "Alpha" and "alpha" differ only in case and both are kept; the expected order puts "beta"
    // before "Old", so the names are not compared byte by byte.
    f.scriptOutput = "beta||\nAlpha||\nalpha||\nSync||\nOld||\n";
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    EXPECT_EQ(f.scripts.back(), LoginItemScripts::listing());
    EXPECT_EQ(names(service.backgroundItems()), (std::vector<QString>{"Alpha", "alpha", "beta", "Old", "Sync"}));
    // A successful refresh stamps the refresh date with the clock's current time; the clock is
    // advanced before the next refresh so a later stamp would differ.
    EXPECT_EQ(service.btmRefreshDate(), clock.now());

    // Switch Sync off; Old disappears from the listing while still on; Sync is kept while absent.
    ASSERT_TRUE(await([&](auto done) { service.setLoginApp(service.backgroundItems()[4], false, done); }));
    EXPECT_EQ(f.scripts.back(), "tell application \"System Events\" to delete login item \"Sync\"");
    f.scriptOutput = "beta||\n";
    clock.advance(60);
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    // "Old" was on and is no longer reported, so it is dropped; "Sync" was switched off by the
    // service, so it survives the refresh as a disabled entry.
    EXPECT_EQ(names(service.backgroundItems()), (std::vector<QString>{"beta", "Sync"}));
    EXPECT_FALSE(service.backgroundItems()[1].isEnabled);
    // Reported again: only the new, enabled entry remains.
    f.scriptOutput = "Sync||\n";
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    // Once the listing reports "Sync" again, the kept switched-off entry is replaced rather than
    // shown twice.
    ASSERT_EQ(names(service.backgroundItems()), (std::vector<QString>{"Sync"}));
    EXPECT_TRUE(service.backgroundItems()[0].isEnabled);

    // A failed listing changes nothing but the sentence.
    const QUuid id = service.backgroundItems()[0].id;
    f.scriptFailure = "System Events got an error";
    // The await still succeeds because the completion runs on failure too; only lastError reports
    // the failure.
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    EXPECT_EQ(service.lastError(), StartupItemsService::kReadLoginAppsFailed);
    // The unchanged id shows the list was left as it was, not rebuilt from an empty listing.
    EXPECT_EQ(service.backgroundItems()[0].id, id);
    // The clock is a local of this test; leaving it installed would leave the shared pointer
    // dangling for later tests.
    Clock::setShared(nullptr);
}

// Covers how names and paths are put into the scripts, what switching off writes to the cache
// file, and how script failures become the sentences in lastError.
TEST(LoginApps, SwitchingScriptsAndSentences)
{
    StartupFixture f;
    const std::string suiteApp = TestEnvironment::scratch("Applications/Suite.app");
    const std::string suite = suiteApp + "/Contents/MacOS/helper";
    StartupItemsService service(f.roots(), f.sources());
    // The first name holds a double quote and a backslash, which must be escaped inside the
    // script's string; "Ghost" has no path.
    f.scriptOutput = "Say \"hi\" \\ now||\nHelper||" + suite + "\nGhost||\n";
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    // Looks an item up by name in the current list each time, since switching replaces items; an
    // unknown name gives a default item.
    auto app = [&](const QString& name) {
        for (const auto& i : service.backgroundItems())
            if (i.name == name) return i;
        return BackgroundLoginItem{};
    };

    const QUuid oldId = app(QStringLiteral("Say \"hi\" \\ now")).id;
    ASSERT_TRUE(await([&](auto done) { service.setLoginApp(app(QStringLiteral("Say \"hi\" \\ now")), false, done); }));
    // Inside the script string the quote becomes \" and the backslash \\, so the name reaches the
    // script unchanged.
    EXPECT_EQ(f.scripts.back(), R"(tell application "System Events" to delete login item "Say \"hi\" \\ now")");
    const BackgroundLoginItem switched = app(QStringLiteral("Say \"hi\" \\ now"));
    EXPECT_FALSE(switched.isEnabled);
    // Switching off puts a new item with a new id in place of the old one, so callers must not
    // hold on to the old id.
    EXPECT_NE(switched.id, oldId);
    const auto cache = StartupItemsService::decodeCache(readText(StartupItemsService::cachePath()));
    ASSERT_TRUE(cache.has_value());
    // Sorted by name the three items are Ghost, Helper and the quoted name, so the switched item
    // is at index 2.
    ASSERT_EQ(cache->items.size(), 3u);
    EXPECT_EQ(cache->items[2].name, switched.name);
    EXPECT_FALSE(cache->items[2].isEnabled);
    // The cache file is readable by its owner only, and its folder is made with owner-only access
    // as well.
    EXPECT_EQ(modeOf(StartupItemsService::cachePath()), 0600u);
    EXPECT_EQ(modeOf(Paths::parentPath(StartupItemsService::cachePath())), 0700u);

    // A helper inside an application's bundle comes back as the application.
    ASSERT_TRUE(await([&](auto done) { service.setLoginApp(app(QStringLiteral("Helper")), true, done); }));
    // The helper's path lies under Suite.app/Contents/MacOS, so the script names the enclosing
    // .app folder rather than the helper itself.
    EXPECT_EQ(f.scripts.back(), "tell application \"System Events\" to make new login item at end with properties {path:\"" +
                                    suiteApp + "\", hidden:false}");

    // Nothing on disk: the entry is asked for by name, and none of that name is the locate sentence.
    f.scriptFailure = AppleScriptStandIn::kNoSuchNameFormat.arg(QStringLiteral("Ghost")).toStdString();
    ASSERT_TRUE(await([&](auto done) { service.setLoginApp(app(QStringLiteral("Ghost")), true, done); }));
    EXPECT_EQ(f.scripts.back(), LoginItemScripts::makeNamedItem(QStringLiteral("Ghost")));
    EXPECT_EQ(f.scripts.back(),
              "tell application \"System Events\" to make new login item at end with properties {name:\"Ghost\", hidden:false}");
    EXPECT_EQ(service.lastError(), StartupItemsService::kLocateFailedFormat.arg(QStringLiteral("Ghost")));
    f.scriptFailure.reset();

    struct Case {
        std::string failure;
        QString sentence;
    };
    // Authorisation failures, matched in either case as the second text shows, become the
    // automation sentence; any other failure text is passed on as it is.
    for (const Case& c : {Case{"execution error: Not authorized (-1743)", StartupItemsService::kAutomationSentence},
                          Case{"osascript is NOT ALLOWED assistive access", StartupItemsService::kAutomationSentence},
                          Case{"Can't get login item", QStringLiteral("Can't get login item")}}) {
        f.scriptFailure = c.failure;
        const BackgroundLoginItem before = app(QStringLiteral("Helper"));
        ASSERT_TRUE(await([&](auto done) { service.setLoginApp(before, false, done); }));
        EXPECT_EQ(service.lastError(), c.sentence);
        // A failed switch leaves the item in place with the same id, and the service is no longer
        // busy once it has finished.
        EXPECT_EQ(app(QStringLiteral("Helper")).id, before.id);
        EXPECT_FALSE(service.isWorking());
    }
}

// A cache file that does not decode is renamed with an ".unreadable-" marker in its name before a
// new cache is written beside it.
TEST(LoginApps, AnUnreadableCacheIsSetAsideBeforeSaving)
{
    StartupFixture f;
    // Written before the service is built, so the unreadable file is already there when the
    // service first touches the cache.
    TestEnvironment::writeFile(StartupItemsService::cachePath(), "{ not the cache");
    StartupItemsService service(f.roots(), f.sources());
    f.scriptOutput = "One||\n";
    ASSERT_TRUE(await([&](auto done) { service.refreshLoginApps(done); }));
    EXPECT_TRUE(StartupItemsService::decodeCache(readText(StartupItemsService::cachePath())).has_value());
    const QStringList aside = QDir(QString::fromStdString(Paths::parentPath(StartupItemsService::cachePath())))
                                  .entryList({QStringLiteral("*.unreadable-*")});
    // Exactly one set-aside copy shows the unreadable file was moved once, not copied again or
    // overwritten.
    ASSERT_EQ(aside.size(), 1);
}

// Opening the login items settings creates the autostart folder under ~/.config when it is missing
// and asks the platform to show it.
TEST(LoginApps, OpenSettingsMakesAndShowsTheAutostartFolder)
{
    StartupFixture f;
    const std::string config = f.home + "/.config";
    const std::string autostart = config + "/autostart";
    StartupItemsService service(f.roots(), f.sources());
    // Removing ~/.config makes the service create both levels of the folder.
    ASSERT_EQ(QDir(QString::fromStdString(config)).removeRecursively(), true);
    service.openLoginItemsSettings();
    EXPECT_EQ(f.openedFolders, (std::vector<std::string>{autostart}));
    EXPECT_TRUE(Paths::isDirectory(autostart));
    // Both new folders are created with owner-only access.
    EXPECT_EQ(modeOf(config), 0700u);
    EXPECT_EQ(modeOf(autostart), 0700u);

    // Folders already there keep their modes.
    ASSERT_EQ(::chmod(autostart.c_str(), 0755), 0);
    service.openLoginItemsSettings();
    EXPECT_EQ(modeOf(autostart), 0755u);
    EXPECT_EQ(f.openedFolders.size(), 2u);
}

// --- the autostart stand-in ---------------------------------------------------------------------

namespace {
struct Autostart {
    std::string user = TestEnvironment::home() + "/.config/autostart";
    std::string system = TestEnvironment::scratch("etc/xdg/autostart");
    std::string bin = TestEnvironment::scratch("usr/bin");
    AppleScriptStandIn standIn{{user, {system}}, [this](const std::string& name) -> std::optional<std::string> {
                                   const std::string p = bin + "/" + name;
                                   if (Paths::exists(p)) return p;
                                   return std::nullopt;
                               }};

    // Writes an Application desktop entry with the given extra keys and returns its path.
    std::string entry(const std::string& folder, const std::string& id, const std::string& keys) const
    {
        return TestEnvironment::writeFile(folder + "/" + id, "[Desktop Entry]\nType=Application\n" + keys);
    }
    std::string run(const std::string& script) const { return standIn.run(script); }
    std::string failure(const std::string& script) const
    {
        try {
            standIn.run(script);
        } catch (const ShellRunner::CommandError& e) {
            return e.output;
        }
        return "(no failure)";
    }
};
}  // namespace

// Entries that are hidden, disabled or of another type are not listed; a user file hides the
// system file of the same name; the program is the first word of Exec, quotes removed, bare names
// looked up in bin.
TEST(AutostartStandIn, ListingHonoursOverridesAndSwitches)
{
    Autostart a;
    TestEnvironment::writeFile(a.bin + "/tray", "");
    // "tray" is found in bin, and its arguments, the %U field code among them, are dropped from
    // the listed path.
    a.entry(a.system, "tray.desktop", "Name=Tray\nExec=tray --start %U\n");
    a.entry(a.system, "hidden.desktop", "Name=Hidden\nExec=/usr/bin/x\nHidden=true\n");
    a.entry(a.system, "gnome-off.desktop", "Name=Off\nExec=/usr/bin/x\nX-GNOME-Autostart-enabled=false\n");
    a.entry(a.system, "overridden.desktop", "Name=System copy\nExec=/usr/bin/sys\n");
    // The user copy wins over the system file of the same name, and the quoted program path keeps
    // its space.
    a.entry(a.user, "overridden.desktop", "Name=User copy\nExec=\"/opt/My App/run\" --x\n");
    // "not-installed" is not in bin, so the entry is listed with an empty path rather than left
    // out.
    a.entry(a.user, "missing.desktop", "Name=Missing\nExec=not-installed\n");
    // The file holds four backslashes; the desktop-entry string escape halves them to two and the
    // Exec quoting halves them again, giving the single backslash in the listing.
    a.entry(a.user, "quoted.desktop", "Name=Quoted\nExec=\"/opt/a \\\\\\\\ b/run\"\n");
    // A name with a newline (\n decoded by the entry reader) or with "||" is left out of the
    // listing, since either would break the "name||path" lines.
    a.entry(a.user, "twolines.desktop", "Name=Two\\nLines\nExec=/usr/bin/x\n");
    a.entry(a.user, "pipes.desktop", "Name=A||B\nExec=/usr/bin/x\n");
    TestEnvironment::writeFile(a.user + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n");

    // The user folder's entries come first, then the system folder's, each in file-name order.
    EXPECT_EQ(a.run(LoginItemScripts::listing()), "Missing||\n"
                                                  "User copy||/opt/My App/run\n"
                                                  "Quoted||/opt/a \\ b/run\n"
                                                  "Tray||" + a.bin + "/tray\n");
    EXPECT_EQ(a.failure("tell application \"Finder\" to quit"), AppleScriptStandIn::kUnknownScript.toStdString());
}

// Switching off writes Hidden=true, into the user's own file or into a new user copy of a system
// file; switching on clears it again; a program that no entry starts gets a file under a name not
// yet taken.
TEST(AutostartStandIn, DeleteHidesAndMakeSwitchesBackWithoutDeletingOrOverwriting)
{
    Autostart a;
    const std::string system = a.entry(a.system, "sys.desktop", "Name=Sys\nExec=/usr/bin/sys\n");
    const std::string mine = a.entry(a.user, "mine.desktop", "Name=Mine\nExec=/usr/bin/mine\nComment=keep me\n\n[Other]\nHidden=x\n");

    // The system file is never written; a user copy of the same file name with Hidden=true hides
    // it.
    a.run(LoginItemScripts::deleteItem(QStringLiteral("Sys")));
    EXPECT_EQ(readText(system), "[Desktop Entry]\nType=Application\nName=Sys\nExec=/usr/bin/sys\n");  // untouched
    EXPECT_EQ(DesktopEntry::read(a.user + "/sys.desktop")->hidden(), true);  // a user copy hides it
    a.run(LoginItemScripts::deleteItem(QStringLiteral("Mine")));
    // Hidden=true is added at the end of the [Desktop Entry] group, before the blank line and the
    // [Other] group, whose own Hidden key is left alone.
    EXPECT_EQ(readText(mine), "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/mine\nComment=keep me\n"
                              "Hidden=true\n\n[Other]\nHidden=x\n");
    EXPECT_EQ(a.run(LoginItemScripts::listing()), "");

    // Switching on by program finds the hidden entries by their Exec and clears Hidden, in the
    // user's own file and in the user copy of the system file alike.
    a.run(LoginItemScripts::makeItem("/usr/bin/mine"));
    EXPECT_FALSE(DesktopEntry::read(mine)->hidden());
    a.run(LoginItemScripts::makeItem("/usr/bin/sys"));
    EXPECT_EQ(a.run(LoginItemScripts::listing()), "Mine||/usr/bin/mine\nSys||/usr/bin/sys\n");
    // The program is already started, so no third file appears in the user folder.
    a.run(LoginItemScripts::makeItem("/usr/bin/sys"));  // already on: nothing new
    EXPECT_EQ(QDir(QString::fromStdString(a.user)).entryList(QDir::Files).size(), 2);

    // A program nobody starts gets a new file of its own, never over the user's.
    a.entry(a.user, "new tool.desktop", "Name=Taken\nExec=/usr/bin/other\n");
    // "new tool.desktop" is taken by an entry for another program, so a "-2" suffix is added and
    // the entry's name is the program's file name.
    a.run(LoginItemScripts::makeItem("/opt/x/new tool"));
    const auto made = DesktopEntry::read(a.user + "/new tool-2.desktop");
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->program(), "/opt/x/new tool");
    EXPECT_EQ(made->name(), QStringLiteral("new tool"));
    EXPECT_EQ(DesktopEntry::read(a.user + "/new tool.desktop")->name(), QStringLiteral("Taken"));
}

// Each path is quoted for Exec and parsed back; spaces, $, backticks, quotes, backslashes, % and
// apostrophes all survive unchanged.
TEST(AutostartStandIn, ExecQuotingRoundTrips)
{
    for (const std::string path : {"/opt/plain/run", "/opt/a b/run", "/opt/$HOME `x` \"q\" \\ 100%/run", "/opt/it's/run"}) {
        const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=" + AppleScriptStandIn::quotedExecArgument(path) + "\n");
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->program(), path);
    }
}

// A request that matches more than one entry fails with a sentence saying so and writes nothing.
TEST(AutostartStandIn, AmbiguousRequestsChangeNothingAndSayWhy)
{
    StartupFixture f;
    Autostart a;
    const std::string flatpak = TestEnvironment::writeFile(a.bin + "/flatpak", "");
    // Both entries run the same program with different arguments, so a switch-on by that program
    // matches two entries.
    a.entry(a.user, "org.example.App.desktop", "Name=App\nExec=" + flatpak + " run org.example.App\nHidden=true\n");
    a.entry(a.user, "org.example.Other.desktop", "Name=Other\nExec=" + flatpak + " run org.example.Other\nHidden=true\n");
    a.entry(a.user, "one.desktop", "Name=Twin\nExec=/usr/bin/one\n");
    a.entry(a.user, "two.desktop", "Name=Twin\nExec=/usr/bin/two\n");
    const std::string before = readText(a.user + "/org.example.App.desktop");

    auto sources = f.sources();
    sources.runAppleScript = [&](const std::string& script) { return a.run(script); };
    StartupItemsService service(f.roots(), sources);
    BackgroundLoginItem app;
    app.id = QUuid::createUuid();
    app.name = QStringLiteral("App");
    app.executablePath = flatpak;
    app.isEnabled = false;
    ASSERT_TRUE(await([&](auto done) { service.setLoginApp(app, true, done); }));
    // The several-programs failure reaches lastError, and the file's bytes are the same as before
    // the request.
    EXPECT_EQ(service.lastError(), AppleScriptStandIn::kSeveralProgramsFormat.arg(QString::fromStdString(flatpak)));
    EXPECT_EQ(readText(a.user + "/org.example.App.desktop"), before);

    // Two entries share the name "Twin", so a delete by name fails and neither file gets Hidden.
    EXPECT_EQ(a.failure(LoginItemScripts::deleteItem(QStringLiteral("Twin"))),
              AppleScriptStandIn::kSeveralNamesFormat.arg(QStringLiteral("Twin")).toStdString());
    EXPECT_FALSE(DesktopEntry::read(a.user + "/one.desktop")->hidden());
}

namespace {
// Sets an environment variable for one scope; unset when `value` is nothing.
class ScopedVariable {
public:
    // The previous value is copied into a string at once, before setenv can replace the memory
    // getenv pointed to; `name` is kept as a pointer, so it must outlive the object.
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Restores the value seen at construction, or unsets the variable if it had none.
    ~ScopedVariable()
    {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};
}  // namespace

// OnlyShowIn, NotShowIn and TryExec decide which entries the desktop starts; the program and the
// TryExec name are looked up on PATH the same way.
TEST(AutostartStandIn, ListsOnlyWhatThisDesktopStarts)
{
    // TryExec and bare Exec names are looked up on PATH, which is set to this folder alone; "tool"
    // is executable and "plain" is not.
    const std::string bin = TestEnvironment::scratch("usr/bin");
    const std::string tool = TestEnvironment::writeFile(bin + "/tool", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    const std::string plain = TestEnvironment::writeFile(bin + "/plain", "not executable");
    ASSERT_EQ(::chmod(plain.c_str(), 0644), 0);
    const ScopedVariable path("PATH", bin);
    const std::optional<std::string> unset;

    // A desktop list that is unset or empty passes only entries without OnlyShowIn; names compare
    // case-sensitively; empty names in the list are skipped, and the first listed name found in
    // OnlyShowIn or NotShowIn decides; TryExec passes when empty or when it names an executable
    // file, absolute or found on PATH.
    const struct {
        std::optional<std::string> desktops;
        std::string keys;
        bool listed;
    } cases[] = {
        {unset, "", true},
        {unset, "OnlyShowIn=GNOME;\n", false},
        {unset, "NotShowIn=KDE;\n", true},
        {"", "OnlyShowIn=GNOME;\n", false},
        {"GNOME", "OnlyShowIn=GNOME;\n", true},
        {"GNOME", "OnlyShowIn=KDE;XFCE;\n", false},
        {"GNOME", "NotShowIn=GNOME;\n", false},
        {"GNOME", "NotShowIn=KDE;\n", true},
        {"gnome", "OnlyShowIn=GNOME;\n", false},  // names compare exactly
        {"GNOME", "OnlyShowIn=\n", false},         // limited to no desktop at all
        {"ubuntu:GNOME", "OnlyShowIn=GNOME;\nNotShowIn=ubuntu;\n", false},  // the first name decides
        {"ubuntu:GNOME", "OnlyShowIn=ubuntu;\nNotShowIn=GNOME;\n", true},
        {"ubuntu:GNOME", "NotShowIn=GNOME;\n", false},
        {"XFCE:KDE", "OnlyShowIn=KDE;\n", true},
        {"::KDE:", "OnlyShowIn=KDE;\n", true},
        {"KDE", "TryExec=" + tool + "\n", true},
        {"KDE", "TryExec=tool\n", true},
        {"KDE", "TryExec=\n", true},
        {"KDE", "TryExec=" + plain + "\n", false},
        {"KDE", "TryExec=plain\n", false},
        {"KDE", "TryExec=" + bin + "\n", false},
        {"KDE", "TryExec=/nonexistent/tool\n", false},
        {"KDE", "TryExec=missing-tool\n", false},
        {"KDE", "TryExec=usr/bin/tool\n", false},
        {"KDE", "OnlyShowIn=KDE;\nTryExec=missing-tool\n", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktops.value_or("(unset)") + " " + c.keys);
        // Set per case and restored at the end of each pass, so one case's desktop list never
        // leaks into the next.
        const ScopedVariable desktops("XDG_CURRENT_DESKTOP", c.desktops);
        // Each case gets a folder of its own, so earlier entries cannot be listed again or hide
        // this one.
        const std::string user = TestEnvironment::scratch("case" + std::to_string(++n));
        TestEnvironment::writeFile(user + "/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\n" + c.keys);
        // No lookup is given here, so "Exec=tool" resolves through PATH, and the listed path is
        // the full path of tool.
        const AppleScriptStandIn standIn({user, {}});
        EXPECT_EQ(standIn.run(LoginItemScripts::listing()), c.listed ? "Tool||" + tool + "\n" : "");
    }

    // The user's file hides the system's of its name, whatever either says.
    const ScopedVariable desktops("XDG_CURRENT_DESKTOP", "GNOME");
    const std::string user = TestEnvironment::scratch("hiding/user"), system = TestEnvironment::scratch("hiding/system");
    auto write = [](const std::string& path, const std::string& keys) {
        TestEnvironment::writeFile(path, "[Desktop Entry]\nType=Application\nExec=tool\n" + keys);
    };
    write(system + "/a.desktop", "Name=System A\n");
    write(user + "/a.desktop", "Name=User A\nOnlyShowIn=KDE;\n");
    write(system + "/b.desktop", "Name=System B\nNotShowIn=GNOME;\n");
    write(user + "/b.desktop", "Name=User B\n");
    write(system + "/c.desktop", "Name=System C\n");
    write(user + "/c.desktop", "Name=User C\nTryExec=missing-tool\n");
    // User a is for another desktop and user c fails TryExec, yet both still hide their system
    // files; user b is listed although system b is not for this desktop.
    EXPECT_EQ(AppleScriptStandIn({user, {system}}).run(LoginItemScripts::listing()), "User B||" + tool + "\n");
}

// An entry for another desktop does not count as starting the program, so switching on makes a
// fresh entry, and the file name chosen must not shadow the system file.
TEST(AutostartStandIn, MakeIgnoresOtherDesktopsEntriesAndHidesNoSystemEntry)
{
    const ScopedVariable desktops("XDG_CURRENT_DESKTOP", "GNOME");
    Autostart a;
    const std::string kde = a.entry(a.system, "tool.desktop", "Name=Tool\nExec=/usr/bin/tool\nOnlyShowIn=KDE;\n");
    // Writing "tool.desktop" in the user folder would hide the system entry of that name, so the
    // "-2" name is used.
    a.run(LoginItemScripts::makeItem("/usr/bin/tool"));
    // A new file of its own, under a name that hides no system entry.
    const auto made = DesktopEntry::read(a.user + "/tool-2.desktop");
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(made->value("OnlyShowIn").has_value());
    EXPECT_FALSE(Paths::exists(a.user + "/tool.desktop"));
    // The new entry's name is the program's file name, and it is the only entry listed under this
    // desktop.
    EXPECT_EQ(a.run(LoginItemScripts::listing()), "tool||/usr/bin/tool\n");
    EXPECT_EQ(readText(kde), "[Desktop Entry]\nType=Application\nName=Tool\nExec=/usr/bin/tool\nOnlyShowIn=KDE;\n");
}

// A switched-off login app whose program is gone comes back on by its name.
TEST(AutostartStandIn, SwitchedOffOrphanComesBackOnByName)
{
    // Set before the fixtures so the desktop filter applies to each request in this test.
    const ScopedVariable desktops("XDG_CURRENT_DESKTOP", "GNOME");
    StartupFixture f;
    Autostart a;
    // "chat-app" is not in bin, so this entry's program is gone and it can be found by its name.
    const std::string chat = a.entry(a.user, "chat.desktop", "Name=Chat App\nExec=chat-app --tray\nHidden=true\n");
    const std::string notes = a.entry(a.system, "notes.desktop", "Name=Notes\nExec=/opt/notes/notes\nX-GNOME-Autostart-enabled=false\n");
    // Same name, but only for another desktop, so it is not a candidate and stays hidden.
    a.entry(a.user, "kde-chat.desktop", "Name=Chat App\nExec=kde-chat\nHidden=true\nOnlyShowIn=KDE;\n");
    TestEnvironment::writeFile(a.bin + "/present", "");
    a.entry(a.user, "present.desktop", "Name=Present\nExec=present\nHidden=true\n");
    a.entry(a.user, "twin1.desktop", "Name=Twin\nExec=/opt/gone/one\nHidden=true\n");
    a.entry(a.user, "twin2.desktop", "Name=Twin\nExec=/opt/gone/two\nHidden=true\n");

    auto sources = f.sources();
    sources.runAppleScript = [&](const std::string& script) { return a.run(script); };
    StartupItemsService service(f.roots(), sources);
    auto switchOn = [&](const QString& name, std::optional<std::string> path) {
        BackgroundLoginItem item;
        item.id = QUuid::createUuid();
        item.name = name;
        item.executablePath = std::move(path);
        // An item counts as orphaned only when it carries a path, as the listing parser sets it.
        item.isOrphaned = item.executablePath.has_value();
        item.isEnabled = false;
        EXPECT_TRUE(await([&](auto done) { service.setLoginApp(item, true, done); }));
        return service.lastError();
    };

    // Switching on by name with no path clears Hidden in the user's file; no error is reported.
    EXPECT_FALSE(switchOn(QStringLiteral("Chat App"), std::nullopt));
    EXPECT_FALSE(DesktopEntry::read(chat)->hidden());
    // The system file turns the entry off; switching on writes a user copy that turns it on and
    // leaves the system file as it is.
    EXPECT_FALSE(switchOn(QStringLiteral("Notes"), "/opt/notes/notes"));
    EXPECT_EQ(DesktopEntry::read(a.user + "/notes.desktop")->autostartEnabled(), true);
    // Chat App's program is still not found, so it is listed with an empty path.
    EXPECT_EQ(a.run(LoginItemScripts::listing()), "Chat App||\nNotes||/opt/notes/notes\n");
    EXPECT_EQ(DesktopEntry::read(a.user + "/kde-chat.desktop")->hidden(), true);
    EXPECT_EQ(DesktopEntry::read(notes)->autostartEnabled(), false);  // the system's file stays as it is

    // Only an entry whose program is gone is taken by name; two of one name are left alone.
    for (const QString& name : {QStringLiteral("Present"), QStringLiteral("Ghost")})
        EXPECT_EQ(switchOn(name, std::nullopt), StartupItemsService::kLocateFailedFormat.arg(name));
    // Two entries named "Twin" both have gone programs, so the request is refused as ambiguous and
    // both stay hidden.
    EXPECT_EQ(switchOn(QStringLiteral("Twin"), "/opt/gone/one"),
              AppleScriptStandIn::kSeveralNamesFormat.arg(QStringLiteral("Twin")));
    EXPECT_EQ(DesktopEntry::read(a.user + "/twin1.desktop")->hidden(), true);
}
