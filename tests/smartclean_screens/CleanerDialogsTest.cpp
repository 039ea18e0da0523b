// The confirmation and result cards: the selection snapshot, which running applications are named,
// the order of a confirmed cleanup, cancelling, the disk comparison, the breakdown, the notes and
// dismissal, and a cleanup that failed throughout.
#include "CleanerScreenFixtures.h"

#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "kit/AnimatedValue.h"
#include "kit/SystemColors.h"
#include "smartclean/CleanerConfirmDialog.h"
#include "smartclean/CleanerOverlap.h"
#include "smartclean/CleanerResultDialog.h"
#include "support/CleanerTestSupport.h"
#include "support/JunkHome.h"

#include <QGuiApplication>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

using namespace CleanerScreenTest;
using Confirm = CleanerConfirmDialog;
using Result = CleanerResultDialog;
using Entry = RunningApps::Entry;

namespace {
// Running applications as a test lists them; counts how often it is asked.
class FakeApps : public RunningApps {
public:
    // The counter comes in as a shared pointer because RunningApps::setShared takes ownership of
    // the fake, and the fixture still needs to read how many times it was asked.
    explicit FakeApps(std::vector<Entry> entries, std::shared_ptr<std::atomic<int>> asked)
        : entries_(std::move(entries)), asked_(std::move(asked))
    {
    }
    std::vector<Entry> entries() const override
    {
        // Each call counts, so a test can prove that the card never asked when nothing was
        // selected (count 0), or asked exactly once when it was shown (count 1).
        ++*asked_;
        return entries_;
    }

private:
    std::vector<Entry> entries_;
    std::shared_ptr<std::atomic<int>> asked_;
};

// A null identifier or name leaves that field at its default, which lets a case build an entry
// that lacks one of them.
Entry app(const char* identifier, const char* name, bool regular = true)
{
    Entry e;
    if (identifier) e.identifier = QString::fromUtf8(identifier);
    if (name) e.name = QString::fromUtf8(name);
    e.regular = regular;
    return e;
}

// The fixture records every binding the confirmation card calls, in call order, in log, and keeps
// the last outcome and snapshot it was handed.
class ConfirmCard : public CleanerTest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Animations are switched off for each test and back on in TearDown, so the setting does
        // not carry over into later tests.
        AnimatedValue::setAnimationsEnabled(false);
        screen.resize(980, 720);
        // Each test starts with no running applications; installApps replaces the shared list but
        // keeps the same counter.
        installApps({});
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    void installApps(std::vector<Entry> entries) { RunningApps::setShared(std::make_unique<FakeApps>(std::move(entries), asked)); }

    // Scans findings of the given kinds (safe kinds come back selected).
    void scan(std::vector<std::pair<CleanerTest::Type, std::vector<CleanerTest::Found>>> findings)
    {
        // Each kind gets its scripted findings before the scanner function is handed to the
        // engine; scanToEnd then runs the whole scan.
        for (auto& [type, found] : findings) scanner.set(type, std::move(found));
        engine().setScanner(scanner.function());
        scanToEnd();
    }

    // A card over the screen whose state is logged; waits for its check of running applications.
    std::unique_ptr<Confirm> card()
    {
        // Each binding appends its own word to log. The order tests compare that list, for example
        // "close", "snapshot", "clean", "result", "show".
        Confirm::Bindings b;
        b.setShowConfirmation = [this](bool v) { log << (v ? "open" : "close"); };
        b.setCleanResult = [this](std::optional<Confirm::Outcome> o) {
            log << "result";
            outcome = o;
        };
        b.setShowResult = [this](bool v) {
            log << (v ? "show" : "hide");
            // Taken at the moment the result is shown, so a test can tell whether the history
            // record was written before or after that point.
            recordsWhenShown = CleanupHistory().loadAll().size();
        };
        b.setPreCleanSnapshot = [this](std::optional<Confirm::Snapshot> s) {
            log << "snapshot";
            snapshot = s;
        };
        auto c = std::make_unique<Confirm>(engine(), b, &screen);
        bool checked = false;
        // The card checks running applications when it is created; the wait makes sure that check
        // is over before a test reads the warning or the counter.
        QObject::connect(c.get(), &Confirm::runningAppsChecked, [&] { checked = true; });
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return checked; }));
        return c;
    }

    QWidget screen;
    CleanerTest::ScriptedScanner scanner;
    // One counter is shared by every FakeApps this fixture installs, so it keeps counting across
    // installApps calls.
    std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
    QStringList log;
    std::optional<Confirm::Outcome> outcome;
    std::optional<Confirm::Snapshot> snapshot;
    size_t recordsWhenShown = 0;
};

// The selected bytes here are 2000 in caches ("a" only), 500 in trash, 0 in logs (its one item is
// empty), and none in downloads.
std::vector<CleanerCategoryPtr> snapshotFixture()
{
    return {
        category(Type::applicationCaches, {item("a", 2000, true), item("b", 500, false)}),
        category(Type::trash, {item("t", 500, true)}),
        category(Type::applicationLogs, {item("empty", 0, true)}),
        category(Type::downloads, {item("d", 700, false)}),
    };
}
}  // namespace

TEST(CleanerConfirmRules, SnapshotKeysSelectedBytesByRawValue)
{
    auto categories = snapshotFixture();
    // The downloads category has no selected item; setting its flag still adds no entry.
    categories[3]->setSelected(true);  // the category's own flag plays no part
    // Keys are the raw type names. A category whose selected total is 0 (logs) or that has no
    // selected item (downloads) has no entry.
    const Confirm::Snapshot expected = {{"applicationCaches", 2000}, {"trash", 500}};
    EXPECT_EQ(Confirm::snapshotOf(categories), expected);
    EXPECT_TRUE(Confirm::snapshotOf({}).empty());
}

// Each selected byte once, under the first category that takes it in list order: a disk image
// that is also an old download under Disk Images; a folder less what an earlier category takes
// from inside it. The parts add up to the selected total.
TEST(CleanerConfirmRules, SnapshotCountsAPathListedTwiceOnceUnderItsFirstCategory)
{
    // Traced: disk images keep disk.iso 3000 and x.iso 800, which is 3800. Downloads skips
    // disk.iso because it was already taken and counts a.zip 1000. The "old" folder counts 2000
    // less the 800 of x.iso inside it, so downloads is 2200. Large files gets nothing, since x.iso
    // was already counted.
    const std::string downloads = "/home/user/Downloads";
    const std::vector<CleanerCategoryPtr> categories = {
        category(Type::unusedDiskImages, {item("disk.iso", 3000, true, downloads + "/disk.iso"),
                                          item("x.iso", 800, true, downloads + "/old/x.iso")}),
        category(Type::downloads, {item("disk.iso", 3000, true, downloads + "/disk.iso"), item("a.zip", 1000, true, downloads + "/a.zip"),
                                   item("old", 2000, true, downloads + "/old"), item("b.zip", 500, false, downloads + "/b.zip")}),
        category(Type::largeFiles, {item("x.iso", 800, true, downloads + "/old/x.iso")}),
    };
    const Confirm::Snapshot expected = {{"unusedDiskImages", 3800}, {"downloads", 1000 + 2000 - 800}};
    EXPECT_EQ(Confirm::snapshotOf(categories), expected);
    // This gathers every selected item's path and size in list order, including the paths that
    // appear twice.
    std::vector<std::pair<std::string_view, uint64_t>> selected;
    for (const CleanerCategoryPtr& c : categories)
        for (const CleanerItemPtr& i : c->items())
            if (i->isSelected()) selected.emplace_back(i->path(), i->size());
    // Counted once, the same list gives 6000, the sum of the snapshot's parts.
    EXPECT_EQ(CleanerOverlap::countOnce(selected), 3800u + 2200u);
}

TEST(CleanerConfirmRules, RunningApplicationsWhoseFilesAreSelected)
{
    // Each of these paths is taken as selected. Running entries match them by known cache folders
    // or by identifier.
    const std::vector<QString> paths = {
        "/home/u/library/caches/google/chrome/default",        "/home/u/library/caches/firefox/profiles/x",
        "/home/u/library/containers/com.docker.docker/data",   "/home/u/.cache/microsoft-edge/default/cache",
        "/home/u/library/caches/reradaz/state",                "/home/u/library/caches/com.example.agent/x",
    };
    // The cases cover: Chrome found by its cache folder; Firefox matched without regard to case;
    // Edge found by the Linux cache home; Docker named even though it runs in the background; a
    // background agent left out; this program itself left out; entries without an identifier or
    // name dropped; duplicate names merged and sorted.
    const struct {
        const char* what;
        std::vector<Entry> running;
        QStringList names;
    } cases[] = {
        {"a browser by its cache folder, not its identifier", {app("com.google.chrome", "Google Chrome")}, {"Google Chrome"}},
        {"case does not matter", {app("org.Mozilla.Firefox", "Firefox")}, {"Firefox"}},
        {"the Linux cache folder of a browser", {app("com.microsoft.edgemac", "Microsoft Edge")}, {"Microsoft Edge"}},
        {"docker in the background", {app("com.docker.docker", "Docker", false)}, {"Docker"}},
        {"another background process", {app("com.example.agent", "Agent", false)}, {}},
        {"this program", {app("reradaz", "Reradaz")}, {}},
        {"no identifier or no name", {app(nullptr, "Nameless"), app("com.google.chrome", nullptr)}, {}},
        {"an unrelated application", {app("org.gnome.gedit", "Text Editor")}, {}},
        {"one name for two processes, sorted",
         {app("org.mozilla.firefox", "Firefox"), app("com.google.chrome", "Chrome"), app("org.mozilla.firefox", "Firefox")},
         {"Chrome", "Firefox"}},
    };
    // Setting the cache home adds the browser folders under ~/.cache to the table. Without it the
    // Edge case would find nothing.
    const CleanerPlaces::Counterparts linux{.cacheHome = "/home/u/.cache"};
    const std::vector<Confirm::BrowserCache> caches =
        Confirm::browserCaches(CleanerPlaces("/home/u", {}, std::nullopt, linux));
    for (const auto& c : cases)
        EXPECT_EQ(Confirm::affectedApps(paths, caches, c.running, QStringLiteral("reradaz")), c.names) << c.what;
}

TEST_F(ConfirmCard, NamesTheBrowsersWhoseCachesTheScannersListOnLinux)
{
    // Real files under the test home are scanned with the real scanners, so this checks that the
    // folders the scanners list as items match the browser table.
    JunkHome home;
    home.file(".cache/google-chrome/Default/Cache/Cache_Data/data_0", 3000);
    home.file(".cache/mozilla/firefox/abc.default-release/cache2/entries/E1", 2000);
    home.file(".cache/microsoft-edge/Default/Cache/Cache_Data/f_000001", 1500);
    home.file(".cache/BraveSoftware/Brave-Browser/Default/Cache/data_1", 1200);
    // The folder name begins with "google-chrome" but must not be taken for Chrome.
    home.file(".cache/google-chrome-beta/Default/data_0", 4000);  // another program's folder
    home.file("Library/Caches/Google/Chrome/Default/data_0", 2500);
    engine().setScanner(CleanerScanners::scanCategory);
    scanToEnd();
    installApps({app("com.google.chrome", "Google Chrome"), app("org.mozilla.firefox", "Firefox"),
                 app("com.microsoft.edgemac", "Microsoft Edge"), app("com.brave.browser", "Brave")});

    const struct {
        const char* selected;  // below home
        QStringList names;
    } cases[] = {
        {".cache/google-chrome", {"Google Chrome"}},
        {".cache/mozilla/firefox", {"Firefox"}},
        {".cache/microsoft-edge", {"Microsoft Edge"}},
        {".cache/BraveSoftware", {"Brave"}},
        {"Library/Caches/Google/Chrome", {"Google Chrome"}},
        {".cache/google-chrome-beta", {}},
    };
    // For each case, only the item at exactly that path is selected and all the others are
    // cleared.
    for (const auto& c : cases) {
        bool found = false;
        for (const auto& category : engine().categories())
            for (const auto& item : category->items()) {
                item->setSelected(item->path() == home.path(c.selected));
                found = found || item->isSelected();
            }
        // This guards against a path the scanners never listed, which would make an empty name
        // list pass for the wrong reason.
        ASSERT_TRUE(found) << c.selected;
        // A new card is built for each selection, because the running check runs when a card is
        // created.
        EXPECT_EQ(card()->detectRunningAffectedApps(), c.names) << c.selected;
    }
}

TEST_F(ConfirmCard, NothingSelectedAsksNoOneAndShowsNoWarning)
{
    const std::string path = JunkHome().file("Downloads/old.zip", 100);
    installApps({app("com.google.chrome", "Google Chrome")});
    // Downloads are not a safe kind, so the finding comes back unselected and nothing is selected.
    scan({{CleanerTest::Type::downloads, {CleanerTest::found(path, 100)}}});
    auto c = card();
    // With nothing selected, the card never asks for running applications, neither when it is
    // built nor when the check is called directly.
    EXPECT_EQ(*asked, 0);
    EXPECT_TRUE(c->detectRunningAffectedApps().isEmpty());
    EXPECT_EQ(*asked, 0);
    EXPECT_TRUE(c->warningRect().isEmpty());
    EXPECT_EQ(c->title(), QStringLiteral("Clean 0 Items"));
}

TEST_F(ConfirmCard, WarnsOfRunningApplicationsOnceWhenShown)
{
    // 1536 bytes is 1.5 × 1024, which the subtitle shows as "1.50 KB".
    const std::string path = JunkHome().file("Library/Caches/Google/Chrome/Default/data_0", 1536);
    installApps({app("com.google.chrome", "Google Chrome")});
    scan({{CleanerTest::Type::browserCaches, {CleanerTest::found(path, 1536)}}});
    auto c = card();
    // The card asked once, during its creation; reading runningAffectedApps does not ask again.
    EXPECT_EQ(*asked, 1);
    EXPECT_EQ(c->runningAffectedApps(), QStringList{"Google Chrome"});
    EXPECT_FALSE(c->warningRect().isEmpty());
    EXPECT_EQ(c->warningText(),
              QStringLiteral("Some selected files belong to running apps: Google Chrome. Quit them first for a complete cleanup."));
    EXPECT_EQ(c->title(), QStringLiteral("Clean 1 Items"));
    EXPECT_EQ(c->subtitle(), QStringLiteral("1.50 KB will be freed"));
}

// An ISO ticked under Disk Images and under Old Downloads is one item of the confirmation, one
// entry of the breakdown and of the record; each category's own row still counts it.
TEST_F(ConfirmCard, AnItemListedByTwoCategoriesCountsOnce)
{
    // The sizes are 300 KiB for the ISO plus 20 and 5 KiB, so the engine total is 325 KiB with the
    // ISO counted once.
    JunkHome home;
    const std::string iso = home.file("Downloads/install.iso", 300 * 1024);
    const std::string zip = home.file("Downloads/old.zip", 20 * 1024);
    const std::string tar = home.file("Downloads/old.tar", 5 * 1024);
    scan({{CleanerTest::Type::unusedDiskImages, {CleanerTest::found(iso, 300 * 1024)}},
          {CleanerTest::Type::downloads,
           {CleanerTest::found(iso, 300 * 1024), CleanerTest::found(zip, 20 * 1024), CleanerTest::found(tar, 5 * 1024)}}});
    // toggleAll selects every item in both categories, so the ISO is ticked twice.
    for (const CleanerTest::Type type : {CleanerTest::Type::unusedDiskImages, CleanerTest::Type::downloads})
        category(type)->toggleAll();
    EXPECT_EQ(category(CleanerTest::Type::unusedDiskImages)->selectedCount(), 1);
    EXPECT_EQ(category(CleanerTest::Type::downloads)->selectedCount(), 3);
    // Each category counts the ISO on its own row (1 and 3), but the engine counts it once: 3
    // items, not 4.
    EXPECT_EQ(engine().selectedCount(), 3);
    EXPECT_EQ(engine().selectedSize(), 325u * 1024);

    auto c = card();
    EXPECT_EQ(c->title(), QStringLiteral("Clean 3 Items"));
    c->confirm(Confirm::Road::permanent);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.contains("show"); }));
    // The ISO's 300 KiB goes to disk images, which come first in the list; downloads keep 25 KiB.
    const Confirm::Snapshot expected = {{"unusedDiskImages", 300 * 1024}, {"downloads", 25 * 1024}};
    EXPECT_EQ(snapshot, expected);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->result.freedBytes, 325u * 1024);
    const auto records = CleanupHistory().loadAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].categories,
              (std::map<std::string, uint64_t>{{"unusedDiskImages", 300 * 1024}, {"downloads", 25 * 1024}}));
}

TEST_F(ConfirmCard, QuarantineRoadClosesSnapshotsCleansThenShowsAndRecords)
{
    JunkHome home;
    const std::string a = home.file("Library/Caches/com.test.one/blob", 1024 * 1024);
    const std::string b = home.file("Library/Caches/com.test.two/blob", 512 * 1024);
    const std::string t = home.file(".Trash/old.txt", 100);
    scan({{CleanerTest::Type::applicationCaches, {CleanerTest::found(a, 1024 * 1024), CleanerTest::found(b, 512 * 1024)}},
          {CleanerTest::Type::trash, {CleanerTest::found(t, 100)}}});
    auto c = card();
    // This logs "clean" the first time the engine reports that it is cleaning, so the log shows
    // where the cleanup falls among the card's callbacks.
    QObject::connect(&engine(), &CleanerService::changed, [&] {
        if (engine().isCleaning() && !log.contains("clean")) log << "clean";
    });
    c->confirm(Confirm::Road::quarantine);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return log.contains("show"); }));

    // The card closes before the snapshot is taken, the snapshot comes before the cleanup, and the
    // result is set before it is shown.
    EXPECT_EQ(log, (QStringList{"close", "snapshot", "clean", "result", "show"}));
    EXPECT_EQ(recordsWhenShown, 0u);  // the record follows the result
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->road, Confirm::Road::quarantine);
    // All three files were cleaned: two caches and the trash file.
    EXPECT_EQ(outcome->result.cleaned, 3);
    const Confirm::Snapshot expected = {{"applicationCaches", 1536 * 1024}, {"trash", 100}};
    EXPECT_EQ(snapshot, expected);

    const auto records = CleanupHistory().loadAll();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].filesRemoved, 3);
    EXPECT_EQ(records[0].bytesFreed, outcome->result.freedBytes);
    EXPECT_EQ(records[0].categories, (std::map<std::string, uint64_t>{{"applicationCaches", 1536 * 1024}, {"trash", 100}}));
    // The record carries the fixture clock's time.
    EXPECT_EQ(records[0].date, clock.now());
    // The quarantine store now holds the three moved files.
    EXPECT_EQ(store().items().size(), 3u);
}

TEST_F(ConfirmCard, CancelAndBackdropOnlyClose)
{
    const std::string t = JunkHome().file(".Trash/old.txt", 100);
    scan({{CleanerTest::Type::trash, {CleanerTest::found(t, 100)}}});
    auto c = card();
    // The card is shown so that the mouse clicks reach it.
    c->show();
    const QRectF card = c->cardRect();
    const struct {
        const char* what;
        QPointF at;
        QStringList log;
    } clicks[] = {
        {"the card beside its buttons", QPointF(card.left() + 6, card.top() + 6), {}},
        {"cancel", c->cancelButtonRect().center(), {"close"}},
        {"the backdrop", QPointF(10, 10), {"close"}},
    };
    for (const auto& click : clicks) {
        // The log is cleared before each click, so each case sees only what its own click caused.
        log.clear();
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, click.at.toPoint());
        EXPECT_EQ(log, click.log) << click.what;
    }
    // Closing takes no snapshot, writes no record and leaves the scanned category in place.
    EXPECT_FALSE(snapshot);
    EXPECT_TRUE(CleanupHistory().loadAll().empty());
    EXPECT_EQ(engine().categories().size(), 1u);
}

TEST_F(ConfirmCard, PeriodTextFollowsTheSettingWithOneDaySingular)
{
    const struct {
        int64_t setting;
        const char* confirm;
        const char* note;
    } cases[] = {
        {7, "7 days to restore before permanent deletion", "Files moved to Quarantine — restore within 7 days"},
        {14, "14 days to restore before permanent deletion", "Files moved to Quarantine — restore within 14 days"},
        {1, "1 day to restore before permanent deletion", "Files moved to Quarantine — restore within 1 day"},
        {0, "1 day to restore before permanent deletion", "Files moved to Quarantine — restore within 1 day"},
    };
    for (const auto& c : cases) {
        // The setting is read back through purgePeriodDays, so a setting of 0 reads as 1 day, and
        // 1 day is written in the singular.
        AppSettings::shared().setQuarantinePurgeDays(c.setting);
        const int64_t days = QuarantineService::purgePeriodDays();
        EXPECT_EQ(Confirm::periodText(days), QString::fromUtf8(c.confirm));
        EXPECT_EQ(Result::quarantineNote(days), QString::fromUtf8(c.note));
    }
}

// The free value is measured after the cleanup, and freed is added back to get the state before
// it. Traced with 300000 free of 1000000 and 100000 freed: before, 200000 was free (80% used);
// after, 70% is used; the drop is 10.0%. Percentages are clamped to 0–100 and truncated, so
// 999/1000 shows as 99%.
TEST(CleanerResultRules, DiskComparison)
{
    const struct {
        uint64_t total, free, freed;
        const char *before, *after, *drop;
    } cases[] = {
        {1000000, 300000, 100000, "80%", "70%", "↓ 10.0%"},
        {1000000, 50000, 100000, "100%", "95%", "↓ 5.0%"},
        {1000000, 0, 100000, "100%", "100%", "↓ 0.0%"},
        {1000000, 1500000, 100000, "0%", "0%", "↓ 0.0%"},  // more free than the size: empty, never negative
        {1000, 1, 0, "99%", "99%", "↓ 0.0%"},                // 0.999 is 99
    };
    for (const auto& c : cases) {
        const auto cmp = Result::compareDisk(c.total, c.free, c.freed);
        ASSERT_TRUE(cmp) << c.total;
        EXPECT_EQ(cmp->beforePercent(), QString::fromUtf8(c.before)) << c.free;
        EXPECT_EQ(cmp->afterPercent(), QString::fromUtf8(c.after)) << c.free;
        EXPECT_EQ(cmp->dropText(), QString::fromUtf8(c.drop)) << c.free;
    }
    // An unreadable total shows no comparison at all.
    EXPECT_FALSE(Result::compareDisk(0, 0, 100000));

    // The card compares the home's disk as df does: blocks kept back for the administrator are
    // neither used nor free.
    struct statvfs s {};
    // statvfs reads the disk that holds the test home, the same disk the system source measures.
    ASSERT_EQ(::statvfs(TestEnvironment::home().c_str(), &s), 0);
    // Block counts are in f_frsize units; f_bsize is used only when f_frsize is 0.
    const double unit = double(s.f_frsize ? s.f_frsize : s.f_bsize);
    const auto [total, free] = Result::Sources::system().diskSpace();
    constexpr double kSlack = 256.0 * 1024 * 1024;  // other work may write between two reads
    // Used space is all blocks less free ones, and free space is only the blocks available to
    // users, so the reserved blocks count as neither.
    EXPECT_NEAR(double(total) - double(free), double(s.f_blocks - s.f_bfree) * unit, kSlack);
    EXPECT_NEAR(double(free), double(s.f_bavail) * unit, kSlack);
}

// The entries come out sorted by bytes, largest first, whatever order the snapshot was built in.
TEST(CleanerResultRules, BreakdownIsLargestFirst)
{
    const Result::Snapshot snapshot = {{"trash", 500}, {"applicationCaches", 2000}, {"downloads", 700}};
    const std::vector<std::pair<QString, uint64_t>> expected = {{"applicationCaches", 2000}, {"downloads", 700}, {"trash", 500}};
    EXPECT_EQ(Result::breakdown(snapshot), expected);
}

namespace {
// This fixture gives the result card fake sources: a disk size the test can set, and a snapshot
// query that the test answers by hand.
class ResultCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnimatedValue::setAnimationsEnabled(false);
        screen.resize(980, 720);
        // The source reads the disk member each time it is called, so a test can change disk
        // before it builds a card.
        sources.diskSpace = [this] { return disk; };
        // The query's callback is kept rather than called, so the snapshot note waits until a test
        // calls answer.
        sources.hasLocalSnapshots = [this](QObject*, std::function<void(bool)> done) { answer = std::move(done); };
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    std::unique_ptr<Result> card(std::optional<Confirm::Outcome> outcome, std::optional<Result::Snapshot> snapshot = {})
    {
        return std::make_unique<Result>(
            std::move(outcome), std::move(snapshot), sources, [this](bool v) { log << (v ? "show" : "hide"); },
            [this] { log << "dismiss"; }, &screen);
    }

    QWidget screen;
    Result::Sources sources;
    std::pair<uint64_t, uint64_t> disk{1000000, 300000};
    std::function<void(bool)> answer;
    QStringList log;
};

// The first argument is how many items were cleaned; the failed argument only sets how many
// failure paths there are.
Confirm::Outcome outcomeOf(int64_t cleaned, uint64_t freed, size_t failed, Confirm::Road road = Confirm::Road::quarantine)
{
    return {{cleaned, freed, std::vector<std::string>(failed, "/failed")}, road};
}
}  // namespace

// The parts are compared in this order: summary, failed, disk, breakdown, quarantine note,
// snapshot note. The snapshot note is false in every case because no query is answered here.
TEST_F(ResultCard, PartsFollowTheResultTheRoadAndTheDisk)
{
    using Road = Confirm::Road;
    const Result::Snapshot some = {{"trash", 500}};
    const struct {
        const char* what;
        std::optional<Confirm::Outcome> outcome;
        std::optional<Result::Snapshot> snapshot;
        std::pair<uint64_t, uint64_t> disk;
        Result::Parts parts;
    } cases[] = {
        {"no result", std::nullopt, some, {1000000, 300000}, {}},
        {"into the quarantine", outcomeOf(12, 1572864, 0), some, {1000000, 300000}, {true, false, true, true, true, false}},
        {"failures", outcomeOf(12, 1572864, 3), Result::Snapshot{}, {1000000, 300000}, {true, true, true, false, true, false}},
        {"nothing freed", outcomeOf(0, 0, 2), some, {1000000, 300000}, {true, true, false, true, false, false}},
        {"for good", outcomeOf(5, 100, 0, Road::permanent), some, {1000000, 300000}, {true, false, true, true, false, false}},
        {"disk unreadable", outcomeOf(5, 100, 0), some, {0, 0}, {true, false, false, true, true, false}},
    };
    for (const auto& c : cases) {
        // The disk is set before the card is built, because the card reads its sources when it is
        // constructed.
        disk = c.disk;
        const Result::Parts p = card(c.outcome, c.snapshot)->parts();
        const Result::Parts& e = c.parts;
        EXPECT_EQ(std::tie(p.summary, p.failed, p.disk, p.breakdown, p.quarantineNote, p.snapshotNote),
                  std::tie(e.summary, e.failed, e.disk, e.breakdown, e.quarantineNote, e.snapshotNote))
            << c.what;
    }
}

// The note stays hidden until the query answers, and it appears only if the answer is true.
TEST_F(ResultCard, SnapshotNoteOnlyOnceTheListingFindsOne)
{
    for (bool found : {false, true}) {
        auto c = card(outcomeOf(1, 10, 0));
        EXPECT_FALSE(c->parts().snapshotNote);
        ASSERT_TRUE(answer);
        answer(found);
        EXPECT_EQ(c->parts().snapshotNote, found);
    }
    // An answer after the card has gone is dropped.
    auto c = card(outcomeOf(1, 10, 0));
    // The card is destroyed first, and then the stored callback is called; the test passes if
    // nothing happens.
    c.reset();
    answer(true);
}

TEST_F(ResultCard, DoneAndBackdropClearTheFlagThenDismiss)
{
    for (const char* where : {"done", "backdrop"}) {
        log.clear();
        auto c = card(outcomeOf(1, 10, 0));
        c->show();
        const QPointF at = QString::fromUtf8(where) == "done" ? c->confirmButtonRect().center() : QPointF(8, 8);
        // A click inside the card, near its top-left corner, must neither hide nor dismiss it.
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, QPoint(c->cardRect().left() + 4, c->cardRect().top() + 4));
        EXPECT_TRUE(log.isEmpty()) << where;
        QTest::mouseClick(c.get(), Qt::LeftButton, {}, at.toPoint());
        // Hiding comes before dismissal, for the Done button and the backdrop alike.
        EXPECT_EQ(log, (QStringList{"hide", "dismiss"})) << where;
    }
}

TEST_F(ResultCard, NothingCleanedAndSomethingFailedReadsAsAFailure)
{
    const struct {
        const char* what;
        Confirm::Outcome outcome;
        bool failed;
    } cases[] = {
        {"every item failed", outcomeOf(0, 0, 3), true},
        {"one failed, nothing else selected", outcomeOf(0, 0, 1, Confirm::Road::permanent), true},
        {"some cleaned, some failed", outcomeOf(2, 4096, 3), false},
        {"all cleaned", outcomeOf(5, 4096, 0), false},
        {"nothing to clean", outcomeOf(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto shown = card(c.outcome);
        // The card reads as a failure only when nothing was cleaned and at least one item failed.
        EXPECT_EQ(shown->titleText(), QString::fromUtf8(c.failed ? "Cleanup Failed" : "Cleanup Complete"));
        EXPECT_EQ(shown->symbolName(), QString::fromUtf8(c.failed ? "exclamationmark.triangle.fill" : "checkmark"));
        EXPECT_EQ(shown->symbolColor(), c.failed ? SystemColors::orange() : SystemColors::green());
        // The red figure of failures stays on the card either way.
        EXPECT_EQ(shown->parts().failed, !c.outcome.result.failed.empty());

        // The icon's rings and symbol are drawn in that colour: count strongly tinted pixels above the title.
        shown->resize(screen.size());
        const QImage picture = shown->grab().toImage();
        const QRectF cardBox = shown->cardRect();
        int orange = 0, green = 0;
        // Only the band from the card's top edge down 80 pixels is scanned, the area this test
        // takes to hold the icon.
        for (int y = int(cardBox.top()); y < int(cardBox.top() + 24 + 56); ++y)
            for (int x = int(cardBox.left()); x < int(cardBox.right()); ++x) {
                const QColor px = picture.pixelColor(x, y);
                // Pale or dark pixels are skipped; only strongly coloured ones count.
                if (px.hsvSaturationF() < 0.5 || px.valueF() < 0.4) continue;
                // Hues below 50° count as orange, and hues from 90° to 160° count as green.
                if (px.hsvHueF() * 360 < 50) ++orange;
                else if (px.hsvHueF() * 360 > 90 && px.hsvHueF() * 360 < 160) ++green;
            }
        // More than 20 pixels must have the expected colour, and none may have the other one.
        EXPECT_GT(c.failed ? orange : green, 20);
        EXPECT_EQ(c.failed ? green : orange, 0);
    }
}
