/*
 * Tests the shared PrivacyService against the files in the test home: which traces discovery lists
 * and in what order, how scanning and cleaning report their results, and how removal treats links
 * and entries swapped during a run. The Privacy fixture gives the service a test set of running
 * bundle identifiers and a clipboard clear that only counts, and it counts diskSpaceChanged posts.
 * Most tests write files, then call scan(), select() and clean() in that order, each waiting for
 * the service's completion callback. Several tests replace an entry or folder with a link, before
 * the removal or from a hook inside FileOperations or CacheFolder, and check that what was swapped
 * in is left as it was.
 */
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "foundation/ShellRunner.h"
#include "platform/CacheFolder.h"
#include "platform/FileOperations.h"
#include "platform/RunningApps.h"
#include "platform/ThumbnailCache.h"
#include "privacy/PrivacyService.h"
#include "support/FileTestSupport.h"
#include "support/FullHome.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using FileTest::exchangeEntries;
using FileTest::swapForLink;
using TestEnvironment::writeFile;
using Item = PrivacyService::PrivacyItem;

namespace {
// Read again from TestEnvironment on every call rather than kept, so each helper below uses the
// same home the service sees.
std::string home() { return TestEnvironment::home(); }
std::string config() { return home() + "/.config"; }
// These paths begin with a slash so they can be appended straight to home(); kDownloads names a
// file, so it has no trailing slash.
const std::string kSafari = "/Library/Safari/";
const std::string kChromeMac = "/Library/Application Support/Google/Chrome/Default/";
const std::string kRecent = "/Library/Application Support/com.apple.sharedfilelist/";
const std::string kDownloads = "/Library/Preferences/com.apple.LaunchServices.QuarantineEventsV2";

// Keeps the items' order, so one EXPECT_EQ checks both which traces were found and their sequence.
QStringList titles(const std::vector<Item>& items)
{
    QStringList out;
    for (const Item& i : items) out << i.title;
    return out;
}

// Returns a pointer into the given vector, valid only while that vector lives unchanged; nullptr
// means no item has that title.
const Item* find(const std::vector<Item>& items, const QString& title)
{
    for (const Item& i : items)
        if (i.title == title) return &i;
    return nullptr;
}

// Assumes every path starts with home(). For example, with home "/h",
// "/h/Library/Safari/History.db-wal" becomes "/Library/Safari/History.db-wal", which matches
// kSafari + "History.db-wal".
std::vector<std::string> relative(const std::vector<std::string>& paths)
{
    std::vector<std::string> out;
    for (const std::string& p : paths) out.push_back(p.substr(home().size()));
    return out;
}

// Parent folders are created first because symlink fails when the folder that holds the link is
// missing. The ASSERT in this void helper stops only the helper, not the calling test.
void link(const std::string& target, const std::string& at)
{
    std::filesystem::create_directories(Paths::parentPath(at));
    ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
}

class Privacy : public ::testing::Test {
protected:
    // Starts from the default sources and overrides two of them. runningBundleIds reads `running`
    // on every call, so a test that changes the set after scanning affects later checks.
    void SetUp() override
    {
        auto sources = PrivacyService::defaultSources();
        sources.runningBundleIds = [this] { return running; };
        sources.clearClipboard = [this] { ++clipboardClears; };
        service().setSources(sources);
        NotificationCenter::shared().observe(Notifications::diskSpaceChanged, &context, [this] { ++posts; });
    }

    // A single service instance lives across tests, so each SetUp installs sources that capture
    // the current fixture.
    static PrivacyService& service() { return PrivacyService::shared(); }

    // Scanning finishes asynchronously. The flag is set by the completion callback, and the ASSERT
    // fails the test if waitUntil gives up first.
    void scan()
    {
        bool done = false;
        service().scan(nullptr, [&] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    }

    // Selects by title through item indices, then requires the selected count to equal the number
    // of titles asked for. A misspelt or undiscovered title therefore fails here, and an empty
    // list selects nothing and expects 0.
    void select(const QStringList& wanted)
    {
        for (size_t i = 0; i < service().items().size(); ++i)
            if (wanted.contains(service().items()[i].title)) service().setSelected(i, true);
        ASSERT_EQ(service().selectedCount(), wanted.size());
    }

    QString clean()
    {
        bool done = false;
        service().cleanSelected([&] { done = true; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
        return service().lastResult().value_or(QStringLiteral("<none>"));
    }

    // The set of bundle identifiers that runningBundleIds returns; tests fill it before scan() or
    // clean().
    QSet<QString> running;
    int clipboardClears = 0;
    int posts = 0;
    // Serves as the lifetime context for the notification observer and the Qt connections made in
    // tests.
    QObject context;
};
}  // namespace

// QuickLook Thumbnails and Clipboard are listed even for an empty home; every other item appears
// only when its file exists.
TEST_F(Privacy, DiscoveryFindsEachTraceInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;  // below home
        QStringList expected;
    };
    const QString thumbs = QStringLiteral("QuickLook Thumbnails"), clip = QStringLiteral("Clipboard");
    const Case cases[] = {
        {"empty home", {}, {thumbs, clip}},
        {"history without cookies", {kChromeMac + "History"}, {"Chrome — Browsing History", thumbs, clip}},
        {"Linux profiles",
         {"/.config/google-chrome/Default/Network/Cookies", "/.config/BraveSoftware/Brave-Browser/Default/History",
          "/.config/microsoft-edge/Default/Cookies"},
         {"Chrome — Cookies", "Brave — Browsing History", "Edge — Cookies", thumbs, clip}},
        {"everything",
         {kSafari + "History.db", kChromeMac + "History", kChromeMac + "Cookies", kRecent + "a.sfl2", kDownloads},
         {"Safari — Browsing History", "Chrome — Browsing History", "Chrome — Cookies", "Recent Items", thumbs,
          "Download History Record", clip}},
    };
    // Home is wiped and recreated for each case so files from one case do not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home());
        std::filesystem::create_directories(home());
        for (const std::string& f : c.files) writeFile(home() + f, "x");
        // An empty running set is passed, and every discovered item must start unselected.
        const auto items = PrivacyService::discoverTraces({});
        EXPECT_EQ(titles(items), c.expected);
        for (const Item& i : items) EXPECT_FALSE(i.isSelected);
    }
}

// Safari's History.db itself is absent, so the item lists only -wal and -shm, and its size is
// their sum: 300 + 20 = 320.
TEST_F(Privacy, DiscoveryPathsSizesAndOwners)
{
    writeFile(home() + kSafari + "History.db-wal", std::string(300, 'w'));
    writeFile(home() + kSafari + "History.db-shm", std::string(20, 's'));
    // The macOS folder's history comes first; the cookie database is looked for under Network
    // first, in each folder in turn.
    writeFile(home() + kChromeMac + "History", std::string(7, 'h'));
    // The Linux Chrome folder also holds History and Network/Cookies, but the macOS folder is
    // searched first, and there Cookies is found without a Network folder, so the macOS entries
    // win.
    writeFile(config() + "/google-chrome/Default/History", "linux");
    writeFile(home() + kChromeMac + "Cookies", "old");
    writeFile(config() + "/google-chrome/Default/Network/Cookies", "new");
    // notes.txt is not a recent list and must not appear; the ApplicationRecentDocuments folder
    // contributes both its .sfl3 and its .plist.
    for (const char* name : {"a.sfl2", "b.sfl3", "notes.txt"}) writeFile(home() + kRecent + name, "r");
    writeFile(home() + kRecent + "com.apple.LSSharedFileList.ApplicationRecentDocuments/x.sfl3", "x");
    writeFile(home() + kRecent + "com.apple.LSSharedFileList.ApplicationRecentDocuments/y.plist", "y");
    writeFile(home() + "/.local/share/recently-used.xbel", "<xbel/>");

    // The running identifier makes both Chrome items name "Chrome" as the app to quit, while
    // Safari's runningApp stays empty.
    const auto items = PrivacyService::discoverTraces({QStringLiteral("com.google.chrome")});
    const Item* safari = find(items, "Safari — Browsing History");
    ASSERT_TRUE(safari);
    EXPECT_EQ(relative(safari->action.paths), (std::vector<std::string>{kSafari + "History.db-wal", kSafari + "History.db-shm"}));
    EXPECT_EQ(safari->size, 320u);
    EXPECT_FALSE(safari->runningApp);

    const Item* history = find(items, "Chrome — Browsing History");
    ASSERT_TRUE(history);
    EXPECT_EQ(relative(history->action.paths), std::vector<std::string>{kChromeMac + "History"});
    EXPECT_EQ(history->runningApp, QStringLiteral("Chrome"));
    const Item* cookies = find(items, "Chrome — Cookies");
    ASSERT_TRUE(cookies);
    EXPECT_EQ(relative(cookies->action.paths), std::vector<std::string>{kChromeMac + "Cookies"});
    EXPECT_EQ(cookies->warning, QStringLiteral("You will be signed out of most websites"));
    EXPECT_EQ(cookies->runningApp, QStringLiteral("Chrome"));

    const Item* recent = find(items, "Recent Items");
    ASSERT_TRUE(recent);
    const std::string docs = kRecent + "com.apple.LSSharedFileList.ApplicationRecentDocuments/";
    EXPECT_EQ(relative(recent->action.paths),
              (std::vector<std::string>{kRecent + "a.sfl2", kRecent + "b.sfl3", docs + "x.sfl3", docs + "y.plist",
                                        "/.local/share/recently-used.xbel"}));
    EXPECT_EQ(recent->subtitle, QStringLiteral("\"Recent\" lists in Finder, Apple menu and app File menus."));
}

// When the recent-items folder and the xbel file are both links, the whole Recent Items trace is
// left out rather than listed.
TEST_F(Privacy, LinkedRecentFoldersListNothing)
{
    const std::string elsewhere = TestEnvironment::scratch("elsewhere");
    writeFile(elsewhere + "/lists/a.sfl2", "a");
    writeFile(elsewhere + "/recently-used.xbel", "x");
    link(elsewhere + "/lists", home() + "/Library/Application Support/com.apple.sharedfilelist");
    link(elsewhere + "/recently-used.xbel", home() + "/.local/share/recently-used.xbel");
    EXPECT_FALSE(find(PrivacyService::discoverTraces({}), "Recent Items"));
}

// The running identifier differs from "com.google.chrome" only in case and must still match. A
// clean before the scan leaves a result that the scan then clears.
TEST_F(Privacy, ScanIgnoresCaseOfRunningIdentifiersAndClearsTheResult)
{
    writeFile(home() + kSafari + "History.db", "s");
    writeFile(home() + kChromeMac + "History", "h");
    running = {QStringLiteral("com.google.Chrome")};
    select({});
    clean();
    ASSERT_TRUE(service().lastResult());
    bool sawScanning = false;
    // Records whether any changed signal was emitted while isScanning() was true, which shows the
    // scanning state becomes visible to listeners.
    QObject::connect(&service(), &PrivacyService::changed, &context, [&] { sawScanning |= service().isScanning(); });
    scan();
    EXPECT_TRUE(sawScanning);
    EXPECT_FALSE(service().lastResult());
    EXPECT_EQ(find(service().items(), "Chrome — Browsing History")->runningApp, QStringLiteral("Chrome"));
    EXPECT_FALSE(find(service().items(), "Safari — Browsing History")->runningApp);
    EXPECT_EQ(service().selectedCount(), 0);
}

// A fake RunningApps is installed and the default runningBundleIds is kept, so running state comes
// from RunningApps::shared. The process is named "Google Chrome", yet runningApp is "Chrome", the
// trace's own browser name.
TEST_F(Privacy, RunningBrowsersAreTheRunningApplications)
{
    class Apps : public RunningApps {
    public:
        std::vector<Entry> entries() const override
        {
            Entry chrome;
            chrome.pid = 4242;
            chrome.identifier = QStringLiteral("com.google.chrome");
            chrome.name = QStringLiteral("Google Chrome");
            return {chrome};
        }
    };
    RunningApps::setShared(std::make_unique<Apps>());
    auto sources = PrivacyService::defaultSources();
    // Replaced with a no-op so the test does not touch the real clipboard; this test does not
    // count clears.
    sources.clearClipboard = [] {};
    service().setSources(sources);
    writeFile(config() + "/google-chrome/Default/History", "h");
    scan();
    EXPECT_EQ(find(service().items(), "Chrome — Browsing History")->runningApp, QStringLiteral("Chrome"));
}

// Skipped names are de-duplicated and sorted, so {"Safari", "Chrome", "Chrome"} reads "Chrome,
// Safari". The parts are joined with " · ", the failed part appears only when non-zero, and
// "items" is not made singular.
TEST_F(Privacy, ResultSentences)
{
    struct Case {
        int cleaned;
        QStringList skipped;
        int failed;
        const char* sentence;
    };
    const Case cases[] = {
        {0, {}, 0, "Cleaned 0 items"},
        {1, {}, 0, "Cleaned 1 items"},
        {0, {"Safari", "Chrome", "Chrome"}, 0, "Cleaned 0 items · skipped Chrome, Safari (still running — quit first)"},
        {2, {}, 1, "Cleaned 2 items · 1 failed"},
        {3, {"Brave"}, 1, "Cleaned 3 items · skipped Brave (still running — quit first) · 1 failed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrivacyService::resultSentence(c.cleaned, c.skipped, c.failed), QString::fromUtf8(c.sentence));
}

// The scan lists three Safari files and one recent list, which then disappear before cleaning.
// Safari still counts as cleaned through its remaining -shm file. Recent Items, with nothing left,
// is the one failure. Chrome and the clipboard make up the other two cleaned items.
TEST_F(Privacy, RemovalCountsSkipsAndRescans)
{
    writeFile(home() + kSafari + "History.db", "1");
    writeFile(home() + kSafari + "History.db-wal", "2");
    writeFile(home() + kSafari + "History.db-shm", "3");
    writeFile(home() + kChromeMac + "History", "h");
    writeFile(home() + kRecent + "a.sfl2", "a");
    scan();
    // Two of Safari's files and every recent list go before the removal.
    std::filesystem::remove(home() + kSafari + "History.db");
    std::filesystem::remove(home() + kSafari + "History.db-wal");
    std::filesystem::remove(home() + kRecent + "a.sfl2");
    select({"Safari — Browsing History", "Chrome — Browsing History", "Recent Items", "Clipboard"});

    // Exactly one diskSpaceChanged post follows a clean that removed something. Afterward the
    // service rescans, so only the two always-present items remain.
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 3 items · 1 failed"));
    EXPECT_TRUE(service().lastResultFailed());
    EXPECT_FALSE(Paths::exists(home() + kSafari + "History.db-shm"));
    EXPECT_FALSE(Paths::exists(home() + kChromeMac + "History"));
    EXPECT_EQ(clipboardClears, 1);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(service().isCleaning());
    EXPECT_EQ(service().selectedCount(), 0);
    EXPECT_EQ(titles(service().items()), (QStringList{"QuickLook Thumbnails", "Clipboard"}));
}

// FullHome runs the body once per row; the lambda returns false when the disk cannot be filled,
// and a false result from eachRow skips the test. The Cookies file and precious.txt are on the
// full disk but not selected, so they must survive.
TEST_F(Privacy, RemovalWorksOnADiskWithNoByteFree)
{
    // In each state of the records, on tmpfs and ext4; the home's owner filled it and cleans it.
    const bool mounted = FullHome::eachRow(FullHome::rowsOf(FullHome::everyState()), [&](const FullHome::Case&, FullHome::Row& row) {
        row.mount();
        const std::string h = row.home();
        writeFile(h + kSafari + "History.db", std::string(8192, 'h'));
        writeFile(h + kSafari + "History.db-wal", "w");
        writeFile(h + kChromeMac + "History", "c");
        writeFile(h + kChromeMac + "Cookies", std::string(4096, 'k'));  // listed, not chosen
        writeFile(h + "/Documents/precious.txt", std::string(10000, 'p'));
        if (!row.fill()) return false;
        scan();
        select({"Safari — Browsing History", "Chrome — Browsing History"});
        // kCleanedFormat with 2 gives the same sentence as "Cleaned 2 items" in ResultSentences.
        EXPECT_EQ(clean(), PrivacyService::kCleanedFormat.arg(2));
        EXPECT_FALSE(service().lastResultFailed());
        const std::set<std::string> chosen = {h + kSafari + "History.db", h + kSafari + "History.db-wal", h + kChromeMac + "History"};
        EXPECT_TRUE(row.expectOnlyChosenGone(chosen).empty());
        row.expectNextStartLeavesNothing(chosen);
        return true;
    });
    if (!mounted) GTEST_SKIP() << "mounting is not allowed here";
}

// With nothing selected, the result still reads "Cleaned 0 items", but it is not a failure, no
// disk-space post follows, and the file stays.
TEST_F(Privacy, NothingSelectedCleansNothing)
{
    writeFile(home() + kChromeMac + "History", "h");
    scan();
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 0 items"));
    EXPECT_FALSE(service().lastResultFailed());
    EXPECT_EQ(posts, 0);
    EXPECT_TRUE(Paths::exists(home() + kChromeMac + "History"));
}

// Running apps are asked again when removal starts, so Brave, added after the scan, is skipped
// too. Chrome's two items give one name in the sentence, and nothing is removed or posted.
TEST_F(Privacy, RunningBrowsersKeepTheirFiles)
{
    writeFile(home() + kSafari + "History.db", "s");
    writeFile(home() + kChromeMac + "History", "h");
    writeFile(home() + kChromeMac + "Cookies", "c");
    writeFile(config() + "/BraveSoftware/Brave-Browser/Default/History", "b");
    running = {QStringLiteral("com.apple.safari"), QStringLiteral("com.google.chrome")};
    scan();
    // Brave starts after the scan: asked again when the removal starts.
    running.insert(QStringLiteral("com.brave.browser"));
    select({"Safari — Browsing History", "Chrome — Browsing History", "Chrome — Cookies", "Brave — Browsing History"});
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 0 items · skipped Brave, Chrome, Safari (still running — quit first)"));
    for (const std::string& f : {home() + kSafari + "History.db", home() + kChromeMac + "History",
                                 config() + "/BraveSoftware/Brave-Browser/Default/History"})
        EXPECT_TRUE(Paths::exists(f)) << f;
    EXPECT_EQ(posts, 0);
}

// The fake shell command blocks in gate->pass() until open(), holding the first run mid-way. The
// second cleanSelected completes at once without clearing the clipboard. Index 1 is the clipboard
// because, with only these two items, Clipboard follows QuickLook Thumbnails.
TEST_F(Privacy, SecondCleanWhileOneRunsChangesNothing)
{
    // The thumbnail reset waits at the gate, so the first run is still going.
    auto gate = std::make_shared<Gate>();
    ShellRunner::setFake([gate](const std::string&, const std::vector<std::string>&) {
        gate->pass();
        return ShellRunner::Result::success("");
    });
    scan();
    select({"QuickLook Thumbnails"});
    bool first = false, second = false;
    service().cleanSelected([&] { first = true; });
    service().setSelected(1, true);  // the clipboard: not part of the run already under way
    service().cleanSelected([&] { second = true; });
    EXPECT_TRUE(second);
    EXPECT_TRUE(service().isCleaning());
    gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return first; }));
    EXPECT_EQ(service().lastResult(), QStringLiteral("Cleaned 1 items"));
    EXPECT_EQ(clipboardClears, 0);
}

// Three cases: a link below the profile is refused, which is the one failure. A History entry that
// is a link is removed as a link, and lstat failing shows the link itself is gone. A linked folder
// above the profile is followed and its file removed.
TEST_F(Privacy, LinksNeverLeadRemovalOutOfTheTraceFolder)
{
    const std::string outside = TestEnvironment::scratch("outside");
    // A linked folder between the profile and the cookie database: refused.
    writeFile(outside + "/net/Cookies", "keep");
    link(outside + "/net", config() + "/google-chrome/Default/Network");
    // A history entry that is itself a link: the link goes, its target stays.
    writeFile(outside + "/History", "keep");
    link(outside + "/History", config() + "/google-chrome/Default/History");
    // A linked folder above the profile (a linked ~/.config would be the same): allowed.
    writeFile(outside + "/brave/Default/History", "go");
    link(outside + "/brave", config() + "/BraveSoftware/Brave-Browser");
    scan();
    select({"Chrome — Cookies", "Chrome — Browsing History", "Brave — Browsing History"});

    EXPECT_EQ(clean(), QStringLiteral("Cleaned 2 items · 1 failed"));
    EXPECT_TRUE(Paths::exists(outside + "/net/Cookies"));
    EXPECT_TRUE(Paths::exists(outside + "/History"));
    struct stat st;
    EXPECT_NE(::lstat((config() + "/google-chrome/Default/History").c_str(), &st), 0);
    EXPECT_FALSE(Paths::exists(outside + "/brave/Default/History"));
}

// The xbel root, marked true, admits exactly its own path, while the folder root admits only paths
// below it, never itself. "sub/../" is resolved without the folder existing, a shared name prefix
// as in SafariX does not match, and relative paths are refused.
TEST_F(Privacy, RootsAdmitOnlyWhatLiesInside)
{
    const std::string root = home() + "/Library/Safari";
    writeFile(root + "/History.db", "x");
    writeFile(home() + "/.local/share/recently-used.xbel", "x");
    const std::vector<Item::Root> roots = {{root}, {home() + "/.local/share/recently-used.xbel", true}};
    struct Case {
        std::string path;
        bool allowed;
    };
    const Case cases[] = {
        {root + "/History.db", true},
        {root + "/sub/../History.db", true},
        {root, false},
        {root + "/../Mail/x", false},
        {home() + "/Library/SafariX/History.db", false},
        {home() + "/.local/share/recently-used.xbel", true},
        {home() + "/.local/share/other.xbel", false},
        {"relative/History.db", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PrivacyService::isWithinRoots(c.path, roots), c.allowed) << c.path;
}

// sqlite3 builds a real record with two rows. Cleaning empties the table (COUNT 0) but keeps the
// database file, and run returns the command's standard output.
TEST_F(Privacy, RealSqliteEmptiesTheDownloadRecordAndRefusesALinkedOne)
{
    const std::string db = home() + kDownloads;
    std::filesystem::create_directories(Paths::parentPath(db));
    ShellRunner::run("/usr/bin/sqlite3", {db, "CREATE TABLE LSQuarantineEvent (id TEXT); INSERT INTO LSQuarantineEvent "
                                              "VALUES ('a'), ('b');"});
    scan();
    select({"Download History Record"});
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 1 items"));
    EXPECT_EQ(ShellRunner::run("/usr/bin/sqlite3", {db, "SELECT COUNT(*) FROM LSQuarantineEvent;"}), "0\n");

    // The record swapped for a link to another database: that database is not touched.
    const std::string other = TestEnvironment::scratch("db") + "/other.db";
    // Once the record is a link to this database, the clean fails and the linked database keeps
    // its one row.
    ShellRunner::run("/usr/bin/sqlite3", {other, "CREATE TABLE LSQuarantineEvent (id TEXT); INSERT INTO "
                                                 "LSQuarantineEvent VALUES ('k');"});
    std::filesystem::remove(db);
    link(other, db);
    scan();
    select({"Download History Record"});
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 0 items · 1 failed"));
    EXPECT_EQ(ShellRunner::run("/usr/bin/sqlite3", {other, "SELECT COUNT(*) FROM LSQuarantineEvent;"}), "1\n");
}

// Each cache subfolder, including the nested fail/app, is kept but emptied.
TEST_F(Privacy, ThumbnailResetEmptiesTheCacheAndKeepsItsFolders)
{
    const std::string cache = home() + "/.cache/thumbnails";
    writeFile(cache + "/normal/a.png", "a");
    writeFile(cache + "/large/b.png", "b");
    writeFile(cache + "/fail/app/c.png", "c");
    scan();
    select({"QuickLook Thumbnails"});
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 1 items"));
    for (const char* folder : {"/normal", "/large", "/fail/app"}) {
        EXPECT_TRUE(Paths::isDirectory(cache + folder)) << folder;
        EXPECT_TRUE(std::filesystem::is_empty(cache + folder)) << folder;
    }

    // A linked cache folder is refused and what it points to stays.
    const std::string outside = TestEnvironment::scratch("thumbs");
    writeFile(outside + "/normal/keep.png", "k");
    // The real cache is removed and replaced with a link; reset then returns kLinkedText and
    // leaves the target's files alone.
    std::filesystem::remove_all(cache);
    link(outside, cache);
    EXPECT_EQ(ThumbnailCache::reset(), CacheFolder::kLinkedText);
    EXPECT_TRUE(Paths::exists(outside + "/normal/keep.png"));
    EXPECT_THROW(ShellRunner::run("/usr/bin/qlmanage", {"-r", "cache"}), ShellRunner::CommandError);
    EXPECT_THROW(ShellRunner::run("/usr/bin/qlmanage", {"-p", "x"}), ShellRunner::LaunchError);
}

// The step hook fires when FileOperations reports Step::checked for the trace path, so the change
// falls after the check and before the removal; otherwise the change is made before cleaning
// starts. In every case removal must fail and the kept file must still read "swapped in".
TEST_F(Privacy, RemovalActsOnlyOnTheEntriesDiscoveryFound)
{
    const std::string profile = config() + "/google-chrome/Default";
    const std::string recent = home() + "/Library/Application Support/com.apple.sharedfilelist";
    const std::string outside = TestEnvironment::scratch("outside");
    // Between the scan and the removal, or once the removal has checked the entry: the trace's
    // entry exchanged with its neighbour, or the folder it lives in swapped for a link to a folder
    // that holds the same names. `kept` must be as it was: what was swapped in.
    struct Case {
        const char* name;
        QString title;
        std::string trace;
        std::function<void()> change;
        bool atTheCheck = false;
        std::string kept;
    };
    const Case cases[] = {
        {"history exchanged with the bookmarks beside it", "Chrome — Browsing History", profile + "/History",
         [&] { exchangeEntries(profile + "/History", profile + "/Bookmarks"); }, false, profile + "/History"},
        {"exchanged once checked", "Chrome — Browsing History", profile + "/History",
         [&] { exchangeEntries(profile + "/History", profile + "/Bookmarks"); }, true, profile + "/History"},
        {"the profile swapped for a link to another", "Chrome — Browsing History", profile + "/History",
         [&] { swapForLink(profile, outside + "/Default"); }, false, outside + "/Default/History"},
        {"the recent-items folder swapped for a link", "Recent Items", recent + "/a.sfl2",
         [&] { swapForLink(recent, outside + "/lists"); }, false, outside + "/lists/a.sfl2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Home and the outside folder are rebuilt for each case. All three "swapped in" files are
        // written every time, so any case's change has matching names to swap to.
        std::filesystem::remove_all(home());
        std::filesystem::remove_all(outside);
        writeFile(c.trace, "trace");
        writeFile(profile + "/Bookmarks", "swapped in");
        writeFile(outside + "/Default/History", "swapped in");
        writeFile(outside + "/lists/a.sfl2", "swapped in");
        scan();
        select({c.title});
        if (c.atTheCheck) {
            FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string& path) {
                if (step == FileOperations::Step::checked && path == c.trace) c.change();
            });
        } else {
            c.change();
        }
        EXPECT_EQ(clean(), QStringLiteral("Cleaned 0 items · 1 failed"));
        // Cleared right after the clean so the hook cannot fire in later cases or tests.
        FileOperations::setStepHookForTests({});
        EXPECT_EQ(FileTest::readFile(c.kept), "swapped in");
        EXPECT_EQ(posts, 0);
    }
}

// The hook swaps the cache folder for a link to the outside folder once the folder has been
// listed. The reset still reports one cleaned item, but the outside copies keep their content.
TEST_F(Privacy, ThumbnailResetRemovesOnlyWhatTheListedFoldersHold)
{
    const std::string cache = home() + "/.cache/thumbnails";
    const std::string outside = TestEnvironment::scratch("thumbs");
    writeFile(cache + "/normal/a.png", "a");
    writeFile(cache + "/large/b.png", "b");
    writeFile(outside + "/normal/a.png", "keep");
    writeFile(outside + "/large/b.png", "keep");
    // The cache folder, once listed, is swapped for a link to a folder holding the same names.
    CacheFolder::setListedHookForTests([&](const std::string& folder) {
        if (folder == cache) swapForLink(cache, outside);
    });
    scan();
    select({"QuickLook Thumbnails"});
    EXPECT_EQ(clean(), QStringLiteral("Cleaned 1 items"));
    CacheFolder::setListedHookForTests({});
    EXPECT_EQ(FileTest::readFile(outside + "/normal/a.png"), "keep");
    EXPECT_EQ(FileTest::readFile(outside + "/large/b.png"), "keep");
    // The last checks read the original folders at the cache name with ".real" appended, where
    // swapForLink leaves them, and find them emptied.
    EXPECT_TRUE(FileTest::entriesOf(cache + ".real/normal").empty());
    EXPECT_TRUE(FileTest::entriesOf(cache + ".real/large").empty());
}
