// The Similar Photos screen over its own service and a table-driven printer: the content by
// state, the header, cache line and picker, the selection rules through clicks, the bottom bar
// and confirmation texts, the removal, the reconciliation after a scan, the notice toast, and the
// thumbnail's loading rules.
#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/HeaderStat.h"
#include "kit/ModuleHeader.h"
#include "kit/ProminentActionButton.h"
#include "kit/ResultToastModifier.h"
#include "kit/ScanningPulseView.h"
#include "kit/SegmentedPills.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineService.h"
#include "shell/MainView.h"
#include "similarphotos/PhotoThumbnail.h"
#include "similarphotos/SimilarPhotoGroupCard.h"
#include "similarphotos/SimilarPhotoTile.h"
#include "similarphotos/SimilarPhotosBottomBar.h"
#include "similarphotos/SimilarPhotosConfirmOverlay.h"
#include "similarphotos/SimilarPhotosResultsList.h"
#include "similarphotos/SimilarPhotosView.h"
#include "support/FakeFeaturePrinter.h"
#include "support/HeldElsewhere.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QImageWriter>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using TestEnvironment::waitUntil;
using TestEnvironment::writeFile;

namespace {
class SimilarPhotosScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Animations off so animated values settle at once and checks right after a click see the
        // final state.
        AnimatedValue::setAnimationsEnabled(false);
        // Pictures lives in the test home, one of the default scan folders, so the screen's own
        // first search finds these files.
        pictures = Paths::join(TestEnvironment::home(), "Pictures");
        // Three look-alikes (a1 best), a pair, a loner.
        const std::pair<const char*, size_t> files[] = {{"a1.jpg", 300000}, {"a2.jpg", 200000}, {"a3.jpg", 100000},
                                                        {"b1.jpg", 90000},  {"b2.jpg", 80000},  {"c.jpg", 70000}};
        for (const auto& [name, size] : files) writeFile(Paths::join(pictures, name), std::string(size, 'x'));
        printer = std::make_shared<FakeFeaturePrinter>();
        // Group A sits at 0.1, within every setting, and every cross pair at 0.9, outside every
        // setting.
        for (const char* x : {"a2.jpg", "a3.jpg"}) printer->setDistance("a1.jpg", x, 0.1f);
        printer->setDistance("b1.jpg", "b2.jpg", 0.25f);  // a pair at "Similar", not at "Near-identical"
        for (const char* a : {"a1.jpg", "a2.jpg", "a3.jpg"})
            for (const char* b : {"b1.jpg", "b2.jpg", "c.jpg"}) printer->setDistance(a, b, 0.9f);
        printer->setDistance("b1.jpg", "c.jpg", 0.9f);
        printer->setDistance("b2.jpg", "c.jpg", 0.9f);
        store = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
        // The service is made before any view, so each test decides when a view appears and starts
        // a search.
        service = std::make_unique<SimilarPhotosService>(*store, printer, 2);
    }
    void TearDown() override
    {
        // The view goes first, before animations come back on and before the service it refers to
        // is destroyed.
        view.reset();
        AnimatedValue::setAnimationsEnabled(true);
    }

    // The screen shown (its appearance starts the first search) and that search finished.
    SimilarPhotosView& shownAfterScan()
    {
        view = std::make_unique<SimilarPhotosView>(*service, true);
        view->resize(980, 722);
        view->show();
        // Waits for the search that showing started, then processes events so the view has taken
        // the published groups before anything is checked.
        EXPECT_TRUE(waitUntil([&] { return !service->isScanning(); }));
        QApplication::processEvents();
        return *view;
    }
    void waitForScan() { EXPECT_TRUE(waitUntil([&] { return !service->isScanning(); })); }
    std::string path(const char* name) const { return Paths::join(pictures, name); }
    // Cards are found through the service's group order and each group's id, so index 0 is the
    // largest-waste group.
    SimilarPhotoGroupCard* card(size_t index) const { return view->resultsList()->card(service->groups()[index].id); }
    static void click(QWidget* w, QPointF at) { QTest::mouseClick(w, Qt::LeftButton, {}, at.toPoint()); }
    QString status() const { return view->bottomBar()->statusText(); }

    std::string pictures;
    std::shared_ptr<FakeFeaturePrinter> printer;
    std::unique_ptr<QuarantineService> store;
    std::unique_ptr<SimilarPhotosService> service;
    std::unique_ptr<SimilarPhotosView> view;
};
}  // namespace

TEST_F(SimilarPhotosScreen, FirstVisitSearchesAtSimilarAndShowsTheSearch)
{
    view = std::make_unique<SimilarPhotosView>(*service, true);
    EXPECT_EQ(view->content(), SimilarPhotosView::Content::empty);
    view->show();
    EXPECT_EQ(view->content(), SimilarPhotosView::Content::scanning);
    EXPECT_TRUE(view->header()->isScanning());
    EXPECT_EQ(view->header()->scanButton()->shownText(), "Scan");
    EXPECT_FALSE(view->picker()->isEnabled());
    EXPECT_FALSE(view->keepBestEverywhereButton()->isVisible());
    EXPECT_FALSE(view->cacheLine()->isVisible());
    waitForScan();

    EXPECT_EQ(view->content(), SimilarPhotosView::Content::results);
    EXPECT_EQ(view->header()->scanButton()->shownText(), "Rescan");
    ASSERT_TRUE(view->headerStat());
    EXPECT_EQ(view->headerStat()->caption(), "recoverable");
    EXPECT_EQ(view->headerStat()->value(), "371 KB");  // 200000 + 100000 + 80000
    EXPECT_TRUE(view->keepBestEverywhereButton()->isVisible());
    EXPECT_TRUE(view->picker()->isEnabled());
    EXPECT_FALSE(view->cacheLine()->isVisible());  // nothing reused the first time
    ASSERT_EQ(service->groups().size(), 2u);
    // 293 KB is 300000 bytes over 1024, 292.97 rounded; the header's 380000 bytes give 371.09,
    // shown as 371 KB.
    EXPECT_EQ(card(0)->countText(), "3 similar photos");
    EXPECT_EQ(card(0)->recoverableText(), "293 KB recoverable");

    // "Rescan" keeps the selection; this time every print comes from the cache.
    view->toggle(path("a2.jpg"));
    view->header()->scanButton()->click();
    waitForScan();
    EXPECT_TRUE(view->selectedForDeletion().count(path("a2.jpg")));
    EXPECT_TRUE(view->cacheLine()->isVisible());
    EXPECT_EQ(view->cacheText()->text(), "6 of 6 prints reused from cache — rescans are near-instant");
}

TEST_F(SimilarPhotosScreen, AScreenShownOverEarlierGroupsDoesNotSearch)
{
    shownAfterScan();
    view.reset();
    // A new view over groups already published starts no search, so the printer computes nothing
    // more, and selection and sensitivity start fresh.
    const int computed = printer->computed();
    view = std::make_unique<SimilarPhotosView>(*service, true);
    view->show();
    EXPECT_FALSE(service->isScanning());
    EXPECT_EQ(printer->computed(), computed);
    EXPECT_TRUE(view->selectedForDeletion().empty());
    EXPECT_EQ(view->sensitivity(), SimilarPhotosService::Sensitivity::balanced);
}

TEST_F(SimilarPhotosScreen, TilesToggleOnceAndTheBestPhotoNever)
{
    shownAfterScan();
    const auto& tiles = card(0)->tiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(status(), "Select copies to remove, or use Keep Best");
    EXPECT_FALSE(view->bottomBar()->canRemove());

    // Clicking the best photo leaves the selection empty; a later click on a selected tile's
    // corner mark deselects it once rather than toggling twice.
    click(tiles[0], {48, 48});  // the best photo
    EXPECT_TRUE(view->selectedForDeletion().empty());
    click(tiles[1], {30, 60});
    EXPECT_TRUE(tiles[1]->isSelected());
    EXPECT_EQ(tiles[1]->outlineColor(), SystemColors::red());
    click(tiles[1], tiles[1]->cornerMarkRect().center());  // the corner button: one toggle, not two
    EXPECT_FALSE(tiles[1]->isSelected());
    // Unselected tiles have a transparent outline; the best photo keeps a green one at 70%
    // opacity.
    EXPECT_EQ(tiles[1]->outlineColor().alpha(), 0);
    EXPECT_EQ(tiles[0]->outlineColor(), SystemColors::opacity(SystemColors::green(), 0.7));

    click(tiles[2], {48, 48});
    // a3 is 100000 bytes, 97.66 KB shown as 97.7 KB.
    EXPECT_EQ(status(), "1 selected · 97.7 KB");
    EXPECT_EQ(view->bottomBar()->removeText(), "Remove 1");
    EXPECT_TRUE(view->bottomBar()->showsClear());
    click(view->bottomBar(), view->bottomBar()->clearRect().center());
    EXPECT_TRUE(view->selectedForDeletion().empty());
    EXPECT_FALSE(view->bottomBar()->showsClear());
}

TEST_F(SimilarPhotosScreen, KeepBestAddsEveryCopyAndKeepsEarlierChoices)
{
    shownAfterScan();
    view->toggle(path("b2.jpg"));
    // Keep Best only adds the group's copies, so the earlier b2 choice stays and a second press
    // changes nothing.
    click(card(0), card(0)->keepBestRect().center());
    const std::set<std::string> afterOne = {path("a2.jpg"), path("a3.jpg"), path("b2.jpg")};
    EXPECT_EQ(view->selectedForDeletion(), afterOne);
    click(card(0), card(0)->keepBestRect().center());
    EXPECT_EQ(view->selectedForDeletion(), afterOne);

    view->clearSelection();
    view->toggle(path("a3.jpg"));
    // Keep best everywhere adds a2 and a3 from A and b2 from B, giving the same set whatever was
    // chosen before; 200000 + 100000 + 80000 bytes make the 371 KB.
    view->keepBestEverywhereButton()->click();
    EXPECT_EQ(view->selectedForDeletion(), afterOne);
    EXPECT_EQ(status(), "3 selected · 371 KB");
}

TEST_F(SimilarPhotosScreen, OnlyARealSensitivityChangeWhileIdleSearchesAgain)
{
    shownAfterScan();
    view->toggle(path("a2.jpg"));
    // Pill 1 is Similar, the current choice, and pill 0 is Near-identical.
    const QRectF similar = view->picker()->pillRect(1), strict = view->picker()->pillRect(0);
    click(view->picker(), similar.center());  // already chosen: nothing happens
    EXPECT_FALSE(service->isScanning());
    EXPECT_EQ(view->selectedForDeletion().size(), 1u);

    // A real change starts a search at once and clears the selection.
    click(view->picker(), strict.center());
    EXPECT_TRUE(service->isScanning());
    EXPECT_TRUE(view->selectedForDeletion().empty());
    EXPECT_EQ(view->sensitivity(), SimilarPhotosService::Sensitivity::strict);
    waitForScan();
    ASSERT_EQ(service->groups().size(), 1u);  // the pair at 0.25 does not group below 0.18
}

TEST_F(SimilarPhotosScreen, ARescanDropsSelectedPathsThatAreNoLongerCopiesWhenItPublishes)
{
    shownAfterScan();
    view->toggle(path("a2.jpg"));
    view->toggle(path("b2.jpg"));
    // b2 now looks unlike b1: after the rescan it is in no group.
    printer->setDistance("b1.jpg", "b2.jpg", 0.9f);
    service->scan(SimilarPhotosService::Sensitivity::balanced);  // the default folders hold the pictures
    EXPECT_EQ(view->selectedForDeletion().size(), 2u);          // not reconciled when a scan starts
    waitForScan();
    // Once the rescan publishes, b2 is in no group and is dropped, while a2, still a copy, stays
    // selected.
    EXPECT_EQ(view->selectedForDeletion(), (std::set<std::string>{path("a2.jpg")}));
}

TEST_F(SimilarPhotosScreen, ConfirmationNamesCountAndDaysAndMovesTheCopies)
{
    shownAfterScan();
    // The message reads the purge-day setting when asked, so changing it with the dialog open
    // changes the text.
    AppSettings::shared().setQuarantinePurgeDays(30);
    view->keepBestEverywhere();
    click(view->bottomBar(), view->bottomBar()->removeRect().center());
    ASSERT_TRUE(view->confirmOverlay());
    SimilarPhotosConfirmOverlay* dialog = view->confirmOverlay();
    EXPECT_EQ(dialog->title(), "Remove 3 Photos?");
    EXPECT_EQ(dialog->message(), "Selected photos move to Quarantine — restore within 30 days.");
    AppSettings::shared().setQuarantinePurgeDays(0);  // used as the store uses it: at least a day
    EXPECT_EQ(dialog->message(), "Selected photos move to Quarantine — restore within 1 days.");

    // Cancel and a click on the backdrop both close the dialog without touching the selection.
    click(dialog, dialog->cancelRect().center());
    EXPECT_FALSE(view->isConfirmShown());
    EXPECT_EQ(view->selectedForDeletion().size(), 3u);
    view->setShowConfirm(true);
    click(view->confirmOverlay(), {5, 5});  // the backdrop
    EXPECT_FALSE(view->isConfirmShown());

    view->setShowConfirm(true);
    // Confirming closes the dialog and clears the selection at once; the three copies then reach
    // the store, every group disappears, and the best photos a1 and b1 remain.
    click(view->confirmOverlay(), view->confirmOverlay()->confirmRect().center());
    EXPECT_FALSE(view->isConfirmShown());
    EXPECT_TRUE(view->selectedForDeletion().empty());  // at once, before anything moved
    ASSERT_TRUE(waitUntil([&] { return store->items().size() == 3; }));
    ASSERT_TRUE(waitUntil([&] { return service->groups().empty(); }));
    EXPECT_TRUE(Paths::exists(path("a1.jpg")));
    EXPECT_TRUE(Paths::exists(path("b1.jpg")));
    EXPECT_EQ(view->content(), SimilarPhotosView::Content::empty);
}

TEST_F(SimilarPhotosScreen, AMoveThatWaitsForTheStoreKeepsThePhotosShownUntilItIsDone)
{
    // Another run (one that is quitting) still owns the store.
    service.reset();
    store.reset();
    const std::string folder = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    // HeldElsewhere takes hold of the quarantine folder before the store is created, so the new
    // store cannot load until letGo.
    HeldElsewhere otherRun(folder);
    ASSERT_TRUE(otherRun.held());
    store = std::make_unique<QuarantineService>(folder);
    service = std::make_unique<SimilarPhotosService>(*store, printer, 2);
    shownAfterScan();
    const size_t groups = service->groups().size();
    view->keepBestEverywhere();
    view->setShowConfirm(true);
    click(view->confirmOverlay(), view->confirmOverlay()->confirmRect().center());
    QCoreApplication::processEvents();

    // From the confirmation until the store has moved them: the groups and their copies stay.
    EXPECT_FALSE(store->isLoaded());
    // While the store waits, the groups and the results view stay exactly as before, and no copy
    // leaves its folder.
    EXPECT_EQ(service->groups().size(), groups);
    EXPECT_EQ(view->content(), SimilarPhotosView::Content::results);
    for (const char* name : {"a2.jpg", "a3.jpg", "b2.jpg"}) EXPECT_TRUE(Paths::exists(path(name))) << name;

    // Releasing the hold lets the move run: the three copies land in the store and the groups
    // empty.
    otherRun.letGo();
    ASSERT_TRUE(waitUntil([&] { return service->groups().empty(); }));
    EXPECT_EQ(store->items().size(), 3u);
    for (const char* name : {"a2.jpg", "a3.jpg", "b2.jpg"}) EXPECT_FALSE(Paths::exists(path(name))) << name;
    EXPECT_EQ(view->content(), SimilarPhotosView::Content::empty);
}

TEST_F(SimilarPhotosScreen, PhotosThatCouldNotMoveStayAndRaiseTheNotice)
{
    shownAfterScan();
    view->toggle(path("a2.jpg"));
    view->toggle(path("a3.jpg"));
    // a3 is deleted outside the service, so only a2 can move.
    ASSERT_EQ(::unlink(path("a3.jpg").c_str()), 0);
    view->setShowConfirm(true);
    click(view->confirmOverlay(), view->confirmOverlay()->confirmRect().center());
    ASSERT_TRUE(waitUntil([&] { return service->removalNotice().has_value(); }));
    // The toast shows the notice with a warning icon in the danger tint.
    EXPECT_EQ(view->toast()->visibleMessage(), QString("1 photos could not be moved to Quarantine"));
    EXPECT_EQ(view->toast()->icon(), "exclamationmark.triangle.fill");
    EXPECT_EQ(view->toast()->tint(), ColorPalette::danger());
    EXPECT_EQ(service->groups()[0].photos.size(), 2u);  // a1 and the a3 that stayed
}

TEST(PhotoThumbnail, ShowsTheLatestPathsPictureOrThePlaceholder)
{
    const std::string folder = TestEnvironment::scratch("thumbs");
    auto save = [&](const char* name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const std::string path = Paths::join(folder, name);
        QImageWriter(QString::fromStdString(path)).write(image);
        return path;
    };
    const std::string wide = save("wide.png", {900, 300});
    const std::string square = save("square.png", {500, 500});
    PhotoThumbnail thumbnail(wide, 100);
    // The decode limit reported is 200, twice the 100 the thumbnail was given.
    EXPECT_EQ(thumbnail.maxPixel(), 200);
    EXPECT_FALSE(thumbnail.isLoading());  // nothing starts before it is shown
    thumbnail.show();
    ASSERT_TRUE(waitUntil([&] { return !thumbnail.isLoading(); }));
    // 900 x 300 fitted to 200 gives 200 x 66.7, rounded to 67.
    EXPECT_EQ(thumbnail.image().size(), QSize(200, 67));

    // A path changed twice in a row: only the last one's picture lands; until then the old stays.
    thumbnail.setPath(square);
    thumbnail.setPath(Paths::join(folder, "missing.jpg"));
    // After two changes in a row the earlier picture stays until a load lands, and only the
    // missing path's result, the null placeholder, is shown.
    EXPECT_EQ(thumbnail.image().size(), QSize(200, 67));
    ASSERT_TRUE(waitUntil([&] { return !thumbnail.isLoading(); }));
    QApplication::processEvents();
    EXPECT_TRUE(thumbnail.image().isNull());  // the placeholder

    thumbnail.setPath(square);
    ASSERT_TRUE(waitUntil([&] { return !thumbnail.isLoading(); }));
    // The square picture comes back at 200 x 200 once its path is set again.
    EXPECT_EQ(thumbnail.image().size(), QSize(200, 200));
}

TEST(SimilarPhotosModule, TheSidebarsSimilarPhotosOpensTheScreen)
{
    MainView main;
    // Switching the app mode puts a SimilarPhotosView in the main window's current screen.
    main.setAppMode(AppMode::similarPhotos);
    EXPECT_TRUE(qobject_cast<SimilarPhotosView*>(main.currentScreen()));
}
