// The quarantine screen over a temporary store: the two layouts, the real purge period, filtering
// and sorting through its controls, the selection batches, the confirmations, the progress tint
// and the toast, with time on a manual clock.
#include "foundation/AppSettings.h"
#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/ResultToastModifier.h"
#include "kit/SpinnerView.h"
#include "kit/SystemColors.h"
#include "quarantine/QuarantineActionButton.h"
#include "quarantine/QuarantineBottomBar.h"
#include "quarantine/QuarantineConfirmOverlay.h"
#include "quarantine/QuarantineEmptyState.h"
#include "quarantine/QuarantineFilterBar.h"
#include "quarantine/QuarantineListView.h"
#include "quarantine/QuarantineProgressSlot.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineSortSelector.h"
#include "quarantine/QuarantineStatPill.h"
#include "quarantine/QuarantineStatsBar.h"
#include "quarantine/QuarantineView.h"
#include "support/HeldElsewhere.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <array>
#include <memory>

using TestEnvironment::waitUntil;
using TestEnvironment::writeFile;

namespace {
constexpr double kDay = 86400.0;

class QuarantineScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        AnimatedValue::setAnimationsEnabled(false);
        source = TestEnvironment::scratch("originals");
    }
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    QuarantineService& store()
    {
        if (!store_) {
            store_ = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
            EXPECT_TRUE(waitUntil([&] { return store_->isLoaded(); }));
        }
        return *store_;
    }

    // Quarantines a new file of `size` bytes, dated `daysAgo` before the clock's start.
    QuarantineItem add(const std::string& name, size_t size, const QString& category = QStringLiteral("Duplicates"),
                       double daysAgo = 0)
    {
        const std::string path = writeFile(Paths::join(source, name), std::string(size, 'x'));
        clock.setNow(start.addingSeconds(-daysAgo * kDay));
        auto future = store().quarantine({path}, category);
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        clock.setNow(start);
        return store().items().back();
    }

    static void show(QuarantineView& view)
    {
        view.resize(980, 722);
        view.show();
        QApplication::processEvents();
    }

    // a.txt, b.txt and c.txt in store order, each a day newer than the one before.
    std::array<QuarantineItem, 3> addThree() { return {add("a.txt", 10, {}, 3), add("b.txt", 10, {}, 2), add("c.txt", 10, {}, 1)}; }

    // Lets the screen draw store changes it put off (they come at most every 40 ms, on the clock).
    void settle(QuarantineView& view)
    {
        clock.advance(QuarantineView::kRefreshIntervalMs / 1000.0);
        EXPECT_FALSE(view.hasPendingRefresh());
    }

    static void clickRow(QuarantineView& view, int index)
    {
        QuarantineListView* list = view.listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(index).center().toPoint());
    }

    static void clickAt(QWidget* widget, const QPointF& pos) { QTest::mouseClick(widget, Qt::LeftButton, {}, pos.toPoint()); }

    static QStringList shownNames(QuarantineView& view)
    {
        QStringList out;
        for (int i = 0; i < view.listView()->rowCount(); ++i) out << view.listView()->row(i).fileName;
        return out;
    }

    // Every outcome sentence the store sets from now on.
    QStringList& recordResults()
    {
        QObject::connect(&store(), &QuarantineService::lastResultChanged, &context,
                         [this] { results << store().lastResult().value_or(QString()); });
        return results;
    }

    const Date start = Date::fromSecondsSinceReferenceDate(800000000.0);
    ManualClock clock{start};
    std::string source;
    QStringList results;
    QObject context;
    std::unique_ptr<QuarantineService> store_;
};
}  // namespace

TEST_F(QuarantineScreen, WhileTheStoreReadsItsFilesTheScreenWaitsAndSoDoItsActions)
{
    addThree();
    // A new run over the same store: its files are read off the main thread, so until the events
    // it posts are handled the store is still reading.
    store_ = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
    QuarantineView view(*store_);
    view.resize(980, 722);
    view.show();
    EXPECT_TRUE(view.showsLoading());
    EXPECT_TRUE(view.loadingSpinner()->isVisible());
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.showsList());
    EXPECT_TRUE(store_->items().empty());
    // The list as drawn when the store says it is read: the purge below may empty it soon after.
    QStringList shownWhenRead;
    bool spinnerWhenRead = true;
    QObject::connect(store_.get(), &QuarantineService::itemsChanged, &context, [&] {
        if (!store_->isLoaded() || !shownWhenRead.isEmpty()) return;
        shownWhenRead = shownNames(view);
        spinnerWhenRead = view.loadingSpinner()->isVisible();
    });
    // An action asked for meanwhile starts once the list is read, and sees all of it.
    const QFuture<QuarantineService::PurgeResult> purge = store_->purgeAll();

    ASSERT_TRUE(waitUntil([&] { return store_->isLoaded(); }));
    EXPECT_FALSE(spinnerWhenRead);
    EXPECT_EQ(shownWhenRead, (QStringList{QStringLiteral("c.txt"), QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    ASSERT_TRUE(waitUntil([&] { return purge.isFinished(); }));
    EXPECT_EQ(purge.result().purged, 3);
    settle(view);
    EXPECT_TRUE(view.emptyState()->isVisible());
}

TEST_F(QuarantineScreen, WhileAnotherRunOwnsTheStoreTheSpinnerStaysAndWhatIsAskedWaits)
{
    // Another run (one that is quitting) still owns the store.
    const std::string folder = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    HeldElsewhere otherRun(folder);
    ASSERT_TRUE(otherRun.held());
    store_ = std::make_unique<QuarantineService>(folder);
    QuarantineView view(*store_);
    show(view);
    // A Move to Quarantine confirmed meanwhile on another screen.
    const std::string path = writeFile(Paths::join(source, "moved.txt"), "x");
    const QFuture<QuarantineService::QuarantineResult> moved = store_->quarantine({path}, QStringLiteral("Duplicates"));
    QApplication::processEvents();

    EXPECT_TRUE(view.showsLoading());
    EXPECT_TRUE(view.loadingSpinner()->isVisible());
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_FALSE(view.showsList());
    EXPECT_TRUE(Paths::exists(path));

    otherRun.letGo();
    ASSERT_TRUE(waitUntil([&] { return moved.isFinished(); }));
    settle(view);
    EXPECT_FALSE(view.loadingSpinner()->isVisible());
    EXPECT_EQ(shownNames(view), QStringList{QStringLiteral("moved.txt")});
    EXPECT_FALSE(Paths::exists(path));
}

TEST_F(QuarantineScreen, EmptyStoreShowsTheRealClampedPurgePeriod)
{
    struct Case {
        std::optional<int64_t> setting;
        const char* period;
    };
    const Case cases[] = {{std::nullopt, "7 days"}, {1, "1 day"}, {0, "1 day"}, {-4, "1 day"}, {30, "30 days"}, {400, "365 days"}};
    for (const Case& c : cases) {
        if (c.setting) AppSettings::shared().setQuarantinePurgeDays(*c.setting);
        QuarantineView view(store());
        show(view);
        EXPECT_FALSE(view.showsList());
        EXPECT_TRUE(view.emptyState()->isVisible());
        EXPECT_EQ(view.emptyState()->message(), QStringLiteral("Files cleaned from Smart Clean will appear here.\n"
                                                               "You have %1 to restore before permanent deletion.")
                                                    .arg(QString::fromUtf8(c.period)));
        EXPECT_EQ(view.statsBar()->autoPurgePill()->value(), QString::fromUtf8(c.period));
    }
    // A change of the setting while the screen is shown reaches both places.
    QuarantineView view(store());
    AppSettings::shared().setQuarantinePurgeDays(3);
    EXPECT_EQ(view.statsBar()->autoPurgePill()->value(), QStringLiteral("3 days"));
    EXPECT_TRUE(view.emptyState()->message().endsWith(QStringLiteral("You have 3 days to restore before permanent deletion.")));
}

TEST_F(QuarantineScreen, ListFollowsTheStoreTheFilterAndTheSortSelector)
{
    QuarantineView view(store());
    show(view);
    add("old.log", 3000, QStringLiteral("System Logs"), 3);
    add("dupe-photo.jpg", 1000, QStringLiteral("Similar Photos"), 1);
    add("Report.pdf", 2000, QStringLiteral("Duplicates"), 2);
    settle(view);

    // The first record replaced the empty state with the list column.
    EXPECT_TRUE(view.showsList());
    EXPECT_FALSE(view.emptyState()->isVisible());
    EXPECT_EQ(view.statsBar()->itemsPill()->value(), QStringLiteral("3"));
    EXPECT_EQ(view.statsBar()->totalPill()->value(), FileStyleByteFormatter::format(6000));
    EXPECT_EQ(shownNames(view), (QStringList{"dupe-photo.jpg", "Report.pdf", "old.log"}));  // "Newest"

    // Each keystroke filters at once; the totals keep counting every record.
    QTest::keyClicks(view.filterBar()->field(), QStringLiteral("DUP"));
    EXPECT_EQ(view.searchText(), QStringLiteral("DUP"));
    EXPECT_EQ(shownNames(view), (QStringList{"dupe-photo.jpg", "Report.pdf"}));
    EXPECT_EQ(view.statsBar()->itemsPill()->value(), QStringLiteral("3"));
    QTest::keyClicks(view.filterBar()->field(), QStringLiteral("zzz"));
    EXPECT_TRUE(shownNames(view).isEmpty());
    EXPECT_TRUE(view.showsList());  // an empty result is an empty list, not the empty state
    view.filterBar()->field()->clear();

    QuarantineSortSelector* sort = view.filterBar()->sortSelector();
    EXPECT_EQ(sort->current(), QuarantineView::SortOrder::dateDesc);
    const QStringList expected[] = {{"dupe-photo.jpg", "Report.pdf", "old.log"},
                                    {"old.log", "Report.pdf", "dupe-photo.jpg"},
                                    {"old.log", "Report.pdf", "dupe-photo.jpg"},
                                    {"dupe-photo.jpg", "old.log", "Report.pdf"}};
    for (int i = 3; i >= 0; --i) {
        clickAt(sort, sort->optionRect(i).center());
        EXPECT_EQ(view.sortOrder(), QuarantineView::allSortOrders()[static_cast<size_t>(i)]);
        EXPECT_EQ(sort->current(), view.sortOrder());
        EXPECT_EQ(shownNames(view), expected[i]) << i;
    }
}

TEST_F(QuarantineScreen, RestoreWorksThroughTheSelectionInStoreOrderAfterClearingIt)
{
    const auto [a, b, c] = addThree();
    QuarantineView view(store());
    show(view);
    ASSERT_EQ(shownNames(view), (QStringList{"c.txt", "b.txt", "a.txt"}));
    EXPECT_FALSE(view.bottomBar()->isVisible());

    clickRow(view, 0);  // c, by its body
    clickAt(view.listView()->viewport(), QuarantineRow(a, false, 0, start).selectionBoxRect(view.listView()->rowRect(2)).center());
    EXPECT_EQ(view.selectedItems(), (QSet<QUuid>{a.id, c.id}));
    EXPECT_TRUE(view.bottomBar()->isVisible());
    EXPECT_EQ(view.bottomBar()->text(), QStringLiteral("2 selected"));
    clickRow(view, 1);
    clickRow(view, 1);  // b on and off again
    EXPECT_EQ(view.selectedItems().size(), 2);

    // A selected record hidden by the filter still counts and goes with the others.
    QTest::keyClicks(view.filterBar()->field(), QStringLiteral("c."));
    EXPECT_EQ(shownNames(view), QStringList{"c.txt"});
    EXPECT_EQ(view.bottomBar()->text(), QStringLiteral("2 selected"));

    QStringList& results = recordResults();
    view.bottomBar()->restoreButton()->click();
    // The selection and the bar are gone before the first record is touched.
    EXPECT_TRUE(view.selectedItems().isEmpty());
    EXPECT_FALSE(view.bottomBar()->isVisible());
    EXPECT_EQ(store().items().size(), 3u);
    EXPECT_TRUE(results.isEmpty());

    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (QStringList{"Restored: a.txt", "Restored: c.txt"}));  // store order, not the list's
    ASSERT_EQ(store().items().size(), 1u);
    EXPECT_EQ(store().items()[0].id, b.id);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(a.originalPath)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(c.originalPath)));
}

TEST_F(QuarantineScreen, DeleteAsksNothingAndSkipsRecordsAlreadyGone)
{
    const auto [a, b, c] = addThree();
    QuarantineView view(store());
    show(view);
    QStringList& results = recordResults();
    clickRow(view, 0);  // c
    clickRow(view, 1);  // b
    clickRow(view, 2);  // a

    // b leaves through its own row button: hover shows the buttons, a click restores it.
    QuarantineListView* list = view.listView();
    const QRectF bRow = list->rowRect(1);
    // Sent straight to the list: the offscreen window system may report the pointer elsewhere.
    QMouseEvent move(QEvent::MouseMove, bRow.center(), list->viewport()->mapToGlobal(bRow.center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    EXPECT_EQ(list->hoveredItem(), b.id);
    clickAt(list->viewport(), QuarantineRow(b, true, 1, start).restoreButtonRect(bRow).center());
    ASSERT_TRUE(waitUntil([&] { return store().items().size() == 2 && !results.isEmpty(); }));  // said once saved
    EXPECT_EQ(results, QStringList{"Restored: b.txt"});
    // Its id still counts until the selection is cleared.
    EXPECT_EQ(view.bottomBar()->text(), QStringLiteral("3 selected"));

    view.bottomBar()->deleteButton()->click();
    EXPECT_FALSE(view.purgeConfirmOverlay());
    EXPECT_TRUE(view.selectedItems().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return store().items().empty() && results.size() == 3; }));
    EXPECT_EQ(results, (QStringList{"Restored: b.txt", "Permanently deleted: a.txt", "Permanently deleted: c.txt"}));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(a.quarantinePath)));
    // The last record gone, the empty state is back.
    settle(view);
    EXPECT_FALSE(view.showsList());
    EXPECT_TRUE(view.emptyState()->isVisible());
}

TEST_F(QuarantineScreen, PurgeConfirmationTextsCancelAndConfirm)
{
    const QuarantineItem only = add("big.iso", 1'500'000);
    QuarantineView view(store());
    show(view);
    clickRow(view, 0);

    view.statsBar()->purgeAllButton()->click();
    QuarantineConfirmOverlay* overlay = view.purgeConfirmOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->icon(), QStringLiteral("trash.fill"));
    EXPECT_EQ(overlay->iconColor(), SystemColors::red());
    EXPECT_EQ(overlay->title(), QStringLiteral("Permanently Delete All?"));
    // One record: the word stays "items".
    EXPECT_EQ(overlay->message(), QStringLiteral("1 items (%1) will be permanently removed. This cannot be undone.")
                                      .arg(FileStyleByteFormatter::format(1'500'000)));
    EXPECT_EQ(overlay->confirmLabel(), QStringLiteral("Delete All"));
    EXPECT_EQ(overlay->confirmColor(), SystemColors::red());
    EXPECT_EQ(overlay->geometry(), view.rect());

    clickAt(overlay, overlay->cardRect().topLeft() + QPointF(10, 10));  // the card itself does nothing
    EXPECT_EQ(view.purgeConfirmOverlay(), overlay);
    clickAt(overlay, QPointF(5, 5));  // the backdrop cancels
    EXPECT_FALSE(view.purgeConfirmOverlay());
    clickAt(view.statsBar()->purgeAllButton(), QPointF(5, 5));
    overlay = view.purgeConfirmOverlay();
    ASSERT_TRUE(overlay);
    clickAt(overlay, overlay->cancelButtonRect().center());
    EXPECT_FALSE(view.purgeConfirmOverlay());
    EXPECT_EQ(store().items().size(), 1u);

    // While the purge runs the bar is tinted in the danger colour.
    std::vector<QColor> tints;
    QObject::connect(&store(), &QuarantineService::progressChanged, &context, [&] {
        if (store().progress() && view.progressSlot()->isPresent()) tints.push_back(view.progressSlot()->tint());
    });
    view.statsBar()->purgeAllButton()->click();
    overlay = view.purgeConfirmOverlay();
    clickAt(overlay, overlay->confirmButtonRect().center());
    EXPECT_FALSE(view.purgeConfirmOverlay());
    ASSERT_TRUE(waitUntil([&] { return !store().progress() && store().items().empty(); }));
    ASSERT_FALSE(tints.empty());
    for (const QColor& tint : tints) EXPECT_EQ(tint, ColorPalette::danger());
    EXPECT_FALSE(view.progressSlot()->isPresent());
    // The selection is cleared when the purge has ended.
    ASSERT_TRUE(waitUntil([&] { return view.selectedItems().isEmpty(); }));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(only.quarantinePath)));
}

TEST_F(QuarantineScreen, BackgroundAndBackdropReachUnderTheTitleStrip)
{
    // The main window keeps the top band of every screen free for its title strip.
    constexpr int kBand = 28;
    add("a.txt", 10);
    QuarantineView view(store());
    view.setContentsMargins(0, kBand, 0, 0);
    show(view);
    EXPECT_EQ(view.statsBar()->mapTo(&view, QPoint(0, 0)).y(), kBand);
    auto pixel = [&view](int x, int y) { return view.grab().toImage().pixelColor(x, y); };
    EXPECT_EQ(pixel(view.width() / 2, kBand / 2).rgb(), QuarantineView::background().rgb());

    view.statsBar()->purgeAllButton()->click();
    QuarantineConfirmOverlay* overlay = view.purgeConfirmOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), view.rect());
    // The card sits in the middle of what lies below the strip.
    EXPECT_EQ(overlay->cardRect().center(), QRectF(view.contentsRect()).center());
    const QColor band = pixel(view.width() / 2, kBand / 2), below = QuarantineView::background();
    for (auto channel : {&QColor::red, &QColor::green, &QColor::blue})
        EXPECT_NEAR((band.*channel)(), 0.4 * (below.*channel)(), 1.0);  // black at 0.6 over the background
}

TEST_F(QuarantineScreen, RestoreAllConfirmationIsBlueAndLiesAboveThePurgeOne)
{
    add("a.txt", 10);
    add("b.txt", 10);
    QuarantineView view(store());
    show(view);

    view.statsBar()->restoreAllButton()->click();
    view.statsBar()->purgeAllButton()->click();
    QuarantineConfirmOverlay* restoreAll = view.restoreAllConfirmOverlay();
    QuarantineConfirmOverlay* purge = view.purgeConfirmOverlay();
    ASSERT_TRUE(restoreAll && purge);
    EXPECT_EQ(restoreAll->icon(), QStringLiteral("arrow.uturn.backward.circle.fill"));
    EXPECT_EQ(restoreAll->iconColor(), SystemColors::blue());
    EXPECT_EQ(restoreAll->title(), QStringLiteral("Restore All Files?"));
    EXPECT_EQ(restoreAll->message(), QStringLiteral("2 items will be restored to their original locations."));
    EXPECT_EQ(restoreAll->confirmLabel(), QStringLiteral("Restore All"));
    EXPECT_EQ(restoreAll->confirmColor(), SystemColors::blue());
    // Stacking: purge, then restore-all, then the toast above both.
    const QObjectList& children = view.children();
    EXPECT_LT(children.indexOf(purge), children.indexOf(restoreAll));
    EXPECT_LT(children.indexOf(restoreAll), children.indexOf(view.toast()));

    // An open confirmation follows the store's figures.
    add("c.txt", 10);
    settle(view);
    EXPECT_EQ(restoreAll->message(), QStringLiteral("3 items will be restored to their original locations."));
    clickAt(purge, QPointF(5, 5));  // (the restore-all overlay is on top; the purge one is dismissed directly)
    EXPECT_FALSE(view.purgeConfirmOverlay());

    std::vector<QColor> tints;
    QObject::connect(&store(), &QuarantineService::progressChanged, &context, [&] {
        if (store().progress()) tints.push_back(view.progressSlot()->tint());
    });
    QStringList& results = recordResults();
    clickAt(restoreAll, restoreAll->confirmButtonRect().center());
    ASSERT_TRUE(waitUntil([&] { return !store().progress() && store().items().empty(); }));
    ASSERT_FALSE(tints.empty());
    for (const QColor& tint : tints) EXPECT_EQ(tint, SystemColors::blue());
    EXPECT_EQ(results.last(), QStringLiteral("Restored 3 items"));
    EXPECT_FALSE(view.showsList());
}

TEST_F(QuarantineScreen, ToastShowsNewSentencesAndMarksFailures)
{
    const QuarantineItem a = add("a.txt", 10);
    add("b.txt", 10);
    // A sentence the store produced before the screen opened is not shown.
    QuarantineView view(store());
    show(view);
    ResultToastModifier* toast = view.toast();
    EXPECT_FALSE(toast->visibleMessage());

    // Something is back at a's old place: the restore fails and the toast says so in red.
    writeFile(a.originalPath, "new");
    auto failed = store().restore(a);
    ASSERT_TRUE(waitUntil([&] { return failed.isFinished(); }));
    ASSERT_TRUE(store().lastResultFailed());
    ASSERT_TRUE(toast->visibleMessage());
    EXPECT_TRUE(toast->visibleMessage()->startsWith(QStringLiteral("Failed to restore: ")));
    EXPECT_EQ(toast->icon(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(toast->tint(), ColorPalette::danger());
    clock.advance(3.6);
    EXPECT_FALSE(toast->visibleMessage());

    auto deleted = store().permanentlyDelete(store().items()[1]);
    ASSERT_TRUE(waitUntil([&] { return deleted.isFinished(); }));
    EXPECT_EQ(toast->visibleMessage(), QStringLiteral("Permanently deleted: b.txt"));
    EXPECT_EQ(toast->icon(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(toast->tint(), SystemColors::green());
}

TEST_F(QuarantineScreen, ProgressTintByLabel)
{
    EXPECT_EQ(QuarantineProgressSlot::tintFor(QStringLiteral("Deleting")), ColorPalette::danger());
    EXPECT_EQ(QuarantineProgressSlot::tintFor(QStringLiteral("Restoring")), SystemColors::blue());
    QuarantineView view(store());
    add("a.txt", 10);
    EXPECT_FALSE(view.progressSlot()->isPresent());
    EXPECT_FALSE(view.progressSlot()->isVisibleTo(&view));
}

TEST_F(QuarantineScreen, ItemsWithoutARecordAreNamedInOneLineAndTheListNeverLooksEmpty)
{
    // Two items that no record names (a refused manifest, a damaged journal line): they are kept,
    // and the screen says so, below the totals, or in place of the empty state's sentence.
    const std::string dir = Paths::join(TestEnvironment::home(), QuarantineService::kFolderName);
    writeFile(dir + "/1A2B3C4D_lost.txt", "lost");
    writeFile(dir + "/5E6F7A8B_folder/inside", "lost");
    writeFile(dir + "/.manifest.json.unreadable-20261215-120000", "[");  // set aside: not counted
    const QString line = QuarantineView::kUnrecordedFormat.arg(2).arg(Paths::display(Paths::resolved(dir)));
    {
        QuarantineView view(store());
        show(view);
        EXPECT_FALSE(view.showsList());
        EXPECT_EQ(view.emptyState()->title(), QuarantineEmptyState::kIncompleteTitle);
        EXPECT_EQ(view.emptyState()->message(), line);
        EXPECT_FALSE(view.unrecordedLine()->isVisibleTo(&view));
    }
    add("a.txt", 10);
    QuarantineView view(store());
    show(view);
    ASSERT_TRUE(view.showsList());
    EXPECT_TRUE(view.unrecordedLine()->isVisible());
    EXPECT_EQ(view.unrecordedLine()->text(), line);
    EXPECT_EQ(view.unrecordedLine()->font(), AppFonts::font(11));
    EXPECT_GE(view.unrecordedLine()->mapTo(&view, QPoint()).y(),
              view.statsBar()->mapTo(&view, QPoint()).y() + view.statsBar()->height());
}

TEST_F(QuarantineScreen, TheListKeptUpToDateIsTheListSortedAfresh)
{
    // The screen follows records going and coming without sorting again; whatever the order and
    // the filter, what it shows must be what sorting the store's records afresh gives, ties (the
    // same date, size or name) in store order.
    std::vector<std::string> names = {"b.txt", "a.txt", "B.txt", "c.log", "a.txt", "dupe.txt", "b.txt", "e.bin"};
    auto addSome = [&](int round) {
        for (size_t i = 0; i < names.size(); ++i)
            add("r" + std::to_string(round) + "/" + names[i], 10 * (i % 3), i % 2 ? QStringLiteral("Duplicates") : QStringLiteral("Caches"),
                double(i % 4));
    };
    addSome(0);
    QuarantineView view(store());
    show(view);
    QuarantineSortSelector* sort = view.filterBar()->sortSelector();
    auto check = [&](const char* when) {
        settle(view);
        for (const QString& filter : {QString(), QStringLiteral("a")}) {
            view.filterBar()->field()->setText(filter);
            for (int o = 0; o < 4; ++o) {
                const QuarantineView::SortOrder order = QuarantineView::allSortOrders()[static_cast<size_t>(o)];
                clickAt(sort, sort->optionRect(o).center());
                std::vector<QUuid> shown, expected;
                for (int i = 0; i < view.listView()->rowCount(); ++i) shown.push_back(view.listView()->row(i).id);
                for (const QuarantineItem& item : QuarantineView::filteredItems(store().items(), filter, order)) expected.push_back(item.id);
                EXPECT_EQ(shown, expected) << when << ", " << QuarantineView::rawValue(order).toStdString() << ", filter "
                                           << filter.toStdString();
            }
        }
        view.filterBar()->field()->clear();
        clickAt(sort, sort->optionRect(0).center());
    };
    check("at first");
    // Changes while each order (and a filter) is shown, followed as changes.
    for (int o = 0; o < 4; ++o) {
        clickAt(sort, sort->optionRect(o).center());
        if (o % 2) view.filterBar()->field()->setText(QStringLiteral("a"));
        const QuarantineItemList items = store().items();
        auto finished = [](QFuture<bool> f) { return waitUntil([&] { return f.isFinished(); }) && f.result(); };
        EXPECT_TRUE(finished(store().permanentlyDelete(items[1])));
        EXPECT_TRUE(finished(store().restore(items[items.size() - 2])));
        addSome(o + 1);
        settle(view);
        std::vector<QUuid> shown, expected;
        for (int i = 0; i < view.listView()->rowCount(); ++i) shown.push_back(view.listView()->row(i).id);
        for (const QuarantineItem& item : QuarantineView::filteredItems(store().items(), view.searchText(), view.sortOrder()))
            expected.push_back(item.id);
        EXPECT_EQ(shown, expected) << "while " << QuarantineView::rawValue(view.sortOrder()).toStdString() << " was shown";
        view.filterBar()->field()->clear();
    }
    check("after the changes");
}
