// The Smart Clean screen over an engine of the test's own: the phases, the live figures and Remove,
// the chosen category across a rescan, the locks while a cleanup runs, a record saved after the
// screen has gone, and the whole road from a scan of a junk home into the quarantine.
#include "CleanerScreenFixtures.h"

#include "foundation/AppSettings.h"
#include "foundation/ByteFormatter.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "smartclean/CleanerBottomBar.h"
#include "smartclean/CleanerCategoryRow.h"
#include "smartclean/CleanerDetailView.h"
#include "smartclean/CleanerItemList.h"
#include "smartclean/CleanerItemRow.h"
#include "smartclean/CleanerOverlap.h"
#include "smartclean/CleanerPaintedButton.h"
#include "smartclean/CleanerStatusStrip.h"
#include "smartclean/CleanerView.h"
#include "smartclean/CleanerWelcomeView.h"
#include "support/CleanerTestSupport.h"
#include "support/Gate.h"
#include "support/HeldElsewhere.h"
#include "support/JunkHome.h"

#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace CleanerTest;
using Phase = CleanerView::Phase;

namespace {
class NoApps : public RunningApps {
public:
    std::vector<Entry> entries() const override { return {}; }
};

// Fixture for every screen test below: each test gets the engine from EngineTest, with animations
// off and the shared list of running apps empty.
class SmartCleanScreen : public EngineTest {
protected:
    // The base SetUp runs first so the engine exists before the shared settings are changed around
    // it.
    void SetUp() override
    {
        EngineTest::SetUp();
        // A process-wide switch, so TearDown turns it back on for tests that run later in the same
        // process.
        AnimatedValue::setAnimationsEnabled(false);
        // Installed as the shared instance, so every test sees no running applications whatever
        // actually runs on the machine.
        RunningApps::setShared(std::make_unique<NoApps>());
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    // Builds a screen over the fixture's engine and returns it owned by the caller, who can
    // destroy it mid-cleanup, as RecordIsSavedAfterTheScreenHasGone does.
    std::unique_ptr<CleanerView> screen()
    {
        auto view = std::make_unique<CleanerView>(engine());
        CleanerResultDialog::Sources sources;
        // A fixed disk of 1,000,000,000 bytes with 300,000,000 in the pair, so the result dialog
        // never asks the real disk.
        sources.diskSpace = [] { return std::pair<uint64_t, uint64_t>(1000000000, 300000000); };
        // Answers at once with no snapshots, so the result dialog does not wait on a real check.
        sources.hasLocalSnapshots = [](QObject*, std::function<void(bool)> done) { done(false); };
        view->setResultSources(sources);
        view->resize(980, 720);
        // Shown and sized so that isVisible checks mean something and the rows have geometry for
        // clicks at their centres or check marks.
        view->show();
        return view;
    }
    // Puts the scripted scanner in the engine; it must run before any scan. The end-to-end test
    // skips it and uses the engine's own scanner over a JunkHome.
    void scripted()
    {
        engine().setScanner(scanner.function());
    }
    // Presses the left button at the widget's centre, where the painted buttons take their clicks.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
    static QString selectedText(const CleanerView& v) { return v.bottomBar()->selectedText(); }

    // Per-test scripted results, one list per category type. hold, allow(n) and open decide when
    // the scanner's calls may return.
    ScriptedScanner scanner;
};
}  // namespace

TEST(CleanerScreenPhases, FlagsDecideWhatIsShown)
{
    // Each row pairs the engine's two flags with the phase expected for them.
    const struct {
        bool scanning, complete;
        Phase phase;
    } cases[] = {
        {false, false, Phase::welcome},
        {true, false, Phase::scanning},
        {false, true, Phase::complete},
        {true, true, Phase::scanning},
    };
    // Scanning wins over complete: the {true, true} row must still give scanning, as a rescan sets
    // both.
    for (const auto& c : cases) EXPECT_EQ(CleanerView::phaseFor(c.scanning, c.complete), c.phase) << c.scanning << c.complete;
}

TEST_F(SmartCleanScreen, WelcomeThenScanningThenResults)
{
    JunkHome home;
    const std::string cache = home.file("Library/Caches/com.test.app/blob", 2048);
    scanner.set(Type::applicationCaches, {found(cache, 2048)});
    scripted();
    auto view = screen();
    EXPECT_EQ(view->phase(), Phase::welcome);
    EXPECT_FALSE(view->statusStrip()->isVisible());
    EXPECT_FALSE(view->bottomBar()->isVisible());

    // Held before the click, so rows can appear while the scan has not finished and the phase
    // stays scanning.
    scanner.hold();
    click(view->welcomeView()->scanButton());
    // The row arrives before the scan ends, and the placeholder is still expected until it does.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !view->rows().empty(); }));
    EXPECT_EQ(view->phase(), Phase::scanning);
    EXPECT_TRUE(view->statusStrip()->isVisible());
    EXPECT_EQ(view->statusStrip()->text(), QStringLiteral("Analyzing your system..."));
    EXPECT_TRUE(view->statusStrip()->stopButton()->isVisible());
    EXPECT_TRUE(view->showsPlaceholder());

    scanner.open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete(); }));
    EXPECT_EQ(view->phase(), Phase::complete);
    // 2048 bytes shows as "2.00 KB": the formatter divides by 1024 and keeps two decimals.
    EXPECT_EQ(view->statusStrip()->text(), QStringLiteral("2.00 KB of junk found"));
    EXPECT_TRUE(view->statusStrip()->rescanButton()->isVisible());
    EXPECT_EQ(view->rows().size(), 1u);
    EXPECT_EQ(selectedText(*view), QStringLiteral("2.00 KB"));
    EXPECT_EQ(view->bottomBar()->totalText(), QStringLiteral("2.00 KB"));
}

TEST_F(SmartCleanScreen, ScanThatFindsNothingShowsEmptyResults)
{
    // No results are set for any type, so every category comes back empty.
    scripted();
    auto view = screen();
    engine().scanAll();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete(); }));
    EXPECT_EQ(view->phase(), Phase::complete);
    EXPECT_EQ(view->statusStrip()->text(), QStringLiteral("0 B of junk found"));
    EXPECT_TRUE(view->rows().empty());
    EXPECT_TRUE(view->showsPlaceholder());
    // With nothing found, nothing is selected, and Remove stays off.
    EXPECT_FALSE(view->bottomBar()->isLive());
    EXPECT_FALSE(view->bottomBar()->removeButton()->isEnabled());
}

TEST_F(SmartCleanScreen, RemoveIsLiveDuringAScanOnceASafeCategoryLands)
{
    JunkHome home;
    scanner.set(Type::applicationCaches, {found(home.file("Library/Caches/com.test.app/blob", 100), 100)});
    scripted();
    auto view = screen();
    scanner.hold();
    engine().scanAll();
    // The scanner has been called once and is held, so no category has landed yet and Remove is
    // not live.
    ASSERT_TRUE(scanner.waitForCalls(1));
    EXPECT_FALSE(view->bottomBar()->isLive());
    scanner.allow(1);  // the first kind, application caches, ends
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->bottomBar()->isLive(); }));
    EXPECT_TRUE(engine().isScanning());
    // Remove works mid-scan: the click opens the confirmation even though the engine is still
    // scanning.
    click(view->bottomBar()->removeButton());
    EXPECT_TRUE(view->showCleanConfirmation());
    ASSERT_TRUE(view->confirmDialog());
    // Released so the held scan does not outlive the test.
    scanner.open();
}

TEST_F(SmartCleanScreen, TogglesChangeTheSelectedFigureAtOnce)
{
    JunkHome home;
    scanner.set(Type::applicationCaches, {found(home.file("Library/Caches/one/blob", 1024), 1024),
                                          found(home.file("Library/Caches/two/blob", 2048), 2048)});
    scripted();
    auto view = screen();
    scanToEnd();
    // 1024 + 2048 = 3072 bytes, both selected after the scan, shown as "3.00 KB".
    EXPECT_EQ(selectedText(*view), QStringLiteral("3.00 KB"));

    CleanerCategoryRow* row = view->rows().front();
    // A click on the category's check mark clears every item in it, so the selected figure drops
    // to 0 B at once.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->checkmarkRect().center().toPoint());
    EXPECT_EQ(selectedText(*view), QStringLiteral("0 B"));
    EXPECT_FALSE(view->bottomBar()->isLive());

    // A click away from the check mark chooses the category and opens its detail view instead of
    // toggling.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    ASSERT_TRUE(view->detailView());
    EXPECT_TRUE(row->isSelected());
    CleanerItemRow* itemRow = view->detailView()->list()->visibleRows().front();
    // The first visible row is the 2048-byte item, so checking it alone gives "2.00 KB".
    QTest::mouseClick(itemRow, Qt::LeftButton, {}, itemRow->checkboxRect().center().toPoint());
    EXPECT_EQ(selectedText(*view), QStringLiteral("2.00 KB"));
    EXPECT_TRUE(view->bottomBar()->isLive());
    // toggleAll selects both items again: 1024 + 2048 gives "3.00 KB".
    view->detailView()->toggleAll();
    EXPECT_EQ(selectedText(*view), QStringLiteral("3.00 KB"));
}

TEST_F(SmartCleanScreen, ShownTotalsFollowPublishSelectionAndExclusionCountedOncePerChange)
{
    // A folder with a file inside it, and a path that a later kind lists again: each counts once.
    const std::string h = TestEnvironment::home();
    const std::string one = h + "/Library/Caches/one", two = h + "/Library/Caches/two";
    scanner.set(Type::applicationCaches, {found(one, 4096), found(one + "/blob", 1024), found(two, 2048)});
    scanner.set(Type::downloads, {found(h + "/Downloads/old.zip", 8192)});  // left unselected
    scanner.set(Type::largeFiles, {found(two, 2048), found(h + "/Library/big", 1024)});
    scripted();
    auto view = screen();
    // Finds the row showing a category type, or null, which the ASSERT in expectShown catches.
    const auto rowOf = [&](Type type) -> CleanerCategoryRow* {
        for (CleanerCategoryRow* row : view->rows())
            if (row->category()->type() == type) return row;
        return nullptr;
    };
    // Checks one set of figures in four places: the strip, the bar's total, the selected figure
    // and the caches row. It then chooses caches so the detail view's size can be compared too.
    const auto expectShown = [&](uint64_t total, uint64_t selected, uint64_t caches) {
        EXPECT_EQ(view->statusStrip()->text(), ByteFormatter::format(total) + QStringLiteral(" of junk found"));
        EXPECT_EQ(view->bottomBar()->totalText(), ByteFormatter::format(total));
        EXPECT_EQ(selectedText(*view), ByteFormatter::format(selected));
        ASSERT_TRUE(rowOf(Type::applicationCaches));
        EXPECT_EQ(rowOf(Type::applicationCaches)->sizeText(), ByteFormatter::format(caches));
        view->chooseCategory(rowOf(Type::applicationCaches)->category());
        EXPECT_EQ(view->detailView()->sizeText(), ByteFormatter::format(caches));
    };

    scanToEnd();
    // Total 15360: "one" counts 4096 and its blob inside it adds nothing, "two" counts once
    // although two kinds list it, then 8192 and "big" 1024. Selected and caches are each 4096 +
    // 2048.
    expectShown(4096 + 2048 + 8192 + 1024, 4096 + 2048, 4096 + 2048);

    // Signals that change no list and no selection count nothing again; a selection change counts
    // the selected total once, however many signals follow it in one turn.
    const CleanerCategoryPtr caches = engine().categories().front();
    // A counter kept by CleanerOverlap, read before and after each change, so the test can count
    // how many count-once passes the screen ran.
    uint64_t passes = CleanerOverlap::countOncePasses();
    // Caches is already selected, so this changes nothing, and the three announcements after it
    // must cost no pass.
    caches->setSelected(true);
    for (int i = 0; i < 3; ++i) engine().announceChange();
    EXPECT_EQ(CleanerOverlap::countOncePasses(), passes);
    // Unchecking "two" is a real selection change: three announcements must give exactly one pass,
    // and the selected figure falls to 4096.
    for (const CleanerItemPtr& item : caches->items())
        if (item->path() == two) item->setSelected(false);
    for (int i = 0; i < 3; ++i) engine().announceChange();
    EXPECT_EQ(CleanerOverlap::countOncePasses(), passes + 1);
    // The total is still 15360: "two" is unchecked but still listed.
    expectShown(4096 + 2048 + 8192 + 1024, 4096, 4096 + 2048);

    // A new list: the category's total, the screen's total and its selected total, once each.
    passes = CleanerOverlap::countOncePasses();
    // Keeping only "one" gives three passes: the category's size, the screen total and the
    // selected total. The screen total holds at 15360 because largeFiles still lists "two".
    caches->setItems({caches->items().front()});  // "one", largest first
    for (int i = 0; i < 3; ++i) engine().announceChange();
    EXPECT_EQ(CleanerOverlap::countOncePasses(), passes + 3);
    expectShown(4096 + 2048 + 8192 + 1024, 4096, 4096);

    // Excluded at the next scan: the folder and what lies in it are neither listed nor counted.
    AppSettings::shared().setExcludedPaths({QString::fromStdString(one)});
    scanToEnd();
    expectShown(2048 + 8192 + 1024, 2048, 2048);
}

TEST_F(SmartCleanScreen, ChosenCategoryStaysShownAfterARescan)
{
    JunkHome home;
    scanner.set(Type::applicationCaches, {found(home.file("Library/Caches/one/blob", 1024), 1024)});
    scripted();
    auto view = screen();
    scanToEnd();
    // The category object from the first scan. A rescan builds new ones with new ids.
    const CleanerCategoryPtr chosen = engine().categories().front();
    view->chooseCategory(chosen);

    scanToEnd();
    EXPECT_NE(engine().categories().front()->id(), chosen->id());
    // The screen keeps showing the old category in the detail view, while none of the new rows
    // claims to be it.
    EXPECT_EQ(view->selectedCategory(), chosen);
    EXPECT_EQ(view->detailView()->category(), chosen);
    for (CleanerCategoryRow* row : view->rows()) EXPECT_FALSE(row->isSelected());
}

TEST_F(SmartCleanScreen, NothingCanStartWhileACleanupRuns)
{
    JunkHome home;
    scanner.set(Type::applicationCaches, {found(home.file("Library/Caches/one/blob", 1024), 1024)});
    scripted();
    auto view = screen();
    scanToEnd();
    view->requestCleanup();
    ASSERT_TRUE(view->confirmDialog());
    // Confirming the quarantine road starts the cleanup, and the checks below run before it has
    // finished.
    view->confirmDialog()->confirm(CleanerConfirmDialog::Road::quarantine);

    // The cleanup has started and not yet come back.
    ASSERT_TRUE(engine().isCleaning());
    EXPECT_FALSE(view->showCleanConfirmation());
    EXPECT_FALSE(view->bottomBar()->isLive());
    EXPECT_FALSE(view->bottomBar()->removeButton()->isEnabled());
    EXPECT_FALSE(view->statusStrip()->rescanButton()->isEnabled());
    EXPECT_FALSE(view->welcomeView()->scanButton()->isEnabled());
    // A second request while cleaning opens no confirmation.
    view->requestCleanup();
    EXPECT_FALSE(view->showCleanConfirmation());

    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->showResult(); }));
    // Once the result is shown, a rescan may start again.
    EXPECT_TRUE(view->statusStrip()->rescanButton()->isEnabled());
}

TEST_F(SmartCleanScreen, AMoveThatWaitsForTheStoreKeepsTheCleaningStateUntilItIsDone)
{
    // Another run (one that is quitting) still owns the store.
    HeldElsewhere otherRun(TestEnvironment::home() + "/" + QuarantineService::kFolderName);
    // The quarantine folder is held by another holder, so the move has to wait until letGo.
    ASSERT_TRUE(otherRun.held());
    JunkHome home;
    const std::string cache = home.file("Library/Caches/one/blob", 1024);
    scanner.set(Type::applicationCaches, {found(cache, 1024)});
    scripted();
    auto view = screen();
    scanToEnd();
    view->requestCleanup();
    ASSERT_TRUE(view->confirmDialog());
    view->confirmDialog()->confirm(CleanerConfirmDialog::Road::quarantine);
    // Lets queued work run, so the checks below see the state after the move has begun waiting,
    // not before it started.
    QCoreApplication::processEvents();

    // From the confirmation until the store has moved it: cleaning, Remove grey, nothing moved.
    EXPECT_FALSE(store().isLoaded());
    EXPECT_TRUE(engine().isCleaning());
    EXPECT_FALSE(view->bottomBar()->isLive());
    EXPECT_FALSE(view->bottomBar()->removeButton()->isEnabled());
    EXPECT_FALSE(view->statusStrip()->rescanButton()->isEnabled());
    EXPECT_FALSE(view->showResult());
    EXPECT_TRUE(Paths::exists(cache));

    // Releasing the folder lets the store load and the move finish: the file goes and becomes the
    // store's one item.
    otherRun.letGo();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->showResult(); }));
    EXPECT_FALSE(engine().isCleaning());
    EXPECT_FALSE(Paths::exists(cache));
    EXPECT_EQ(store().items().size(), 1u);
    EXPECT_TRUE(view->statusStrip()->rescanButton()->isEnabled());
}

TEST_F(SmartCleanScreen, ClicksChangeNoSelectionWhileACleanupRuns)
{
    JunkHome home;
    const std::string cache = home.file("Library/Caches/one.bin", 1024);
    const std::string download = home.file("Downloads/old.zip", 4096);
    scanner.set(Type::applicationCaches, {found(cache, 1024, "one.bin")});
    scanner.set(Type::downloads, {found(download, 4096, "old.zip")});
    scripted();
    auto view = screen();
    scanToEnd();
    ASSERT_EQ(view->rows().size(), 2u);
    // Rows follow the scripted order: caches first, then downloads.
    CleanerCategoryRow* caches = view->rows()[0];
    CleanerCategoryRow* downloads = view->rows()[1];
    const auto checkmark = [](CleanerCategoryRow* row) {
        QTest::mouseClick(row, Qt::LeftButton, {}, row->checkmarkRect().center().toPoint());
    };
    click(downloads);
    ASSERT_EQ(view->selectedCategory(), downloads->category());

    // The cache's removal is held until the end of the clicks.
    Gate gate;
    // Opens the gate however the test leaves, an ASSERT included, so the removal held behind it is
    // never left waiting.
    struct OpenAtEnd {
        Gate& gate;
        ~OpenAtEnd() { gate.open(); }
    } openAtEnd{gate};
    // Each removal first passes the gate, so the cleanup stays running until gate.open below.
    files.beforeRemoval = [&gate](const std::string&) { gate.pass(); };
    // Only the cache is selected; downloads starts unselected, as the checks below confirm. So one
    // item is to be removed.
    const QFuture<CleanerService::CleanResult> running = engine().cleanSelectedPermanently();
    ASSERT_TRUE(engine().isCleaning());
    // The figure before the clicks; every click below must leave it as it is.
    const QString selected = selectedText(*view);

    // The rows, their check marks, the item's box and menu, Select All and the chips do nothing.
    checkmark(downloads);
    click(caches);
    EXPECT_EQ(view->selectedCategory(), downloads->category());
    CleanerDetailView* detail = view->detailView();
    CleanerItemRow* itemRow = detail->list()->visibleRows().front();
    QTest::mouseClick(itemRow, Qt::LeftButton, {}, itemRow->checkboxRect().center().toPoint());
    std::unique_ptr<QMenu> menu(itemRow->makeMenu(nullptr));
    // Triggers the item menu's last action; the selection counts below must still be zero.
    menu->actions().back()->trigger();
    detail->toggleAll();
    detail->chooseExtension(QStringLiteral("zip"));
    // The extension chip is not applied either.
    EXPECT_EQ(detail->selectedExtension(), std::nullopt);
    EXPECT_FALSE(downloads->category()->isSelected());
    EXPECT_EQ(downloads->category()->selectedCount(), 0);
    EXPECT_EQ(selectedText(*view), selected);

    gate.open();
    // Waits for the cleanup's result. Only the cache was selected, so one item is cleaned and the
    // download stays.
    const auto r = await(running);
    EXPECT_EQ(r.cleaned, 1);
    EXPECT_TRUE(Paths::exists(download));
    // Live again once the cleanup is over.
    ASSERT_EQ(view->rows().size(), 1u);
    checkmark(view->rows()[0]);
    EXPECT_TRUE(view->rows()[0]->category()->isSelected());
}

TEST_F(SmartCleanScreen, RecordIsSavedAfterTheScreenHasGone)
{
    JunkHome home;
    scanner.set(Type::applicationCaches, {found(home.file("Library/Caches/one/blob", 1024), 1024)});
    scripted();
    auto view = screen();
    scanToEnd();
    view->requestCleanup();
    // Permanent road, then the screen is destroyed at once, while the cleanup may still be
    // running.
    view->confirmDialog()->confirm(CleanerConfirmDialog::Road::permanent);
    view.reset();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !engine().isCleaning(); }));
    // Waited for separately: the history record is only checked once the engine reports cleaning
    // over.
    ASSERT_TRUE(TestEnvironment::waitUntil([] { return !CleanupHistory().loadAll().empty(); }));
    const CleanupRecord record = CleanupHistory().loadAll().front();
    EXPECT_EQ(record.filesRemoved, 1);
    EXPECT_EQ(record.bytesFreed, 1024u);
}

TEST_F(SmartCleanScreen, JunkHomeIsCleanedIntoTheQuarantineEndToEnd)
{
    JunkHome home;
    // Real files for every category, dated by kNow, scanned by the engine's own scanner, since
    // scripted() is not called.
    home.fillEveryCategory(kNow);
    auto view = screen();
    click(view->welcomeView()->scanButton());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return engine().scanComplete() && !engine().isScanning(); }));
    ASSERT_FALSE(view->rows().empty());
    const int64_t selected = engine().selectedCount();
    const uint64_t selectedBytes = engine().selectedSize();
    ASSERT_GT(selected, 0);

    click(view->bottomBar()->removeButton());
    CleanerConfirmDialog* confirm = view->confirmDialog();
    ASSERT_TRUE(confirm);
    // The title counts the engine's selected items as read just before Remove was clicked.
    EXPECT_EQ(confirm->title(), QStringLiteral("Clean %1 Items").arg(selected));
    // Clicks the painted confirm button without picking a road; the outcome below shows it ran as
    // quarantine.
    QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->confirmButtonRect().center().toPoint());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->showResult(); }));

    CleanerResultDialog* result = view->resultDialog();
    ASSERT_TRUE(result);
    ASSERT_TRUE(view->cleanResult());
    const auto& outcome = *view->cleanResult();
    EXPECT_EQ(outcome.road, CleanerConfirmDialog::Road::quarantine);
    // Every selected item went (one inside another counts once) and left the list.
    EXPECT_TRUE(outcome.result.failed.empty());
    EXPECT_GT(outcome.result.cleaned, 0);
    EXPECT_EQ(engine().selectedCount(), 0);
    EXPECT_TRUE(result->parts().quarantineNote);
    EXPECT_TRUE(result->parts().breakdown);
    // Each cleaned item became one store entry.
    EXPECT_EQ(store().items().size(), size_t(outcome.result.cleaned));
    uint64_t snapshotBytes = 0;
    for (const auto& [kind, bytes] : *view->preCleanSnapshot()) snapshotBytes += bytes;
    // The snapshot taken before cleaning holds at least the selected bytes, summed over every kind
    // it lists.
    EXPECT_GE(snapshotBytes, selectedBytes);
    EXPECT_EQ(CleanupHistory().loadAll().size(), 1u);

    // Dismissing the result clears the result, the outcome and the snapshot together.
    QTest::mouseClick(result, Qt::LeftButton, {}, result->confirmButtonRect().center().toPoint());
    EXPECT_FALSE(view->showResult());
    EXPECT_FALSE(view->cleanResult());
    EXPECT_FALSE(view->preCleanSnapshot());
}

// Runs outside the fixture, over the whole main window, and switches animations off and on itself.
TEST(SmartCleanModule, OpensFromTheSidebar)
{
    AnimatedValue::setAnimationsEnabled(false);
    MainView view;
    view.resize(1200, 750);
    view.show();
    // The click lands at (20, 20) inside the sidebar's cleaner button.
    QTest::mouseClick(view.sidebar()->modeButton(AppMode::cleaner), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(view.appMode(), AppMode(AppMode::cleaner));
    // The cleaner mode's current screen must be a CleanerView still at welcome, since opening the
    // module starts no scan.
    auto* screen = qobject_cast<CleanerView*>(view.currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phase(), Phase::welcome);  // nothing starts on its own
    AnimatedValue::setAnimationsEnabled(true);
}
