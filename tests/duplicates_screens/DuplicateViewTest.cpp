// The duplicates screen over a service whose finder answers groups made by the test: the phases,
// the search, Keep 1 per group, the delete bar and the confirmation, the selection across scans and
// removals, the removal notice, leaving and coming back, and both file modules from the sidebar.
#include "DuplicateScreenSupport.h"

#include "duplicates/DuplicateDeleteBar.h"
#include "duplicates/DuplicateDeleteConfirm.h"
#include "duplicates/DuplicateGroupList.h"
#include "duplicates/DuplicateNoResultsView.h"
#include "duplicates/DuplicateResultsHeader.h"
#include "duplicates/DuplicateScanningView.h"
#include "foundation/AppSettings.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/ProminentActionButton.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanPromptPanel.h"
#include "kit/SearchField.h"
#include "kit/SystemColors.h"
#include "kit/TintedButton.h"
#include "largefiles/LargeFilesView.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "support/HeldElsewhere.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTest>

using namespace DuplicateScreenTest;
using TestEnvironment::waitUntil;

namespace {
// A left click at a point within the given widget.
void click(QWidget* widget, const QPointF& at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at.toPoint()); }

// Two copies of one content for each name, in the test's Downloads and Documents.
std::vector<DuplicateGroup> realGroups(const std::vector<std::string>& names)
{
    // Writes real files under the test's home, so the removal tests have copies on disk for the
    // store to move.
    std::vector<DuplicateGroup> out;
    const std::string home = TestEnvironment::home();
    for (size_t i = 0; i < names.size(); ++i) {
        DuplicateGroup g;
        g.id = QUuid::createUuid();
        g.size = 102400;
        for (const char* folder : {"/Downloads/", "/Documents/"}) {
            // Every copy of group i holds 102400 bytes of the letter 'a' + i. Copies in one group
            // match; copies in different groups do not.
            const std::string path = TestEnvironment::writeFile(home + folder + names[i], std::string(102400, char('a' + i)));
            // Each copy is built from the file on disk, so its date and link count are the real
            // ones.
            g.files.push_back(DuplicateFile::make(*WalkedItem::ofPath(path)));
        }
        out.push_back(std::move(g));
    }
    return out;
}

class DuplicatesScreen : public Fixture {
protected:
    // The ids of the groups the view shows under the current search, in its order.
    std::vector<QUuid> shownIds() const
    {
        std::vector<QUuid> ids;
        for (const DuplicateGroup& g : view->filteredGroups()) ids.push_back(g.id);
        return ids;
    }
    QString barText() const { return view->deleteActionBar()->countText(); }
    bool barShown() const { return view->deleteActionBar()->isVisible(); }
};
}  // namespace

TEST_F(DuplicatesScreen, PhasesFollowTheServiceAlone)
{
    ManualClock clock;
    // A manual shared clock lets the test set the scan's length to exactly 2.3 s.
    Clock::setShared(&clock);
    showView();
    EXPECT_EQ(view->phase(), DuplicateView::Phase::notScanned);
    EXPECT_TRUE(view->notScannedView()->isVisible());
    EXPECT_EQ(view->notScannedView()->title(), "Find Duplicate Files");

    Gate gate;
    // The finder waits on the gate, so the screen can be checked while the scan is still in its
    // scanning phase.
    hold = &gate;
    click(view->notScannedView(), view->notScannedView()->buttonRect().center());
    EXPECT_EQ(view->phase(), DuplicateView::Phase::scanning);
    EXPECT_TRUE(view->scanningView()->isVisible());
    EXPECT_EQ(view->scanningView()->progress(), "Indexing files...");

    // A scan that finds nothing, 2.3 s long.
    clock.advance(2.3);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));
    // Cleared so that the next scan's finder does not wait.
    hold = nullptr;
    EXPECT_EQ(view->phase(), DuplicateView::Phase::noDuplicates);
    EXPECT_TRUE(view->noDuplicatesView()->isVisible());
    EXPECT_EQ(view->noDuplicatesView()->message(), "Your files are clean — no duplicate files detected.\nScanned in 2.3s");

    // Set before Scan Again, because the finder reads `found` when that scan runs.
    found = groupsOfSizes({2});
    view->noDuplicatesView()->scanAgainButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));
    EXPECT_EQ(view->phase(), DuplicateView::Phase::results);
    EXPECT_TRUE(view->resultsView()->isVisible());
    // With nothing ticked, the delete bar stays hidden.
    EXPECT_FALSE(barShown());
}

TEST_F(DuplicatesScreen, TheResultsHeaderFillsTheBandUnderTheTitleStrip)
{
    showView();
    constexpr int kBand = 28;  // as the main window keeps for its title strip
    // A 28-pixel top margin stands in for the main window's title strip.
    view->setContentsMargins(0, kBand, 0, 0);
    scanFinding(groupsOfSizes({2, 3}));
    QApplication::processEvents();
    DuplicateResultsHeader* header = view->resultsHeader();
    ASSERT_EQ(header->mapTo(view.get(), QPoint(0, 0)), QPoint(0, kBand));
    const auto bandPixel = [&] { return view->grab().toImage().pixelColor(4, kBand / 2); };
    // The band shows what the header's padding shows, not the screen's own background.
    const QImage picture = view->grab().toImage();
    // On both sides, the pixel in the band matches the pixel just below it inside the header, and
    // it differs from the view's own background.
    EXPECT_EQ(picture.pixelColor(4, kBand / 2), picture.pixelColor(4, kBand + 4));
    EXPECT_EQ(picture.pixelColor(header->width() - 4, kBand / 2), picture.pixelColor(header->width() - 4, kBand + 4));
    EXPECT_NE(bandPixel().rgb(), DuplicateView::background().rgb());

    // It goes with the results and follows the screen's band.
    Gate gate;
    hold = &gate;
    // While the scan is held, the results and their header are gone, so the band shows the view's
    // background.
    view->scan();
    EXPECT_EQ(bandPixel().rgb(), DuplicateView::background().rgb());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));
    QApplication::processEvents();
    // Once the new result is in, the band again shows the header's colour.
    EXPECT_EQ(bandPixel(), picture.pixelColor(4, kBand + 4));
    // With the margin removed, the header moves to the top of the view.
    view->setContentsMargins(0, 0, 0, 0);
    QApplication::processEvents();
    EXPECT_EQ(header->mapTo(view.get(), QPoint(0, 0)), QPoint(0, 0));
}

TEST_F(DuplicatesScreen, SearchKeepsGroupsWithAMatchingNameOrFolderAndTheHeaderDescribesAll)
{
    scanFinding({group(300000, {{"/u/Downloads/holiday photo.jpg", 1}, {"/u/Desktop/holiday photo.jpg", 2}}),
                 group(200000, {{"/u/Photos/a.png", 1}, {"/u/Backup/Photos/a.png", 2}}),
                 group(150000, {{"/u/Docs/report.pdf", 1}, {"/u/Mail/report.pdf", 2}, {"/u/Old/report.pdf", 3}}),
                 group(102400, {{"/u/Docs/my notes.txt", 1}, {"/u/Mail/my notes.txt", 2}})});
    showView();
    const auto& g = service->groups();
    struct Case {
        QString search;
        std::vector<size_t> shown;
    };
    // PHOTO matches group 0's name and group 1's folder, in any case. A single space matches only
    // the names with a space (groups 0 and 3). pdf matches group 2 alone.
    for (const Case& c : {Case{"PHOTO", {0, 1}}, Case{" ", {0, 3}}, Case{"pdf", {2}}, Case{"nothing like it", {}}, Case{"", {0, 1, 2, 3}}}) {
        view->resultsHeader()->searchField()->setText(c.search);
        std::vector<QUuid> expected;
        for (size_t i : c.shown) expected.push_back(g[i].id);
        EXPECT_EQ(shownIds(), expected) << c.search.toStdString();
        EXPECT_EQ(view->groupList()->cardCount(), static_cast<int>(c.shown.size()));
        // The figures are those of every group, whatever the search shows.
        EXPECT_EQ(view->resultsHeader()->subtitle(), "4 groups • 5 duplicates • 902 KB wasted");
        EXPECT_EQ(view->resultsHeader()->statCards()[0].value, "902 KB");
        EXPECT_EQ(view->resultsHeader()->statCards()[1].value, "4");
        EXPECT_EQ(view->phase(), DuplicateView::Phase::results);
    }
}

TEST_F(DuplicatesScreen, KeepOnePerGroupSelectsTheRedundantCopiesOfEveryGroupAndAsksAtOnce)
{
    scanFinding(groupsOfSizes({2, 3, 2}));
    showView();
    // The search hides groups 0 and 2, yet Keep 1 below acts on all three groups.
    view->setSearchText("g1");  // hides the first and last groups
    ASSERT_EQ(view->groupList()->cardCount(), 1);
    // The newest copy is ticked by hand. Keep 1 replaces it with its own choice, unticking c2 and
    // ticking c0 and c1.
    view->toggleTick(service->groups()[1].id, "/u/g1/c2.bin");  // replaced, not extended

    view->resultsHeader()->keepOneButton()->click();
    // Each group keeps its newest, last-numbered copy, so two-copy groups tick c0 and the
    // three-copy group ticks c0 and c1: 4 in all.
    EXPECT_EQ(view->selectedForDeletion(),
              (std::set<std::string>{"/u/g0/c0.bin", "/u/g1/c0.bin", "/u/g1/c1.bin", "/u/g2/c0.bin"}));
    EXPECT_EQ(barText(), "4 files selected for deletion");
    ASSERT_TRUE(view->deleteConfirmOverlay());
    EXPECT_EQ(view->deleteConfirmOverlay()->title(), "Delete 4 Duplicates?");
}

TEST_F(DuplicatesScreen, TheBarClearCancelAndTheBackdrop)
{
    scanFinding(groupsOfSizes({2, 2}));
    showView();
    view->toggleTick(service->groups()[0].id, "/u/g0/c0.bin");
    EXPECT_TRUE(barShown());
    // The bar's wording stays fixed at a count of 1: "1 files", "1 Duplicates".
    EXPECT_EQ(barText(), "1 files selected for deletion");
    EXPECT_EQ(view->deleteActionBar()->deleteButton()->text(), "Delete 1 Duplicates");

    view->deleteActionBar()->deleteButton()->click();
    DuplicateDeleteConfirm* confirm = view->deleteConfirmOverlay();
    ASSERT_TRUE(confirm);
    // Cancel and a click on the backdrop each close the confirmation without deleting anything;
    // the tick and the bar stay.
    click(confirm, confirm->cancelButtonRect().center());
    EXPECT_FALSE(view->isDeleteConfirmShown());
    view->deleteActionBar()->deleteButton()->click();
    confirm = view->deleteConfirmOverlay();
    ASSERT_TRUE(confirm);
    click(confirm, {3, 3});  // the dimmed backdrop
    EXPECT_FALSE(view->isDeleteConfirmShown());
    EXPECT_EQ(view->selectedForDeletion().size(), 1u);
    EXPECT_TRUE(barShown());

    // Clear unticks everything and hides the bar.
    view->deleteActionBar()->clearButton()->click();
    EXPECT_TRUE(view->selectedForDeletion().empty());
    EXPECT_FALSE(barShown());
}

TEST_F(DuplicatesScreen, ConfirmationNamesThePurgePeriodTheStoreApplies)
{
    scanFinding(groupsOfSizes({2}));
    showView();
    view->cleanKeepingOnePerGroup();
    ASSERT_TRUE(view->deleteConfirmOverlay());
    // While the confirmation stays open, its message follows each new setting, and the days shown
    // are held between 1 and 365: 0 and -4 show 1, and 1000 shows 365.
    for (const auto& [stored, shown] : {std::pair{7, 7}, std::pair{0, 1}, std::pair{-4, 1}, std::pair{1000, 365}}) {
        AppSettings::shared().setQuarantinePurgeDays(stored);
        EXPECT_EQ(view->deleteConfirmOverlay()->message(),
                  QStringLiteral("Selected files will be moved to Quarantine — you can restore them within %1 days.").arg(shown));
    }
}

TEST_F(DuplicatesScreen, DeleteEmptiesTheSelectionAndClosesBeforeTheRemovalEnds)
{
    scanFinding(realGroups({"a.bin", "b.bin"}));
    showView();
    view->cleanKeepingOnePerGroup();
    const std::set<std::string> chosen = view->selectedForDeletion();
    ASSERT_EQ(chosen.size(), 2u);
    DuplicateDeleteConfirm* confirm = view->deleteConfirmOverlay();
    ASSERT_TRUE(confirm);
    // Confirming empties the selection and closes the overlay and the bar at once, before the
    // store has moved anything.
    click(confirm, confirm->confirmButtonRect().center());
    EXPECT_TRUE(view->selectedForDeletion().empty());
    EXPECT_FALSE(view->isDeleteConfirmShown());
    EXPECT_FALSE(barShown());

    // Each group loses one of its two copies, so no group remains and the screen ends in
    // noDuplicates; the store holds the 2 moved files.
    ASSERT_TRUE(waitUntil([&] { return !service->isRemoving() && service->groups().empty(); }));
    for (const std::string& path : chosen) EXPECT_FALSE(Paths::exists(path)) << path;
    EXPECT_EQ(store->items().size(), 2u);
    EXPECT_EQ(view->phase(), DuplicateView::Phase::noDuplicates);
}

TEST_F(DuplicatesScreen, ARemovalThatWaitsForTheStoreKeepsTheScreenAsItIsUntilItIsDone)
{
    // Another run (one that is quitting) still owns the store.
    service.reset();
    store.reset();
    HeldElsewhere otherRun(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
    ASSERT_TRUE(otherRun.held());
    makeServices();
    scanFinding(realGroups({"a.bin", "b.bin"}));
    showView();
    view->cleanKeepingOnePerGroup();
    const std::set<std::string> chosen = view->selectedForDeletion();
    ASSERT_EQ(chosen.size(), 2u);
    click(view->deleteConfirmOverlay(), view->deleteConfirmOverlay()->confirmButtonRect().center());
    QCoreApplication::processEvents();

    // From the confirmation until the store has moved them: removing, the cards as they were.
    EXPECT_FALSE(store->isLoaded());
    EXPECT_TRUE(service->isRemoving());
    EXPECT_EQ(view->phase(), DuplicateView::Phase::results);
    EXPECT_EQ(service->groups().size(), 2u);
    for (const std::string& path : chosen) EXPECT_TRUE(Paths::exists(path)) << path;

    // Once the other holder lets go, the removal finishes, the files move into the store and the
    // screen ends in noDuplicates.
    otherRun.letGo();
    ASSERT_TRUE(waitUntil([&] { return !service->isRemoving(); }));
    for (const std::string& path : chosen) EXPECT_FALSE(Paths::exists(path)) << path;
    EXPECT_EQ(store->items().size(), 2u);
    EXPECT_EQ(view->phase(), DuplicateView::Phase::noDuplicates);
}

TEST_F(DuplicatesScreen, ARescanKeepsOnlySelectedPathsThatAreStillCopiesInAGroup)
{
    scanFinding(groupsOfSizes({3, 2}));
    showView();
    view->toggleTick(service->groups()[0].id, "/u/g0/c0.bin");
    view->toggleTick(service->groups()[1].id, "/u/g1/c0.bin");

    // Starting a scan leaves the selection alone; the new result, without the second group, drops its path.
    Gate gate;
    hold = &gate;
    // The new groups get new ids but keep the same paths, so the selection can only be carried by
    // path.
    found = groupsOfSizes({3});
    service->scanForDuplicates();
    // Starting the scan leaves the selection as it was, while the finder is still held.
    EXPECT_EQ(view->selectedForDeletion().size(), 2u);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !service->isScanning(); }));
    // Only the path still in a group stays; /u/g1/c0.bin is gone with the second group.
    EXPECT_EQ(view->selectedForDeletion(), std::set<std::string>{"/u/g0/c0.bin"});
    EXPECT_EQ(barText(), "1 files selected for deletion");
}

TEST_F(DuplicatesScreen, TheNoticeOfARemovalThatLeftCopiesInPlace)
{
    ManualClock clock;
    Clock::setShared(&clock);
    scanFinding(realGroups({"a.bin", "b.bin", "c.bin"}));
    showView();
    ResultToastModifier* toast = view->toast();
    const std::vector<DuplicateGroup> g = service->groups();
    // Runs a removal and waits for its future, so the toast can be checked right after.
    const auto remove = [&](std::set<std::string> paths) {
        const QFuture<void> done = service->deleteDuplicates(std::move(paths));
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
    };

    // A single copy of a two-copy group moves without trouble, and no toast appears.
    remove({g[0].files[0].path});  // every copy asked for moved: nothing to tell
    EXPECT_FALSE(toast->visibleMessage());

    // Both copies of a group asked for: one stays as the last copy.
    const QString notice = "Moved 1 of 2 files to Quarantine · 1 kept as the last copy";
    // Asking for both copies of a group moves one; the other is kept as the last copy, and an
    // orange warning appears.
    remove({g[1].files[0].path, g[1].files[1].path});
    EXPECT_EQ(toast->visibleMessage(), std::optional<QString>(notice));
    EXPECT_EQ(toast->icon(), "exclamationmark.triangle.fill");
    EXPECT_EQ(toast->tint(), SystemColors::orange());

    // The same words again, after the toast went, are told again.
    clock.advance(ResultToastModifier::kHideDelay);
    EXPECT_FALSE(toast->visibleMessage());
    remove({g[2].files[0].path, g[2].files[1].path});
    EXPECT_EQ(toast->visibleMessage(), std::optional<QString>(notice));
}

TEST(DuplicatesModule, LeavingAndComingBackStartsTheScreenOverWhileTheResultStays)
{
    AnimatedValue::setAnimationsEnabled(false);
    const std::string home = TestEnvironment::home();
    // Contents are 102400 bytes of the path's second letter: D for Downloads and Documents, M for
    // Music and Movies, so two groups of two.
    for (const char* path : {"/Downloads/x.bin", "/Documents/x.bin", "/Music/y.bin", "/Movies/y.bin"})
        TestEnvironment::writeFile(home + path, std::string(102400, path[1]));
    MainView main;
    main.resize(1200, 750);
    main.show();
    QTest::mouseClick(main.sidebar()->modeButton(AppMode::duplicates), Qt::LeftButton, {}, QPoint(20, 20));
    auto* screen = qobject_cast<DuplicateView*>(main.currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phase(), DuplicateView::Phase::notScanned);

    // The dot follows a real scan while another module is shown.
    click(screen->notScannedView(), screen->notScannedView()->buttonRect().center());
    SidebarModeButton* duplicatesButton = main.sidebar()->modeButton(AppMode::duplicates);
    QTest::mouseClick(main.sidebar()->modeButton(AppMode::largeFiles), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(qobject_cast<LargeFilesView*>(main.currentScreen()));
    EXPECT_TRUE(duplicatesButton->showsActivityDot());
    ASSERT_TRUE(waitUntil([] { return !DuplicateService::shared().isScanning(); }));
    EXPECT_FALSE(duplicatesButton->showsActivityDot());
    ASSERT_EQ(DuplicateService::shared().groups().size(), 2u);

    main.setAppMode(AppMode::duplicates);
    screen = qobject_cast<DuplicateView*>(main.currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phase(), DuplicateView::Phase::results);
    const DuplicateGroup& first = DuplicateService::shared().groups()[0];
    // A tick, an open card and a search are set here, to see whether they survive leaving the
    // screen.
    screen->toggleTick(first.id, first.files[0].path);
    screen->groupList()->toggleExpanded(first.id);
    screen->setSearchText("x.bin");

    main.setAppMode(AppMode::largeFiles);
    // Coming back gives a fresh screen: the two groups stay, while the ticks, open cards, search
    // and hover start empty.
    main.setAppMode(AppMode::duplicates);
    screen = qobject_cast<DuplicateView*>(main.currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phase(), DuplicateView::Phase::results);
    EXPECT_EQ(screen->groupList()->cardCount(), 2);
    EXPECT_TRUE(screen->selectedForDeletion().empty());
    EXPECT_TRUE(screen->expandedGroups().isEmpty());
    EXPECT_TRUE(screen->searchText().isEmpty());
    EXPECT_FALSE(screen->hoveredFile());
    // Animations are turned back on here because this test has no fixture to do it.
    AnimatedValue::setAnimationsEnabled(true);
}
