/*
 * Tests the cleaner engine's scan lifecycle through a scripted scanner that returns chosen
 * findings per category kind and can be held or released, so a test can inspect the engine between
 * steps. One scan is followed from an empty list, to the base kinds all marked scanning, to the
 * kept non-empty categories sorted by size, with totals and log lines checked. Other tests cover
 * stopping, a scan replaced by a newer one, dropping the engine while a walk is held, excluded
 * folders, findings listed twice and the age cutoff for old files.
 */
#include "support/CleanerTestSupport.h"

#include "foundation/ActivityTracker.h"
#include "foundation/AppSettings.h"
#include "foundation/ByteFormatter.h"
#include "support/JunkHome.h"
#include "support/LogCapture.h"

#include <QCoreApplication>

using namespace CleanerTest;

namespace {
// Logging category under which the engine writes its scan messages; the helpers below filter
// captured lines by it.
const QString kCleaner = QStringLiteral("com.tarnby.app.cleaner");

// Category kinds in list order, so the engine's ordering can be compared with an expected vector.
std::vector<Type> typesOf(const std::vector<CleanerCategoryPtr>& categories)
{
    std::vector<Type> out;
    for (const auto& c : categories) out.push_back(c->type());
    return out;
}

// Item paths of one category in published order, which exposes the size sort.
std::vector<std::string> pathsOf(const CleanerCategoryPtr& category)
{
    std::vector<std::string> out;
    for (const auto& i : category->items()) out.push_back(i->path());
    return out;
}

// Counts by prefix, so a completion line whose totals vary still matches; used to check that a
// stopped or stale scan logged its end exactly once.
int linesContaining(const LogCapture& log, const QString& text)
{
    int n = 0;
    for (const QString& m : log.messages(kCleaner)) n += m.startsWith(text) ? 1 : 0;
    return n;
}

using Engine = EngineTest;
}  // namespace

TEST_F(Engine, ScanTimelineFromEmptyListToTheKeptCategories)
{
    LogCapture log;
    ScriptedScanner scanner;
    // Given smallest first (10 then 20), so the later order /t/a, /t/b shows the sort by size.
    scanner.set(Type::trash, {found("/t/b", 10), found("/t/a", 20)});
    scanner.set(Type::largeFiles, {found("/l/x", 500)});
    // Holding the scanner freezes the scan right after it starts, so the empty list and then the
    // all-scanning base list can be seen before release.
    scanner.hold();
    engine().setScanner(scanner.function());
    int changes = 0;
    QObject::connect(&engine(), &CleanerService::changed, [&] { ++changes; });

    engine().scanAll();
    EXPECT_TRUE(engine().categories().empty());
    EXPECT_TRUE(engine().isScanning());
    EXPECT_FALSE(engine().scanComplete());
    EXPECT_TRUE(ActivityTracker::shared().isActive(CleanerService::kActivityTitle));
    // The changed signal must already fire from scanAll itself, before any scanner returns.
    EXPECT_GT(changes, 0);

    // The first step lists every base kind, scanning and empty, before any scanner result.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !engine().categories().empty(); }));
    const auto& base = CleanerService::baseCategories();
    EXPECT_EQ(typesOf(engine().categories()), std::vector<Type>(base.begin(), base.end()));
    for (const auto& c : engine().categories()) {
        EXPECT_TRUE(c->isScanning());
        EXPECT_TRUE(c->items().empty());
    }

    scanner.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete(); }));
    // Only kinds with findings survive; the base kinds that scanned empty are dropped, although
    // their zero-item lines are still logged.
    EXPECT_EQ(typesOf(engine().categories()), (std::vector<Type>{Type::trash, Type::largeFiles}));
    EXPECT_FALSE(engine().isScanning());
    EXPECT_FALSE(ActivityTracker::shared().isActive(CleanerService::kActivityTitle));
    // One scanner call per base kind, in base order, including the kinds that found nothing.
    EXPECT_EQ(scanner.calls(), std::vector<Type>(base.begin(), base.end()));

    // Largest first; the safe kind preselected with all its items, the other not.
    const CleanerCategoryPtr trash = category(Type::trash);
    EXPECT_EQ(pathsOf(trash), (std::vector<std::string>{"/t/a", "/t/b"}));
    EXPECT_TRUE(trash->isSelected());
    EXPECT_EQ(trash->selectedCount(), 2);
    EXPECT_FALSE(category(Type::largeFiles)->isSelected());
    EXPECT_EQ(category(Type::largeFiles)->selectedCount(), 0);
    // Made on the scan's worker, every item is handed to the engine's thread before it is published.
    for (const auto& c : engine().categories())
        for (const auto& item : c->items()) EXPECT_EQ(item->thread(), engine().thread());
    // 10 + 20 + 500 = 530 in total; selected is 30 because only trash is preselected.
    EXPECT_EQ(engine().totalSize(), 530u);
    EXPECT_EQ(engine().selectedSize(), 30u);
    EXPECT_EQ(engine().formattedTotalSize(), ByteFormatter::format(530));

    const QStringList lines = log.messages(kCleaner);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), CleanerService::kScanStoppedText);  // every scan starts by stopping
    EXPECT_EQ(lines[1], CleanerService::kScanStartText);
    EXPECT_TRUE(lines.contains(QStringLiteral("Category trash: 2 items, 30 B")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Category applicationCaches: 0 items, 0 B")));
    EXPECT_EQ(lines.last().toStdString(), "Reradaz scan complete: 2 categories, 530 B total");
    EXPECT_FALSE(log.contains(kCleaner, QStringLiteral("Detected developer tools")));
    for (const auto& line : log.lines())
        if (line.category == kCleaner) {
            // Only the stop line is a warning; every other cleaner line is info.
            EXPECT_EQ(line.level, line.message == CleanerService::kScanStoppedText ? QtWarningMsg : QtInfoMsg);
        }
}

// The first scan, with no tool markers present, lists the 14 base kinds only.
TEST_F(Engine, DeveloperKindsFollowTheBaseListWhenTheirToolsArePresent)
{
    JunkHome home;
    LogCapture log;
    ScriptedScanner scanner;
    engine().setScanner(scanner.function());
    scanner.hold();
    engine().scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !engine().categories().empty(); }));
    EXPECT_EQ(engine().categories().size(), 14u);
    // Stopped before markers are added, so the next scanAll starts a fresh detection.
    engine().stopScan();

    home.folder("Library/Containers/com.docker.docker");
    JunkHome(TestEnvironment::scratch("system")).file("usr/local/bin/node", 10);
    home.folder("Library/Caches/Homebrew");
    JunkHome(TestEnvironment::scratch("system")).folder("Applications/Cursor.app");
    // With the four tool markers made under the home and the system root, the list grows to 18 and
    // the four developer kinds follow the base ones in a fixed order.
    engine().scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !engine().categories().empty(); }));
    const std::vector<Type> types = typesOf(engine().categories());
    ASSERT_EQ(types.size(), 18u);
    EXPECT_EQ(std::vector<Type>(types.begin() + 14, types.end()),
              (std::vector<Type>{Type::dockerData, Type::nodeModules, Type::homebrewCache, Type::vsCodeCache}));
    EXPECT_TRUE(log.messages(kCleaner).contains(
        QStringLiteral("Detected developer tools: dockerData, nodeModules, homebrewCache, vsCodeCache")));
    engine().stopScan();
}

TEST_F(Engine, StoppingKeepsWhatIsFilledAndStartsNoFurtherScanner)
{
    LogCapture log;
    ScriptedScanner scanner;
    // Each base kind gets one 100-byte finding, so the totals below count filled categories times
    // 100.
    for (Type t : CleanerService::baseCategories()) scanner.set(t, {found("/x/" + CleanerCategory::rawValue(t).toStdString(), 100)});
    // Four scanner calls may return; the fifth is held.
    scanner.allow(4);
    engine().setScanner(scanner.function());
    engine().scanAll();
    // Five calls means the fifth scanner is running, held, when the stop arrives.
    ASSERT_TRUE(scanner.waitForCalls(5));  // four returned, the fifth is held
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        return std::count_if(engine().categories().begin(), engine().categories().end(),
                             [](const auto& c) { return !c->items().empty(); }) == 4;
    }));

    engine().stopScan();
    // Stopping drops the empty placeholders, keeps the four filled categories and marks the scan
    // complete.
    EXPECT_EQ(engine().categories().size(), 4u);
    for (const auto& c : engine().categories()) EXPECT_FALSE(c->isScanning());
    EXPECT_TRUE(engine().scanComplete());
    EXPECT_FALSE(engine().isScanning());
    EXPECT_FALSE(ActivityTracker::shared().isActive(CleanerService::kActivityTitle));
    const auto kept = engine().categories();

    // The held scanner finishes; its result and the scan's end publish nothing.
    scanner.open();
    // The released worker still logs one completion line (4 categories, 4 × 100 = 400 B), but
    // publishes nothing and starts no sixth scanner.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return linesContaining(log, QStringLiteral("Reradaz scan complete")) == 1; }));
    EXPECT_EQ(scanner.calls().size(), 5u);
    EXPECT_EQ(engine().categories(), kept);
    EXPECT_TRUE(log.messages(kCleaner).contains(QStringLiteral("Reradaz scan complete: 4 categories, 400 B total")))
        << log.messages(kCleaner).join(QStringLiteral("\n")).toStdString();
}

TEST_F(Engine, StoppingBeforeAnyResultLeavesTheScanIncomplete)
{
    LogCapture log;
    ScriptedScanner scanner;
    scanner.set(Type::applicationCaches, {found("/x/a", 100)});
    scanner.hold();
    engine().setScanner(scanner.function());

    // Stopped before its first step: no category, no scanner, no completion line.
    engine().scanAll();
    engine().stopScan();
    // Two event-loop passes let any queued first step run; it must find the scan stopped and
    // publish nothing.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(engine().categories().empty());
    EXPECT_TRUE(scanner.calls().empty());

    // Stopped after it: the list empties, and the scan stays incomplete even once it has ended.
    engine().scanAll();
    ASSERT_TRUE(scanner.waitForCalls(1));
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().categories().size() == 14; }));
    // Here no category was filled yet, since the only finding sits behind the held call, so
    // stopping leaves an empty list.
    engine().stopScan();
    EXPECT_TRUE(engine().categories().empty());
    scanner.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return linesContaining(log, QStringLiteral("Reradaz scan complete")) == 1; }));
    // Unlike a stop with filled categories, this scan stays incomplete even after its worker
    // logged the end.
    EXPECT_FALSE(engine().scanComplete());
    EXPECT_TRUE(engine().categories().empty());
    EXPECT_EQ(scanner.calls().size(), 1u);
}

TEST_F(Engine, QuittingDoesNotWaitForAWalk)
{
    ScriptedScanner scanner;
    scanner.hold();
    engine().setScanner(scanner.function());
    engine().scanAll();
    ASSERT_TRUE(scanner.waitForCalls(1));
    // Dropping the engine must return while its scanner call is still held.
    dropEngine();  // would never return if it waited for the held scanner
    scanner.open();
    // Whatever the released walk queues must start no further scanner, so the call count stays 1.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();  // the walk's late result reaches no one
    EXPECT_EQ(scanner.calls().size(), 1u);
}

TEST_F(Engine, AStaleScanDoesNotTouchTheScanThatReplacedIt)
{
    LogCapture log;
    ScriptedScanner scanner;
    scanner.set(Type::applicationCaches, {found("/x/caches", 100)});
    scanner.hold();
    engine().setScanner(scanner.function());
    engine().scanAll();
    ASSERT_TRUE(scanner.waitForCalls(1));  // the first scan's first scanner is held

    // The second scanAll replaces the first, whose first scanner call is still held.
    engine().scanAll();  // replaces it
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().categories().size() == 14; }));
    const auto second = engine().categories();
    // The stale call returns; the new scan's first call becomes call two and is held.
    scanner.allow(1);  // the stale scanner returns; the new scan's first is held next
    ASSERT_TRUE(scanner.waitForCalls(2));
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(engine().categories(), second);
    for (const auto& c : engine().categories()) EXPECT_TRUE(c->isScanning());
    EXPECT_TRUE(engine().isScanning());
    EXPECT_FALSE(engine().scanComplete());
    EXPECT_TRUE(ActivityTracker::shared().isActive(CleanerService::kActivityTitle));
    // The stale scan logs its end once, yet changes none of the new scan's list, flags or
    // activity.
    EXPECT_EQ(linesContaining(log, QStringLiteral("Reradaz scan complete")), 1);  // the stale end only logs

    scanner.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete(); }));
    EXPECT_EQ(typesOf(engine().categories()), std::vector<Type>{Type::applicationCaches});
    // 15 = the one stale call plus 14 from the replacing scan.
    EXPECT_EQ(scanner.calls().size(), 15u);
}

TEST_F(Engine, ExcludedFoldersDropTheirItemsButNotSiblingsWithTheSamePrefix)
{
    const std::string h = TestEnvironment::home();
    ScriptedScanner scanner;
    // Keep and a file inside it, the sibling KeepMore that shares the prefix, a path with "./"
    // into Keep, a path under a folder excluded with a trailing slash, and an unrelated folder.
    scanner.set(Type::downloads, {
                                     found(h + "/Downloads/Keep", 1),
                                     found(h + "/Downloads/Keep/inside.zip", 2),
                                     found(h + "/Downloads/KeepMore", 3),
                                     found(h + "/Downloads/./Keep/dotted", 4),
                                     found(h + "/Downloads/Trail/x", 5),
                                     found(h + "/Downloads/Other", 6),
                                 });
    engine().setScanner(scanner.function());

    scanToEnd();  // an empty list keeps every item, paths as given
    EXPECT_EQ(category(Type::downloads)->items().size(), 6u);

    AppSettings::shared().setExcludedPaths({QString::fromStdString(h + "/Downloads/Keep"),
                                            QString::fromStdString(h + "/Downloads/Trail/")});
    scanToEnd();
    // Other (6) comes before KeepMore (3) by size; every path under Keep or Trail is dropped, the
    // dotted one included.
    EXPECT_EQ(pathsOf(category(Type::downloads)),
              (std::vector<std::string>{h + "/Downloads/Other", h + "/Downloads/KeepMore"}));
}

TEST_F(Engine, SortIsStableAndASafeKindWithEverythingExcludedIsDropped)
{
    ScriptedScanner scanner;
    scanner.set(Type::applicationCaches,
                {found("/c/first", 5), found("/c/big", 9), found("/c/second", 5), found("/c/huge", 0xF000000000000000ull)});
    scanner.set(Type::applicationLogs, {found("/excluded/log", 50)});
    engine().setScanner(scanner.function());
    AppSettings::shared().setExcludedPaths({QStringLiteral("/excluded")});
    scanToEnd();
    EXPECT_EQ(pathsOf(category(Type::applicationCaches)),
              (std::vector<std::string>{"/c/huge", "/c/big", "/c/first", "/c/second"}));
    // Its only finding lies under /excluded, so the category is removed rather than listed empty.
    EXPECT_EQ(category(Type::applicationLogs), nullptr);

    // Totals count unselected items; deselecting everything leaves the total alone.
    const uint64_t total = engine().totalSize();
    for (const auto& item : category(Type::applicationCaches)->items()) item->setSelected(false);
    EXPECT_EQ(engine().selectedSize(), 0u);
    EXPECT_EQ(engine().selectedCount(), 0);
    EXPECT_EQ(engine().totalSize(), total);
}

TEST_F(Engine, OverlappingFindingsCountOnceInTheTotals)
{
    JunkHome home;
    home.fillEveryCategory(kNow);
    scanToEnd();
    for (const auto& c : engine().categories())
        if (c->selectedCount() != int64_t(c->items().size())) c->toggleAll();

    // Listed twice or nested: the crash reports (both log kinds), the huge cache file (a large
    // hidden file too), the installer (an old download too).
    uint64_t listed = 0;
    for (const auto& c : engine().categories())
        for (const auto& i : c->items()) listed += i->size();
    // Each subtracted size is one finding listed in two categories, so the total counts it once
    // while the plain sum counts it twice.
    EXPECT_EQ(engine().totalSize(), listed - 3000 - 104857600 - 7000);
    // Selection also counts a twice-listed finding once, so with everything selected it equals the
    // total.
    EXPECT_EQ(engine().selectedSize(), engine().totalSize());
}

TEST_F(Engine, OldEntriesAreJudgedAgainstTheClockStrictlyBeforeTheCutoff)
{
    JunkHome home;
    // Default age of 30 days: cutoff = kNow − 30 × 86400 s.
    const Date cutoff = kNow.addingSeconds(-30 * 86400.0);
    home.file("Downloads/at-cutoff.bin", 5000, cutoff);
    home.file("Downloads/before-cutoff.bin", 5000, cutoff.addingSeconds(-1));
    home.file("Desktop/Screenshot at cutoff.png", 5000, cutoff);
    home.file("Desktop/Screenshot before.png", 5000, cutoff.addingSeconds(-1));
    scanToEnd();
    // A file dated exactly at the cutoff is not old; one second earlier is.
    EXPECT_EQ(pathsOf(category(Type::downloads)), std::vector<std::string>{home.path("Downloads/before-cutoff.bin")});
    EXPECT_EQ(pathsOf(category(Type::screenshots)), std::vector<std::string>{home.path("Desktop/Screenshot before.png")});

    // The age setting applies to the next scan, clamped to 0…36500 days.
    struct Case {
        int64_t days;
        size_t downloads;
    };
    // 0 days makes both downloads old; −5 is clamped to 0, so also 2; at 31 days neither is old;
    // 1000000 is clamped to 36500, so 0.
    for (const Case& c : {Case{0, 2}, Case{-5, 2}, Case{31, 0}, Case{1000000, 0}}) {
        AppSettings::shared().setOldFileAgeDays(c.days);
        scanToEnd();
        const CleanerCategoryPtr downloads = category(Type::downloads);
        // With no findings the category is absent, which counts as 0 items.
        EXPECT_EQ(downloads ? downloads->items().size() : 0u, c.downloads) << c.days;
    }
}
