/*
 * Tests the cleaner's removal phase: the path gate in CleanerPlaces, and CleanerService cleanups
 * on both roads, where the quarantine road moves items into a QuarantineService and the permanent
 * road removes them through the fixture's `files` object. Each test builds a JunkHome, scans it
 * with the real scanners or a ScriptedScanner, selects items and awaits a cleanup future. It then
 * checks the CleanResult (cleaned count, freed bytes, failed paths in order), what is left on
 * disk, what stays listed and selected, and the lines logged under the cleaner's category. Two
 * QuarantineFileSystem subclasses hook or refuse moves, so a race or a failure lands at a chosen
 * moment. The last test re-runs the binary in child processes to kill a permanent cleanup part-way
 * on a separately mounted disk and check when recovery finishes it.
 */
#include "support/CleanerTestSupport.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Paths.h"
#include "platform/RecoveryRecord.h"
#include "quarantine/QuarantineManifest.h"
#include "support/FileTestSupport.h"
#include "support/JunkHome.h"
#include "support/LinkSwap.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace CleanerTest;
using FileTest::entriesOf;
using FileTest::storeItems;

namespace {
// Logging category of the cleanup's start, done, rejection and failure lines; the tests filter
// LogCapture output on it.
const QString kCleaner = QStringLiteral("com.tarnby.app.cleaner");

// Uses lstat, so a symbolic link counts as present by its own entry whatever it points to. A link
// removed "as a link" therefore reads absent, while its target can still read present.
bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A category whose selected count already equals its item count is skipped; every other one is
// toggled, which the tests expect to leave all of its items selected.
void selectEverything(CleanerService& engine)
{
    for (const auto& c : engine.categories())
        if (c->selectedCount() != int64_t(c->items().size())) c->toggleAll();
}

// The store's file work, with a hook that runs on its worker as an item is about to move (after
// the store's own look at it).
class HookedStoreFiles : public QuarantineFileSystem {
public:
    // beforeMove runs before the base device check, which is the moment the store has judged the
    // item and is about to move it. A test can swap a folder for a link there, between judgement
    // and move.
    bool onSameDevice(const std::string& path, dev_t device) const override
    {
        if (beforeMove) beforeMove(path);
        return QuarantineFileSystem::onSameDevice(path, device);
    }
    // The same hook on the walked-item overload, so the hook fires whichever form the store
    // checks.
    bool onSameDevice(const WalkedItem& item, dev_t device) const override
    {
        if (beforeMove) beforeMove(item.path);
        return QuarantineFileSystem::onSameDevice(item, device);
    }
    // Empty by default; a test sets it before one cleanup and clears it afterwards, because the
    // store keeps this object past the test's lambda captures.
    std::function<void(const std::string& path)> beforeMove;
};

// The store's file work, refusing to move the paths in `refuse` and recording every path it was
// asked to move.
class RefusingStoreFiles : public QuarantineFileSystem {
public:
    // Every requested path is recorded before the refusal check, so tried() also lists refused
    // paths. A refused path returns failed with that message and never reaches the base move.
    MoveResult moveWalked(const WalkedItem& item, const MoveTarget& target, RecordSlot slot = {}) const override
    {
        {
            // The store calls this on its worker thread while the test thread may read tried(),
            // hence the lock.
            std::lock_guard lock(mutex_);
            tried_.push_back(item.path);
        }
        if (refuse.contains(item.path)) return {MoveStatus::failed, QStringLiteral("Operation not permitted")};
        return QuarantineFileSystem::moveWalked(item, target, slot);
    }
    // Returns a copy taken under the lock, so the caller can iterate it while the worker keeps
    // appending.
    std::vector<std::string> tried() const
    {
        std::lock_guard lock(mutex_);
        return tried_;
    }
    // Filled before a cleanup starts and left alone while it runs.
    std::set<std::string> refuse;

private:
    // Mutable so the const override can lock and record.
    mutable std::mutex mutex_;
    mutable std::vector<std::string> tried_;
};

// Selects exactly the items at `paths`, in every category.
void selectOnly(CleanerService& engine, const std::set<std::string>& paths)
{
    // Calls setSelected on every item, so anything not in `paths` is cleared. A path listed by two
    // categories ends up selected in both.
    for (const auto& c : engine.categories())
        for (const auto& item : c->items()) item->setSelected(paths.contains(item->path()));
}

// Linear search over every category's items by exact path string; no normalisation, so the
// spelling must match the scanner's.
bool listed(const CleanerService& engine, const std::string& path)
{
    for (const auto& c : engine.categories())
        for (const auto& item : c->items())
            if (item->path() == path) return true;
    return false;
}

// The two ways a cleanup ends; most tests run their body once for each.
enum class Road { quarantine, permanent };
// Quarantine first, then permanent; each pass builds its own home via roadHome.
const Road kRoads[] = {Road::quarantine, Road::permanent};
// Feeds SCOPED_TRACE and the scratch folder names, so the two passes never share a folder.
const char* nameOf(Road road) { return road == Road::quarantine ? "quarantine" : "permanent"; }

class Cleanup : public EngineTest {
protected:
    // A home of its own for one road; the fixed safety rules read $HOME, so it follows.
    static JunkHome roadHome(Road road)
    {
        // Each road gets a separate scratch home, so the permanent pass does not see what the
        // quarantine pass left. The XDG config and data variables are pointed under it too, so the
        // Linux places resolve inside this home.
        JunkHome home(TestEnvironment::scratch(nameOf(road)));
        ::setenv("HOME", home.root().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.path(".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", home.path(".local/share").c_str(), 1);
        return home;
    }

    // Drives the fixture's own engine; tests that build a private engine repeat the same choice
    // inline.
    CleanerService::CleanResult clean(Road road)
    {
        return await(road == Road::quarantine ? engine().cleanSelected() : engine().cleanSelectedPermanently());
    }
};
}  // namespace

// Checks CleanerPlaces::admits per category, with real folders and links laid out in a fresh home.
TEST(CleanerGate, RemovalOnlyInsideTheCategorysOwnPlaces)
{
    JunkHome home;
    const std::string outside = TestEnvironment::scratch("outside");
    home.folder("Library/Caches/real/inner");
    home.link("Library/Caches/linked", outside);
    home.folder("Projects/web/node_modules");
    home.link("Library/Caches/Google", outside);
    JunkHome(outside).folder("Chrome");
    home.folder("Library/Caches/Firefox");
    home.folder("Library/Logs");
    home.folder(".Trash");
    // Places are built from the home root alone; the other arguments are empty, so only
    // home-relative places are in play.
    const CleanerPlaces places(home.root(), {}, std::nullopt, {});

    struct Case {
        Type type;
        std::string path;
        bool admitted;
    };
    // These cases show that admits compares spellings as given. A trailing slash, a "." or ".."
    // segment, and a sibling that merely shares a prefix ("CachesMore") are all refused rather
    // than normalised. Only a path strictly below a category's root, reached without passing
    // through a link, is admitted.
    const Case cases[] = {
        {Type::applicationCaches, home.path("Library/Caches/real"), true},
        {Type::applicationCaches, home.path("Library/Caches/real/inner"), true},
        {Type::applicationCaches, home.path("Library/Caches/linked"), true},         // the link itself goes
        {Type::applicationCaches, home.path("Library/Caches/linked/x"), false},      // not through it
        {Type::applicationCaches, home.path("Library/Caches"), false},               // the root itself
        {Type::applicationCaches, home.path("Library/Caches/real/"), false},
        {Type::applicationCaches, home.path("Library/Caches/real/../../Keychains"), false},
        {Type::applicationCaches, home.path("Library/Caches/./real"), false},
        {Type::applicationCaches, home.path("Library/CachesMore/x"), false},
        {Type::applicationCaches, home.path("Library/Logs/x"), false},               // another kind's place
        {Type::applicationLogs, home.path("Library/Logs/x"), true},
        {Type::browserCaches, home.path("Library/Caches/Firefox"), true},
        {Type::browserCaches, home.path("Library/Caches/Firefox/profile"), false},   // a named path is only itself
        {Type::browserCaches, home.path("Library/Caches/Google/Chrome"), false},     // a link above it
        {Type::nodeModules, home.path("Projects/web/node_modules"), true},
        {Type::nodeModules, home.path("Projects/web"), false},                       // project roots: only node_modules
        {Type::trash, home.path(".Trash/x"), true},
        {Type::largeFiles, home.path("Library/Caches/real/big.zip"), true},
        {Type::largeFiles, home.path("Documents/big.zip"), false},
        {Type::screenshots, home.path("Pictures/Screenshot.png"), false},
    };
    // The path is streamed on failure, so a broken case is named in the output.
    for (const Case& c : cases) EXPECT_EQ(places.admits(c.type, c.path), c.admitted) << c.path;
}

// Fills every category in the fixture's home, scans to the end and cleans through the quarantine
// road.
TEST_F(Cleanup, QuarantineRoadMakesOneCallPerCategoryUnderItsName)
{
    JunkHome home;
    home.fillEveryCategory(kNow);
    scanToEnd();
    int calls = 0;
    // Each lastResultChanged emission is counted as one store call; five here match the five
    // category names in the store below.
    QObject::connect(&store(), &QuarantineService::lastResultChanged, [&] { ++calls; });
    LogCapture log;

    const CleanerService::CleanResult r = clean(Road::quarantine);
    // The crash reports went with the application logs' folder: that category needs no call.
    EXPECT_EQ(calls, 5);
    // Groups quarantined records by category name; 2+2+2+2+1 gives the nine items cleaned.
    std::map<QString, int> byName;
    for (const QuarantineItem& item : store().items()) ++byName[item.categoryName];
    EXPECT_EQ(byName, (std::map<QString, int>{{QStringLiteral("Application Caches"), 2},
                                              {QStringLiteral("Browser Caches"), 2},
                                              {QStringLiteral("Application Logs"), 2},
                                              {QStringLiteral("Trash"), 2},
                                              {QStringLiteral("Homebrew Cache"), 1}}));
    EXPECT_EQ(r.cleaned, 9);
    // The freed bytes equal what the store now holds, so no byte is counted twice or missed.
    EXPECT_EQ(r.freedBytes, store().totalSize());
    EXPECT_TRUE(r.failed.empty());
    EXPECT_FALSE(present(home.path("Library/Caches/com.example.app")));
    // Whatever is still listed after the cleanup carries no safe risk level.
    for (const auto& c : engine().categories()) EXPECT_NE(c->riskLevel(), CleanerCategory::RiskLevel::safe);
    EXPECT_FALSE(engine().isCleaning());
    const QStringList lines = log.messages(kCleaner);
    // Exactly two lines, the start and the done line; no rejection or failure lines appear.
    ASSERT_EQ(lines.size(), 2);
    // The crash reports folder is listed twice (Application Logs, System Logs): one item.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Starting cleanup of 9 items (")));
    // The done text takes the item count, the formatted freed size and the failed count, in that
    // order.
    EXPECT_EQ(lines[1], CleanerService::kQuarantineDoneText.arg(9).arg(ByteFormatter::format(r.freedBytes)).arg(0));
}

// Builds a private engine per road over a scripted scan that mixes a good file, two paths outside
// the category's places, a file deleted after the scan, a refused file, and a browser cache path
// below its named entry.
TEST_F(Cleanup, FailedListsRefusalsFirstThenWhatStayedInItemOrder)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        const std::string gone = home.file("Library/Caches/gone", 30);
        const std::string outsideRoot = home.file("Documents/doc.txt", 20);
        const std::string ok = home.file("Library/Caches/ok", 10);
        const std::string refused = home.file("Library/Caches/refused", 8);
        const std::string credentials = home.file(".ssh/id_rsa", 5);
        const std::string firefoxInner = home.file("Library/Caches/Firefox/inner", 1);
        ScriptedScanner scanner;
        scanner.set(Type::applicationCaches,
                    {found(ok, 10), found(outsideRoot, 20), found(gone, 30), found(credentials, 5), found(refused, 8)});
        scanner.set(Type::browserCaches, {found(firefoxInner, 1)});
        // The fixture's `files` object serves the permanent road only. The store here uses its
        // default file system, so on the quarantine road the "refused" file is moved and counted:
        // 2 cleaned versus 1.
        files.refuse = {refused};

        // An engine over this home.
        QuarantineService store(home.path(QuarantineService::kFolderName));
        // A private engine over this road's home, using the fixture's `files` and a scratch system
        // folder.
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.setScanner(scanner.function());
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        ::unlink(gone.c_str());
        LogCapture log;

        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        // Failures follow category order. Within the application caches, the two gate refusals
        // come first, then the vanished file, then (permanent only) the refused file. The browser
        // category's item comes last.
        std::vector<std::string> expected = {outsideRoot, credentials, gone};
        if (road == Road::permanent) expected.push_back(refused);
        expected.push_back(firefoxInner);
        EXPECT_EQ(r.failed, expected);
        EXPECT_EQ(r.cleaned, road == Road::quarantine ? 2 : 1);
        EXPECT_FALSE(present(ok));
        EXPECT_TRUE(present(outsideRoot) && present(credentials) && present(firefoxInner));
        // The refused file is still there only on the permanent road; the store moved it on the
        // quarantine road.
        EXPECT_EQ(present(refused), road == Road::permanent);

        // What stayed is still listed and selected.
        ASSERT_EQ(engine.categories().size(), 2u);
        for (const auto& c : engine.categories())
            for (const auto& item : c->items()) EXPECT_TRUE(item->isSelected());
        int rejections = 0, errors = 0;
        // Rejections are logged as warnings and delete failures as critical; the loop checks each
        // level while counting.
        for (const auto& line : log.lines()) {
            if (line.category != kCleaner) continue;
            if (line.message.startsWith(QStringLiteral("Safety gate rejected: "))) {
                EXPECT_EQ(line.level, QtWarningMsg);
                ++rejections;
            }
            if (line.message.startsWith(QStringLiteral("Failed to delete "))) {
                EXPECT_EQ(line.level, QtCriticalMsg);
                ++errors;
            }
        }
        // Three rejections: the document outside the caches, the credentials file, and the path
        // below the browser cache's named entry.
        EXPECT_EQ(rejections, 3);
        EXPECT_EQ(errors, road == Road::permanent ? 2 : 0);  // the missing file and the refused one
        EXPECT_TRUE(log.messages(kCleaner).contains(CleanerService::kRejectedText.arg(QString::fromStdString(outsideRoot))));
        if (road == Road::permanent) {
            EXPECT_TRUE(log.messages(kCleaner).contains(CleanerService::kDeleteFailedText.arg(
                QString::fromStdString(refused), QStringLiteral("Operation not permitted"))));
        }
        // Cleared so the next road, and whatever else uses the fixture, starts without refusals.
        files.refuse.clear();
    }
}

// Three links lead outside the home: one is itself a Trash item, and two are folders that scanned
// items are reached through.
TEST_F(Cleanup, LinksNeverLeadARemovalOutside)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        JunkHome outside(TestEnvironment::scratch(std::string("outside-") + nameOf(road)));
        outside.file("a/keep", 100);
        outside.file("b/data/keep", 100);
        outside.file("c/Chrome/keep", 100);
        const std::string trashLink = home.link(".Trash/link", outside.path("a"));
        home.link("Library/Caches/linkedApp", outside.path("b"));
        home.link("Library/Caches/Google", outside.path("c"));
        ScriptedScanner scanner;
        // The Trash link is offered with size 0, as the link itself rather than what it points to.
        scanner.set(Type::trash, {found(trashLink, 0)});
        scanner.set(Type::applicationCaches, {found(home.path("Library/Caches/linkedApp/data"), 100)});
        scanner.set(Type::browserCaches, {found(home.path("Library/Caches/Google/Chrome"), 100)});

        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.setScanner(scanner.function());
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());

        EXPECT_EQ(r.failed, (std::vector<std::string>{home.path("Library/Caches/linkedApp/data"),
                                                      home.path("Library/Caches/Google/Chrome")}));
        // Only the Trash link counts as cleaned; both items reached through a link fail.
        EXPECT_EQ(r.cleaned, 1);
        EXPECT_FALSE(present(trashLink));  // the link went as a link
        // Every file under the outside folder survives on both roads.
        for (const char* keep : {"a/keep", "b/data/keep", "c/Chrome/keep"}) EXPECT_TRUE(present(outside.path(keep))) << keep;
    }
}

// Selects the downloads category, then alters three items after the scan and checks that only the
// changed identities stay.
TEST_F(Cleanup, AnItemChangedSinceThePreviewStaysWhereItIs)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        home.fillEveryCategory(kNow);
        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        // Flips only the downloads category's selection, so its rewritten file is among what the
        // cleanup tries.
        for (const auto& c : engine.categories())
            if (c->type() == Type::downloads) c->toggleAll();

        // Rewritten in place (same inode), replaced by a new folder, grown.
        const std::string download = home.path("Downloads/old-1025.bin");
        home.file("Downloads/old-1025.bin", 1025);
        const std::string replaced = home.path("Library/Caches/exactly1024");
        ::rename(replaced.c_str(), home.path("replaced-old").c_str());  // the new folder gets a new inode
        home.file("Library/Caches/exactly1024/new", 2000);
        // Growing a selected folder's contents does not count as a change: the folder is still
        // removed below.
        home.file("Library/Caches/com.example.app/grown.bin", 500);
        LogCapture log;

        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        // Exactly two failures: the rewritten download and the replaced folder; the grown folder
        // and the unchanged old download folder go.
        EXPECT_NE(std::find(r.failed.begin(), r.failed.end(), download), r.failed.end());
        EXPECT_NE(std::find(r.failed.begin(), r.failed.end(), replaced), r.failed.end());
        EXPECT_EQ(r.failed.size(), 2u);
        EXPECT_TRUE(present(download));
        EXPECT_TRUE(present(replaced + "/new"));
        EXPECT_FALSE(present(home.path("Library/Caches/com.example.app")));
        EXPECT_FALSE(present(home.path("Downloads/OldFolder")));
        EXPECT_TRUE(log.messages(kCleaner).contains(CleanerService::kChangedText.arg(QString::fromStdString(download))));
        // Every "Changed since scan" line, whichever path it names, is logged at warning level.
        for (const auto& line : log.lines())
            if (line.message.startsWith(QStringLiteral("Changed since scan"))) {
                EXPECT_EQ(line.level, QtWarningMsg);
            }
    }
}

// Nests a disk image inside an old download folder so the same bytes are listed under two items,
// then selects everything.
TEST_F(Cleanup, NestedAndDoubleListedItemsAreHandledAndCountedOnce)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        home.fillEveryCategory(kNow);
        home.file("Downloads/OldFolder/nested.dmg", 3000);  // a disk image inside an old download
        // Back-dated forty days so the folder counts as an old download and takes the nested image
        // with it.
        home.setModified("Downloads/OldFolder", kNow.addingSeconds(-40 * 86400.0));
        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        selectEverything(engine);
        size_t items = 0;
        for (const auto& c : engine.categories()) items += c->items().size();
        // Taken before cleaning; the freed bytes must match it exactly, so nested bytes are not
        // added twice.
        const uint64_t total = engine.totalSize();

        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        // Everything left (the preferences file the fixed rules refuse was never listed), each
        // byte counted once.
        EXPECT_TRUE(r.failed.empty());
        EXPECT_EQ(r.freedBytes, total);
        // Three went with an item handled before them: the crash reports (with the application
        // logs), the huge cache file (with its cache folder), the installer (a disk image first).
        EXPECT_EQ(r.cleaned, int64_t(items) - 3);
        // Every category empties out once all its items are handled.
        EXPECT_TRUE(engine.categories().empty());
        // The preferences file the fixed rules refuse was never listed, so nothing tried it.
        EXPECT_TRUE(present(home.path("Library/Preferences/com.gone.app.plist")));
    }
}

// "Clean 5 Items" never ends in more than 5: a path listed by two categories is tried only under
// the first, whether it went, was refused by the gate, or could not be moved or removed. Listed
// again, it stays in the later list unless that category takes it with a folder.
TEST_F(Cleanup, APathListedByTwoCategoriesIsTriedAndCountedOnce)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        const std::string goes = home.file("Library/Caches/goes.bin", 100);
        const std::string stuck = home.file("Library/Caches/stuck.bin", 200);
        const std::string outside = home.file("Documents/report.pdf", 300);  // in neither category's places
        const std::string inner = home.file("Library/Caches/folder/inner.bin", 400);
        // The folder is listed only by the large-files category, and holds `inner`, which both
        // categories list.
        const std::string folder = Paths::parentPath(inner);
        ScriptedScanner scanner;
        scanner.set(Type::applicationCaches, {found(goes, 100), found(stuck, 200), found(outside, 300), found(inner, 400)});
        scanner.set(Type::largeFiles,
                    {found(goes, 100), found(stuck, 200), found(outside, 300), found(folder, 400), found(inner, 400)});
        // On the quarantine road the store's refusing file system sees the moves; on the permanent
        // road the fixture's `files` does. Both refuse the same two paths.
        auto storeFiles = std::make_shared<RefusingStoreFiles>();
        storeFiles->refuse = {stuck, inner};
        files.refuse = {stuck, inner};

        QuarantineService store(home.path(QuarantineService::kFolderName), storeFiles);
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.setScanner(scanner.function());
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        selectOnly(engine, {goes, stuck, outside, folder, inner});
        // Nine rows are selected across the two lists (four plus five), but selectedCount reports
        // the five distinct paths.
        ASSERT_EQ(engine.selectedCount(), 5);
        LogCapture log;
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        files.refuse.clear();

        // Two cleaned: `goes` under the first category and `folder` under the second; 100 + 400
        // bytes gives the 500 freed.
        EXPECT_EQ(r.cleaned, 2);
        EXPECT_EQ(r.freedBytes, 500u);
        EXPECT_EQ(r.failed, (std::vector<std::string>{outside, inner, stuck}));
        // Reads from whichever object saw the attempts on this road.
        const std::vector<std::string> tried = road == Road::quarantine ? storeFiles->tried() : files.removedPaths();
        // Each of these paths reaches the mover or remover exactly once, though most are listed
        // twice; `outside` never does, because the gate stops it first.
        for (const std::string& path : {goes, stuck, inner, folder})
            EXPECT_EQ(std::count(tried.begin(), tried.end(), path), 1) << path;
        // The gate's rejection of the twice-listed outside path is logged only once.
        EXPECT_EQ(log.messages(kCleaner).count(CleanerService::kRejectedText.arg(QString::fromStdString(outside))), 1);
        EXPECT_TRUE(present(stuck) && present(outside));
        // The folder is gone, and with it the second listing of `inner`.
        EXPECT_FALSE(present(goes) || present(folder));

        // What stayed is still listed, and selected, in both lists; the folder took the second
        // listing of what it held.
        ASSERT_EQ(engine.categories().size(), 2u);
        for (const auto& c : engine.categories()) {
            std::vector<std::string> paths;
            for (const auto& item : c->items()) {
                // The first list was settled before the folder went; its row of what the folder
                // held is not what this test judges.
                if (item->path() == inner && c->type() == Type::applicationCaches) continue;
                paths.push_back(item->path());
                EXPECT_TRUE(item->isSelected()) << item->path();
            }
            // Apart from the skipped row, both lists end with the outside path and the stuck file,
            // in that order.
            EXPECT_EQ(paths, (std::vector<std::string>{outside, stuck})) << c->name().toStdString();
        }
    }
}

// Starts a permanent cleanup while most categories are still scanning, and checks that scans and a
// second cleanup are ignored meanwhile.
TEST_F(Cleanup, ACleanupDuringAScanKeepsTheCategoriesStillScanning)
{
    JunkHome home;
    const std::string cache = home.file("Library/Caches/a", 100);
    ScriptedScanner scanner;
    scanner.set(Type::applicationCaches, {found(cache, 100)});
    // Per the checks below, the scanner lets one category through and holds the rest until open()
    // at the end.
    scanner.allow(1);
    engine().setScanner(scanner.function());
    engine().scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return category(Type::applicationCaches) && engine().selectedCount() == 1; }));

    // The future is kept; isCleaning must already be true when the call returns.
    const QFuture<CleanerService::CleanResult> running = engine().cleanSelectedPermanently();
    EXPECT_TRUE(engine().isCleaning());
    const auto categoriesBefore = engine().categories();
    // Ignored while cleaning: the category list object is unchanged and the earlier scan still
    // runs.
    engine().scanAll();  // ignored while cleaning
    EXPECT_EQ(engine().categories(), categoriesBefore);
    EXPECT_TRUE(engine().isScanning());
    const QFuture<CleanerService::CleanResult> second = engine().cleanSelected();  // ignored too
    // A refused second cleanup comes back as an already finished future with an empty result.
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(second.result().cleaned, 0);
    EXPECT_TRUE(second.result().failed.empty());

    const auto r = await(running);
    EXPECT_EQ(r.cleaned, 1);
    EXPECT_EQ(r.freedBytes, 100u);
    EXPECT_FALSE(engine().isCleaning());
    // Thirteen categories remain listed afterwards, each still scanning.
    EXPECT_EQ(engine().categories().size(), 13u);
    for (const auto& c : engine().categories()) EXPECT_TRUE(c->isScanning());

    scanner.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete(); }));
    EXPECT_TRUE(engine().categories().empty());
    // Fourteen scanner calls in all, one more than the categories listed above.
    EXPECT_EQ(scanner.calls().size(), 14u);
}

// Scans one large file, leaves it unselected, and runs both roads over nothing.
TEST_F(Cleanup, NothingSelectedTouchesNothing)
{
    JunkHome home;
    const std::string big = home.file("Library/Stuff/big.zip", 200 * 1024 * 1024);
    ScriptedScanner scanner;
    scanner.set(Type::largeFiles, {found(big, 200 * 1024 * 1024)});
    engine().setScanner(scanner.function());
    scanToEnd();
    int calls = 0;
    // Any store call would bump this counter; it must stay at zero across both roads.
    QObject::connect(&store(), &QuarantineService::lastResultChanged, [&] { ++calls; });
    const auto before = engine().categories();

    for (Road road : kRoads) {
        LogCapture log;
        const auto r = clean(road);
        EXPECT_EQ(r.cleaned, 0);
        EXPECT_EQ(r.freedBytes, 0u);
        EXPECT_TRUE(r.failed.empty());
        // Each road logs its own start and done wording, even for zero items and zero bytes.
        const QStringList expected =
            road == Road::quarantine
                ? QStringList{QStringLiteral("Starting cleanup of 0 items (0 B) via quarantine"),
                              QStringLiteral("Cleanup done: 0 items quarantined, 0 B freed, 0 failed")}
                : QStringList{QStringLiteral("Starting permanent cleanup of 0 items (0 B)"),
                              QStringLiteral("Permanent cleanup done: 0 items, 0 B freed, 0 failed")};
        EXPECT_EQ(log.messages(kCleaner), expected);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(files.removedPaths().empty());
    // The category list object is unchanged, so an empty cleanup does not rebuild it.
    EXPECT_EQ(engine().categories(), before);
    EXPECT_TRUE(present(big));
}

// Fills the Linux counterparts of every place and checks both the listing and what a full cleanup
// removes.
TEST_F(Cleanup, LinuxPlacesAreListedAndCleanedBesideTheMacOnes)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        home.fillLinuxCounterparts(kNow);
        const std::string outsideInfo = TestEnvironment::writeFile(TestEnvironment::scratch("outside") + "/keep", "keep");
        home.file(".local/share/Trash/files/linked-info", 100);
        // A Trash info file that is a link to a file outside the home; its Trash item may go, but
        // the link must stay.
        home.link(".local/share/Trash/info/linked-info.trashinfo", outsideInfo);
        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));

        std::map<Type, std::vector<std::string>> listed;
        for (const auto& c : engine.categories()) {
            for (const auto& item : c->items())
                listed[c->type()].push_back(item->name().toStdString() + "|" + item->path().substr(home.root().size() + 1));
            std::sort(listed[c->type()].begin(), listed[c->type()].end());
        }
        // A non-ASCII folder name held as escaped bytes; the relative paths below must match it
        // byte for byte.
        const std::string downloads = "T\xC3\xA9l\xC3\xA9" "chargements";
        const std::map<Type, std::vector<std::string>> expected = {
            {Type::applicationCaches,
             {"downloader|.cache/downloader", "pnpm|.cache/pnpm", "thumbnails|.cache/thumbnails"}},
            {Type::browserCaches,
             {"Brave|.cache/BraveSoftware", "Chrome|.cache/google-chrome", "Edge|.cache/microsoft-edge",
              "Firefox|.cache/mozilla/firefox", "Opera|.cache/opera"}},
            {Type::unusedDiskImages, {"setup.iso|" + downloads + "/setup.iso"}},
            {Type::applicationLeftovers,
             {"org.gone.App|.config/org.gone.App", "org.gone.App|.local/share/org.gone.App",
              "org.gone.App|.local/state/org.gone.App"}},
            {Type::trash,
             {"distro.iso|.local/share/Trash/files/distro.iso", "folder|.local/share/Trash/files/folder",
              "linked-info|.local/share/Trash/files/linked-info", "old.txt|.local/share/Trash/files/old.txt"}},
            {Type::downloads, {"setup.iso|" + downloads + "/setup.iso"}},
            {Type::largeFiles, {"huge.log|.local/state/logs/huge.log", "movie.part|.cache/downloader/movie.part"}},
            {Type::screenshots,
             {"Screenshot from 2020-01-01.png|Bureau/Screenshot from 2020-01-01.png",
              "Screenshot from 2021-01-01.png|Images/Screenshots/Screenshot from 2021-01-01.png"}},
            {Type::nodeModules,
             {"Yarn Cache|.cache/yarn", "node_modules (proj)|Dokumente/proj/node_modules", "npm Logs|.npm/_logs",
              "pnpm Cache|.local/share/pnpm/store"}},
            {Type::homebrewCache, {"Homebrew Downloads|.cache/Homebrew"}},
            {Type::vsCodeCache,
             {"Cursor Logs|.config/Cursor/logs", "VS Code CachedData|.config/Code/CachedData",
              "VS Code Workspaces|.config/Code/User/workspaceStorage"}},
        };
        // The same disk image appears under both disk images and downloads, so one path is listed
        // by two categories.
        EXPECT_EQ(listed, expected);

        // The safe kinds go; a Trash item takes its info file along, a linked info file stays.
        selectEverything(engine);
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        EXPECT_TRUE(r.failed.empty());
        for (const char* gone : {".cache/thumbnails", ".cache/Homebrew", ".local/share/Trash/files/old.txt",
                                 ".local/share/Trash/info/old.txt.trashinfo", ".local/share/Trash/info/folder.trashinfo",
                                 ".config/org.gone.App", "Dokumente/proj/node_modules", ".cache/google-chrome",
                                 ".cache/mozilla/firefox", ".cache/yarn", ".local/share/pnpm/store",
                                 ".config/Code/CachedData", ".config/Cursor/logs", ".local/state/logs/huge.log",
                                 ".local/share/Trash/files/distro.iso", ".local/share/Trash/info/distro.iso.trashinfo"})
            EXPECT_FALSE(present(home.path(gone))) << gone;
        // Parents of removed items, the linked info file and unlisted siblings must survive the
        // cleanup.
        for (const char* kept : {".config/org.example.Listed", ".local/share/recently-used.xbel",
                                 ".local/share/Trash/info/linked-info.trashinfo", ".config/Code/User/settings.json",
                                 ".cache/mozilla", ".local/share/pnpm"})
            EXPECT_TRUE(present(home.path(kept))) << kept;
        // The file the linked info entry points to is untouched.
        EXPECT_TRUE(present(outsideInfo));
        EXPECT_TRUE(engine.categories().empty());
    }
}

// Checks the static fixed rules on a path, judged both as spelled and where its links really lead.
TEST(CleanerGate, FixedRulesJudgeThePathAndWhereItReallyIs)
{
    JunkHome home;
    home.folder(".ssh/work/node_modules");
    home.link("Projects", home.path(".ssh/work"));
    const std::string elsewhere = TestEnvironment::scratch("elsewhere");
    JunkHome(elsewhere).folder("proj/node_modules");
    home.link("Documents", elsewhere);
    home.link("Library/Caches/keys", home.path(".ssh"));

    struct Case {
        std::string path;
        bool safe;
    };
    // A folder that cannot be resolved is refused rather than judged by its spelling alone.
    const Case cases[] = {
        {home.path("Projects/node_modules"), false},           // shown in the home, really in ~/.ssh
        {home.path("Documents/proj/node_modules"), true},      // a root linked to an ordinary folder
        {home.path("Library/Caches/keys"), true},              // a link goes as the link
        {home.path("Library/Caches/keys/id_rsa"), false},      // but nothing is reached through it
        {home.path(".ssh/work/node_modules"), false},          // refused as shown
        {home.path("Library/Caches/missing/thing"), false},    // a folder that cannot be resolved
    };
    // The path is streamed on failure, so a broken case is named in the output.
    for (const Case& c : cases) EXPECT_EQ(CleanerPlaces::isCleanerSafeWhereItIs(c.path), c.safe) << c.path;
}

TEST_F(Cleanup, TheSafetyRulesSeeWhereALinkedRootReallyLeads)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        // ~/Projects leads into ~/.ssh and ~/Library/Caches into ~/.gnupg; ~/Documents leads to an
        // ordinary folder outside the home, which is fine.
        home.file(".ssh/work/node_modules/pkg/index.js", 2 * 1024 * 1024);
        home.link("Projects", home.path(".ssh/work"));
        home.file(".gnupg/cache/com.example.app/data", 5000);
        home.link("Library/Caches", home.path(".gnupg/cache"));
        JunkHome elsewhere(TestEnvironment::scratch(std::string("elsewhere-") + nameOf(road)));
        elsewhere.file("proj/node_modules/pkg/index.js", 2 * 1024 * 1024);
        home.link("Documents", elsewhere.root());
        // Three candidates: two reach protected home folders through linked roots, one reaches an
        // ordinary folder outside the home.
        const std::string projects = home.path("Projects/node_modules");
        const std::string cache = home.path("Library/Caches/com.example.app");
        const std::string documents = home.path("Documents/proj/node_modules");
        home.folder(".npm");  // node_modules are looked for

        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        // The scanners never offer what the rules refuse where it really is.
        EXPECT_FALSE(listed(engine, projects));
        EXPECT_FALSE(listed(engine, cache));
        EXPECT_TRUE(listed(engine, documents));

        // Nor does the gate let it go when a scan offers it.
        ScriptedScanner scanner;
        scanner.set(Type::applicationCaches, {found(cache, 5000)});
        scanner.set(Type::nodeModules, {found(projects, 2 * 1024 * 1024), found(documents, 2 * 1024 * 1024)});
        engine.setScanner(scanner.function());
        // A second scan replaces the listing with the scripted one, so the refused paths are now
        // offered directly to the gate.
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        selectOnly(engine, {cache, projects, documents});
        LogCapture log;
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        // In category order: the cache first, then the node_modules path under the linked project
        // root.
        EXPECT_EQ(r.failed, (std::vector<std::string>{cache, projects}));
        EXPECT_EQ(r.cleaned, 1);
        EXPECT_TRUE(present(home.path(".ssh/work/node_modules/pkg/index.js")));
        EXPECT_TRUE(present(home.path(".gnupg/cache/com.example.app/data")));
        // The ordinary folder behind the linked Documents root is removed, so a link to an
        // ordinary place is not refused.
        EXPECT_FALSE(present(elsewhere.path("proj/node_modules")));
        EXPECT_TRUE(log.messages(kCleaner).contains(CleanerService::kRejectedText.arg(QString::fromStdString(projects))));
    }
}

TEST_F(Cleanup, AProjectLinkedIntoASystemFolderOffersAndRemovesNothing)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        // ~/Projects leads below /var (as it could into /usr/local/lib or /opt); ~/Documents to an
        // ordinary folder, which is fine.
        QTemporaryDir systemFolder(QStringLiteral("/var/tmp/tarnby-test-XXXXXX"));
        ASSERT_TRUE(systemFolder.isValid());
        JunkHome installed(systemFolder.path().toStdString());
        installed.file("app/node_modules/pkg/index.js", 2 * 1024 * 1024);
        home.link("Projects", installed.path("app"));
        JunkHome elsewhere(TestEnvironment::scratch(std::string("elsewhere-") + nameOf(road)));
        elsewhere.file("proj/node_modules/pkg/index.js", 2 * 1024 * 1024);
        home.link("Documents", elsewhere.root());
        const std::string projects = home.path("Projects/node_modules");
        const std::string documents = home.path("Documents/proj/node_modules");
        home.folder(".npm");  // node_modules are looked for

        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        EXPECT_FALSE(listed(engine, projects));
        EXPECT_TRUE(listed(engine, documents));

        // Nor does the gate let it go when a scan offers it.
        ScriptedScanner scanner;
        scanner.set(Type::nodeModules, {found(projects, 2 * 1024 * 1024), found(documents, 2 * 1024 * 1024)});
        engine.setScanner(scanner.function());
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        selectOnly(engine, {projects, documents});
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        // Only the path under the system folder fails; the one under the ordinary folder is
        // cleaned.
        EXPECT_EQ(r.failed, std::vector<std::string>{projects});
        EXPECT_EQ(r.cleaned, 1);
        EXPECT_TRUE(present(installed.path("app/node_modules/pkg/index.js")));
        EXPECT_FALSE(present(elsewhere.path("proj/node_modules")));
    }
}

TEST_F(Cleanup, AnItemWhoseFolderBecameALinkJustBeforeTheRemovalStays)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        // The road's name goes into file names, so the two passes never share a path.
        const std::string tag = nameOf(road);
        // A disk image below a folder of its scanned root, and a cache listed in a folder that is
        // itself swapped (the root of its category).
        const std::string image = home.file("Downloads/sub/setup-" + tag + ".dmg", 7000);
        // The listed cache is the folder holding `data`, not the file itself.
        const std::string cache = Paths::parentPath(home.file("Library/Caches/app-" + tag + "/data", 5000));
        auto storeFiles = std::make_shared<HookedStoreFiles>();
        QuarantineService store(home.path(QuarantineService::kFolderName), storeFiles);
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        ASSERT_TRUE(listed(engine, image) && listed(engine, cache));
        selectOnly(engine, {image, cache});

        // The checks below show that after a swap the real folder sits under a ".moved-away" name
        // and a sentinel elsewhere must stay untouched.
        LinkSwap imageSwap(home.path("Downloads/sub"));
        LinkSwap cacheSwap(home.path("Library/Caches"));
        // Each folder is swapped once the cleanup has judged the item and is about to move it.
        const auto swapBefore = [&](const std::string& path) {
            if (path == image && !imageSwap.swapped()) imageSwap.swapNow();
            if (path == cache && !cacheSwap.swapped()) cacheSwap.swapNow();
        };
        // Both hooks are set, because the permanent road removes through `files` and the
        // quarantine road moves through the store's file system.
        files.beforeRemoval = swapBefore;
        storeFiles->beforeMove = swapBefore;
        LogCapture log;
        const auto r = await(road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently());
        files.beforeRemoval = nullptr;
        storeFiles->beforeMove = nullptr;

        ASSERT_TRUE(imageSwap.swapped() && cacheSwap.swapped());
        EXPECT_EQ(r.cleaned, 0);
        // Nothing is cleaned, and both items fail in category order, the cache before the disk
        // image.
        EXPECT_EQ(r.failed, (std::vector<std::string>{cache, image}));
        EXPECT_TRUE(imageSwap.sentinelUntouched());
        EXPECT_TRUE(cacheSwap.sentinelUntouched());
        // Both files are still whole under the moved-away names.
        EXPECT_TRUE(present(home.path("Downloads/sub.moved-away/setup-" + tag + ".dmg")));
        EXPECT_TRUE(present(home.path("Library/Caches.moved-away/app-" + tag + "/data")));
        // The store holds nothing: no move went through a swapped folder.
        EXPECT_TRUE(store.items().empty());
        const QStringList lines = log.messages(kCleaner);
        for (const std::string& path : {image, cache})
            EXPECT_TRUE(lines.contains(CleanerService::kChangedText.arg(QString::fromStdString(path)))) << path;
    }
}

// Selects two of three items, starts a cleanup, then changes the selection while it runs.
TEST_F(Cleanup, OnlyWhatWasSelectedWhenTheCleanupStartedIsRemoved)
{
    for (Road road : kRoads) {
        SCOPED_TRACE(nameOf(road));
        JunkHome home = roadHome(road);
        const std::string cache = home.file("Library/Caches/a", 100);
        const std::string logFile = home.file("Library/Logs/b.log", 2048);
        const std::string download = home.file("Downloads/old.zip", 5000);
        ScriptedScanner scanner;
        scanner.set(Type::applicationCaches, {found(cache, 100)});
        scanner.set(Type::applicationLogs, {found(logFile, 2048)});
        scanner.set(Type::downloads, {found(download, 5000)});
        QuarantineService store(home.path(QuarantineService::kFolderName));
        CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
        engine.setScanner(scanner.function());
        engine.scanAll();
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
        selectOnly(engine, {cache, logFile});  // the old download is left unticked

        const QFuture<CleanerService::CleanResult> running =
            road == Road::quarantine ? engine.cleanSelected() : engine.cleanSelectedPermanently();
        // The cleanup has started when the call returns, so the selection change below happens
        // mid-run.
        ASSERT_TRUE(engine.isCleaning());  // the first category's files are on their way
        // Changed while the cleanup runs: neither counts.
        selectOnly(engine, {cache, download});
        const auto r = await(running);

        // Exactly the two items selected at the start are cleaned.
        EXPECT_EQ(r.cleaned, 2);
        EXPECT_TRUE(r.failed.empty());
        EXPECT_FALSE(present(cache));
        EXPECT_FALSE(present(logFile));
        EXPECT_TRUE(present(download));
        // The download, ticked only after the start, is still on disk and still listed.
        EXPECT_TRUE(listed(engine, download));
    }
}

// Quarantine road only: a Trash file and a Trash folder, each with its info file.
TEST_F(Cleanup, ATrashItemsInfoFileGoesIntoTheQuarantineWithIt)
{
    JunkHome home = roadHome(Road::quarantine);
    const std::string item = home.file(".local/share/Trash/files/report.txt", 500);
    const std::string info = home.text(".local/share/Trash/info/report.txt.trashinfo",
                                       "[Trash Info]\nPath=/home/user/report.txt\nDeletionDate=2020-01-01T00:00:00\n");
    const std::string folder = home.folder(".local/share/Trash/files/photos");
    const std::string folderInfo =
        home.text(".local/share/Trash/info/photos.trashinfo", "[Trash Info]\nPath=/photos\nDeletionDate=2020-01-01T00:00:00\n");
    QuarantineService store(home.path(QuarantineService::kFolderName));
    CleanerService engine(home.root(), store, files, TestEnvironment::scratch("system"));
    engine.scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine.scanComplete(); }));
    selectOnly(engine, {item, folder});

    const auto r = await(engine.cleanSelected());
    EXPECT_EQ(r.cleaned, 2);
    EXPECT_TRUE(r.failed.empty());
    // One record per Trash entry, its info file the record's companion.
    std::map<std::string, std::string> stored;
    for (const QuarantineItem& q : store.items()) {
        EXPECT_EQ(q.categoryName, QStringLiteral("Trash"));
        // Each record carries a companion for the info file, whose quarantine copy exists on disk.
        ASSERT_TRUE(q.companion);
        stored[q.originalPath] = q.companion->originalPath;
        EXPECT_TRUE(present(q.companion->quarantinePath));
    }
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{item, info}, {folder, folderInfo}}));
    for (const std::string& gone : {item, info, folder, folderInfo}) EXPECT_FALSE(present(gone)) << gone;

    // Restoring the records brings each Trash entry back whole.
    for (const QuarantineItem& q : std::vector<QuarantineItem>(store.items())) EXPECT_TRUE(await(store.restore(q)));
    for (const std::string& back : {item, info, folder, folderInfo}) EXPECT_TRUE(present(back)) << back;
    QFile restored(QString::fromStdString(info));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    // The restored info file still holds its original Path line, so it came back unchanged.
    EXPECT_TRUE(restored.readAll().contains("Path=/home/user/report.txt"));
    // Nothing is left in the quarantine folder once both records are restored.
    EXPECT_TRUE(storeItems(store.quarantineDir()).empty());
}

TEST_F(Cleanup, AKilledCleanupOnADiskOfItsOwnIsFinishedOnlyOnceThatDiskIsBack)
{
    // ~/.cache on a disk of its own; its caches removed for good and the cleanup killed part-way.
    // On ext4 the disk is then away for a start, its mount point left empty, and back for the next.
    // On btrfs it is mounted again under another device number (btrfs gives an anonymous one at
    // each mount): the same file system, where the next start finishes the removal.
    constexpr int kFolders = 4;
    // Ten files per folder, four folders; the second kill point is computed from this.
    constexpr int kFiles = 10;
    // Where a child cleanup is killed: the file operation step and the occurrence of it that
    // triggers the kill.
    struct Point {
        const char* what;
        FileOperations::Step step;
        int count;  // killed as the step comes for this time
    };
    // With kFiles = 10, the second point kills at the fifteenth removing step, which is the fifth
    // file of the second folder if each file is one step.
    const Point points[] = {
        {"just after an item was renamed away", FileOperations::Step::renamedAway, 2},
        {"part-way through an item's files", FileOperations::Step::removing, kFiles + kFiles / 2},
    };
    // The test home's cache folder, which becomes the mount point of the disk image.
    const std::string cache = TestEnvironment::home() + "/.cache";
    auto folder = [&](int i) { return cache + "/app-" + std::to_string(i); };
    // Each folder's files hold 300 copies of a distinct letter, so a file that moved between
    // folders is caught.
    auto content = [](int i) { return std::string(300, char('a' + i)); };
    // A folder is whole only if its names are exactly f0 to f9 and every file holds its folder's
    // content.
    auto whole = [&](int i) {
        std::vector<std::string> names;
        for (int f = 0; f < kFiles; ++f) names.push_back("f" + std::to_string(f));
        std::sort(names.begin(), names.end());
        if (entriesOf(folder(i)) != names) return false;
        for (const std::string& n : names)
            if (FileTest::readFile(folder(i) + "/" + n) != content(i)) return false;
        return true;
    };
    // Empty in the parent run; set when the binary is started again as a child for one role.
    const std::string role = TestEnvironment::childRole();
    // Child role "clean N": run a permanent cleanup of the four folders and die at point N.
    if (role.starts_with("clean ")) {
        const Point point = points[std::stoi(role.substr(6))];
        // Shared and atomic because the hook can run on the cleanup's worker thread.
        auto seen = std::make_shared<std::atomic<int>>(0);
        // SIGKILL gives no chance of cleanup in the process, leaving on disk exactly what the step
        // had done.
        FileOperations::setStepHookForTests([point, seen](FileOperations::Step step, const std::string&) {
            if (step == point.step && ++*seen == point.count) ::raise(SIGKILL);
        });
        scanToEnd();
        std::set<std::string> chosen;
        for (int i = 0; i < kFolders; ++i) chosen.insert(folder(i));
        selectOnly(engine(), chosen);
        clean(Road::permanent);
        ::_exit(3);  // the kill never came
    }
    // Exit status that marks "btrfs kept its device number", so the parent can skip that case
    // rather than fail.
    constexpr int kNumberKept = 78;
    std::set<std::string> skipped;
    for (size_t p = 0; p < std::size(points); ++p) {
        for (const bool btrfs : {false, true}) {
            const std::string disk = "disk " + std::to_string(p) + (btrfs ? " btrfs" : " ext4");
            // A child started for one disk case runs only that case; the parent, with an empty
            // role, runs them all.
            if (!role.empty() && role != disk) continue;
            SCOPED_TRACE(std::string(points[p].what) + (btrfs ? ", btrfs" : ", ext4"));
            // Each case runs in a fresh process with private mounts, so its mounts vanish with it;
            // its return value becomes the exit status.
            const int status = FileTest::runFreshWithPrivateMounts(disk, [&] {
                const std::string image = TestEnvironment::scratch("disks") + "/cache-" + std::to_string(p) + (btrfs ? "-btrfs" : "-ext4") + ".img";
                // A failed mount exits with the agreed status, which the parent turns into a skip.
                if (!(btrfs ? FileTest::mountBtrfsImage(image, cache) : FileTest::mountExt4Image(image, cache)))
                    ::_exit(TestEnvironment::kMountsNotAllowed);
                ::rmdir((cache + "/lost+found").c_str());  // the file system's own, not a cache
                // Forty files in four folders are written onto the mounted disk before the child
                // starts.
                for (int i = 0; i < kFolders; ++i)
                    for (int f = 0; f < kFiles; ++f) TestEnvironment::writeFile(folder(i) + "/f" + std::to_string(f), content(i));
                // The cleanup runs in a separate child so its SIGKILL does not take down this
                // process.
                const pid_t child = TestEnvironment::spawnChild("clean " + std::to_string(p));
                int killed = 0;
                ::waitpid(child, &killed, 0);
                // The child must have died from the hook's kill, not exited with 3.
                EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed;
                // Exactly one private name is left in the cache folder after the kill.
                EXPECT_EQ(FileTest::privateNamesIn(cache).size(), 1u);
                std::vector<int> untouched;
                for (int i = 0; i < kFolders; ++i)
                    if (whole(i)) untouched.push_back(i);
                // At most two folders are whole, so the kill came after the cleanup had touched at
                // least two.
                EXPECT_LT(untouched.size(), size_t(kFolders - 1));

                // btrfs: remount so the same file system appears under a new device number, then
                // check that recovery finishes it.
                if (btrfs) {
                    struct stat before {}, after {};
                    ::stat(cache.c_str(), &before);
                    EXPECT_TRUE(FileTest::mountAgainUnderAnotherNumber(image, cache, image + "-placeholder"));
                    ::stat(cache.c_str(), &after);
                    // If the number came back unchanged, the case cannot test anything and exits
                    // with the skip status.
                    if (after.st_dev == before.st_dev) ::_exit(kNumberKept);
                } else {
                    // Away: nothing is settled by what its empty mount point lacks.
                    EXPECT_TRUE(FileTest::unmountKeepingLoopDevice(cache));
                    // Recovery while the disk is away must settle nothing: the empty mount point
                    // stays empty and the record stays.
                    RecoveryRecord::resolveLeftovers();
                    EXPECT_TRUE(entriesOf(cache).empty());
                    // One unfinished record is kept for the next start.
                    EXPECT_EQ(FileTest::unfinishedRecords().size(), 1u);
                    EXPECT_TRUE(FileTest::mountAgain(image, cache, false));
                }

                // Back: the removal the kill cut short is finished; what it never reached is whole.
                RecoveryRecord::resolveLeftovers();
                // With the disk back, recovery removes the private leftover and clears the record.
                EXPECT_TRUE(FileTest::privateNamesIn(cache).empty());
                EXPECT_TRUE(FileTest::unfinishedRecords().empty());
                std::vector<std::string> left;
                for (int i : untouched) left.push_back("app-" + std::to_string(i));
                // Only the untouched folders remain, each still whole.
                EXPECT_EQ(entriesOf(cache), left);
                for (int i : untouched) EXPECT_TRUE(whole(i)) << folder(i);
                // The child's success is whether any expectation failed inside it.
                return !::testing::Test::HasFailure();
            });
            // Mounting not allowed here: the case is noted as a skip reason, not a failure.
            if (status == TestEnvironment::kMountsNotAllowed) {
                skipped.insert(btrfs ? "a btrfs disk cannot be made or mounted here (btrfs-progs, loop mounts)"
                                     : "mounting a disk of its own is not allowed here");
                continue;
            }
            // btrfs reused its device number: also noted as a skip reason.
            if (status == kNumberKept) {
                skipped.insert("btrfs got back the device number it had (another mount freed one meanwhile)");
                continue;
            }
            EXPECT_EQ(status, 0);
        }
    }
    // Reasons are deduplicated by the set and joined with "; " into one skip message.
    if (!skipped.empty()) {
        std::string why;
        for (const std::string& s : skipped) why += (why.empty() ? "" : "; ") + s;
        GTEST_SKIP() << why;
    }
}
