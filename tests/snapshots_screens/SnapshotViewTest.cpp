/*
 * Tests the snapshot screen. This includes SnapshotView's pure text and state helpers, its
 * loading, error, empty and list states, and how SnapshotRowList builds rows only as they scroll
 * into view. It also covers single and purge-all deletion with their confirmation overlays and
 * timed status note, the status line's slide-and-fade, and opening the screen from the sidebar.
 * FakeTool stands in for the snapshot command: one run closure answers both listing and deletion,
 * picked by the first argument, and an optional Gate holds listings. The fixture installs a
 * ManualClock as the shared Clock, so ages and the note's timeout move only when a test advances
 * it.
 */
#include "foundation/DateFormats.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/PaintedButton.h"
#include "kit/SlideFade.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "snapshots/SnapshotDeleteAllConfirm.h"
#include "snapshots/SnapshotDeleteConfirm.h"
#include "snapshots/SnapshotRow.h"
#include "snapshots/SnapshotRowList.h"
#include "snapshots/SnapshotStatusLine.h"
#include "snapshots/SnapshotView.h"
#include "support/Gate.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

using State = SnapshotView::State;

namespace {
const std::string kHeader = "Snapshots for disk /:\n";
// Produces one listing line, newline included, for a stamp.
std::string name(const char* stamp) { return std::string("com.apple.TimeMachine.") + stamp + ".local\n"; }

// The snapshot tool as the screen sees it: a listing, deletions that fail for chosen stamps, and a
// gate that can hold listings.
struct FakeTool {
    std::mutex mutex;
    // Starts as header only, which parses to no snapshots.
    std::string listing = kHeader;
    // A nonzero status makes every listing fail with a permission message.
    int listStatus = 0;
    // Stamps whose deletion fails.
    std::set<std::string> failing;
    // Stamps deleted, in call order.
    std::vector<std::string> deleted;
    int listings = 0;
    std::shared_ptr<Gate> gate;

    SnapshotService service()
    {
        SnapshotService::Tools tools;
        tools.run = [this](const std::string&, const std::vector<std::string>& args) -> ShellRunner::Exit {
            // The gate is copied under the lock and waited on outside it, so the test can change
            // the listing or status while a listing is held without deadlocking.
            std::shared_ptr<Gate> held;
            {
                std::lock_guard lock(mutex);
                held = gate;
            }
            if (args.at(0) == "listlocalsnapshots") {
                if (held) held->pass();
                std::lock_guard lock(mutex);
                ++listings;
                return {listStatus, listStatus ? "ERROR: can't perform the search: Operation not permitted\n" : listing, {}};
            }
            std::lock_guard lock(mutex);
            // The second argument is the stamp being deleted.
            if (failing.count(args.at(1))) return {1, "ERROR: Could not destroy subvolume\n", {}};
            deleted.push_back(args.at(1));
            return {0, "Deleted local snapshot '" + args.at(1) + "'\n", {}};
        };
        // No administrator command is ever found, so a failed deletion never prompts.
        tools.adminDeletion = [](const std::string&) { return std::nullopt; };
        return SnapshotService(tools);
    }
};

class SnapshotScreen : public ::testing::Test {
protected:
    // Ages and the status note's timer read this clock, so time moves only through clock.advance.
    void SetUp() override { Clock::setShared(&clock); }

    // The screen shown and its first listing applied.
    std::unique_ptr<SnapshotView> shown()
    {
        auto view = std::make_unique<SnapshotView>(service);
        view->resize(900, 640);
        view->show();
        EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !view->isLoading(); }));
        return view;
    }
    void load(SnapshotView& view)
    {
        bool done = false;
        view.loadSnapshots([&] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    }
    // Runs any action that takes a completion callback and waits until that callback fires.
    template <class Action>
    void await(Action action)
    {
        bool done = false;
        action([&] { done = true; });
        ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    }

    ManualClock clock;
    FakeTool tool;
    // Members initialize in declaration order, so tool already exists when its service is built.
    SnapshotService service = tool.service();
};
}  // namespace

TEST(SnapshotTexts, AgesCountsAndPrecedence)
{
    const Date now = Date::fromSecondsSinceReferenceDate(800000000);
    const struct {
        double minutesAgo;
        const char* text;
    } ages[] = {{59, "< 1h ago"}, {60, "1h ago"}, {23 * 60 + 59, "23h ago"}, {24 * 60, "1 day ago"},
                {47 * 60 + 59, "1 day ago"}, {48 * 60, "2 days ago"}, {71 * 60, "2 days ago"}, {72 * 60, "3 days ago"},
                {-600, "< 1h ago"}};
    for (const auto& a : ages)
        EXPECT_EQ(SnapshotView::ageString(now.addingSeconds(-60 * a.minutesAgo), now), a.text) << a.minutesAgo;

    EXPECT_EQ(SnapshotView::subtitle(1), "1 local snapshot found");
    EXPECT_EQ(SnapshotView::subtitle(2), "2 local snapshots found");
    EXPECT_EQ(SnapshotView::purgeFailureText(1), "Couldn't delete 1 snapshot — they may need Full Disk Access");
    EXPECT_EQ(SnapshotView::purgeFailureText(3), "Couldn't delete 3 snapshots — they may need Full Disk Access");
    // The question keeps the plural wording even for a count of one.
    EXPECT_EQ(SnapshotDeleteAllConfirm::question(1), "Delete all 1 local Time Machine snapshots?");

    const struct {
        bool loading, error, empty;
        State state;
    } states[] = {{true, true, false, State::loading}, {true, false, true, State::loading},
                  {false, true, false, State::error},  {false, true, true, State::error},
                  {false, false, true, State::empty},  {false, false, false, State::list}};
    for (const auto& s : states) EXPECT_EQ(SnapshotView::stateFor(s.loading, s.error, s.empty), s.state);
}

TEST_F(SnapshotScreen, ListingStates)
{
    tool.listing = kHeader + name("2024-01-05-102030");
    auto view = shown();
    EXPECT_EQ(view->state(), State::list);
    EXPECT_EQ(view->shownSubtitle(), "1 local snapshot found");
    ASSERT_EQ(view->rows().size(), 1u);
    // Rows show the date in the system locale's medium date with short time.
    EXPECT_EQ(view->rows()[0]->dateText(), DateFormats::mediumDateShortTime(view->snapshots()[0].date, QLocale::system()));

    // A held listing shows the loading state over the entries it still has.
    tool.gate = std::make_shared<Gate>();
    bool done = false;
    view->loadSnapshots([&] { done = true; });
    // While held, the screen reports loading but keeps its one earlier entry.
    EXPECT_EQ(view->state(), State::loading);
    EXPECT_EQ(view->snapshots().size(), 1u);
    // The failure is set before the gate opens, so the held listing is the one that fails.
    tool.listStatus = 1;
    tool.gate->open();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    EXPECT_EQ(view->state(), State::error);
    EXPECT_EQ(*view->errorMessage(),
              "Command '/usr/bin/tmutil' failed: ERROR: can't perform the search: Operation not permitted\n");

    // "Retry" lists again; the new entries carry new ids, so an old hover lights nothing.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Hovering lights row 0 before the retry.
    QApplication::sendEvent(view->rows()[0], &enter);
    ASSERT_TRUE(view->rows()[0]->isLit());
    tool.listStatus = 0;
    tool.listing = kHeader + name("2024-01-05-102030") + name("2024-02-05-102030");
    view->retryButton()->click();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->state(), State::list);
    EXPECT_EQ(view->shownSubtitle(), "2 local snapshots found");
    // After the retry the new entries carry new ids, so the old hover lights no row.
    for (SnapshotRow* row : view->rows()) EXPECT_FALSE(row->isLit());
    QApplication::sendEvent(view->rows()[1], &enter);
    EXPECT_FALSE(view->rows()[0]->isLit());
    EXPECT_TRUE(view->rows()[1]->isLit());
}

TEST_F(SnapshotScreen, ALongListBuildsOnlyTheRowsThatComeIntoView)
{
    constexpr int kSnapshots = 500;
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < kSnapshots; ++i)
        tool.listing += name(first.addSecs(3600LL * i).toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toUtf8().constData());
    auto view = shown();
    ASSERT_EQ(view->snapshots().size(), size_t(kSnapshots));
    SnapshotRowList* list = view->rowList();
    QScrollBar* bar = list->verticalScrollBar();
    const int step = SnapshotRow::rowHeight() + SnapshotRowList::kSpacing;
    // The indices of the rows that meet the view scrolled to `offset`.
    auto inView = [&](int offset) {
        std::set<size_t> shown;
        for (int i = 0; i < kSnapshots; ++i) {
            const int top = SnapshotRowList::kPadding + i * step;
            if (top < offset + list->viewport()->height() && top + SnapshotRow::rowHeight() > offset) shown.insert(size_t(i));
        }
        return shown;
    };
    auto builtIndices = [&] {
        std::set<size_t> built;
        for (SnapshotRow* row : view->rows())
            for (size_t i = 0; i < view->snapshots().size(); ++i)
                if (view->snapshots()[i].id == row->snapshot().id) built.insert(i);
        return built;
    };

    const std::set<size_t> firstPage = inView(0);
    ASSERT_GT(firstPage.size(), 3u);
    ASSERT_LT(firstPage.size(), 30u);
    // Only the first page is built, no more.
    EXPECT_EQ(builtIndices(), firstPage);
    EXPECT_EQ(view->rows().size(), firstPage.size());
    for (SnapshotRow* row : view->rows()) EXPECT_TRUE(row->isVisibleTo(list->viewport()));

    // Scrolling to the end builds the rows there and none in between; the first page stays built.
    bar->setValue(bar->maximum());
    std::set<size_t> expected = firstPage;
    for (size_t i : inView(bar->maximum())) expected.insert(i);
    EXPECT_EQ(builtIndices(), expected);
    EXPECT_TRUE(builtIndices().count(size_t(kSnapshots - 1)));
    const QRect last = view->rows().back()->geometry();
    // The content widget is sized for all 500 rows, ending one padding below the last row, even
    // though few rows exist.
    EXPECT_EQ(last.bottom() + 1 + SnapshotRowList::kPadding, list->widget()->height());

    // A row built later dates its age from the moment it came into view.
    const Date before = clock.now();
    // Five days pass before the middle rows come into view.
    clock.advance(5 * 86400.0);
    const int middle = SnapshotRowList::kPadding + (kSnapshots / 2) * step;
    bar->setValue(middle);
    const SnapshotInfo& shownLater = view->snapshots()[size_t(kSnapshots / 2)];
    bool found = false;
    for (SnapshotRow* row : view->rows())
        if (row->snapshot().id == shownLater.id) {
            found = true;
            EXPECT_EQ(row->ageText(), SnapshotView::ageString(shownLater.date, clock.now()));
        }
    EXPECT_TRUE(found);
    const SnapshotRow* early = view->rows().front();
    // An early row keeps the age it was built with and is not refreshed when time moves.
    EXPECT_EQ(early->ageText(), SnapshotView::ageString(early->snapshot().date, before));
    EXPECT_NE(early->ageText(), SnapshotView::ageString(early->snapshot().date, clock.now()));

    // A new listing drops every built row and builds the first page again.
    load(*view);
    // After reloading, the built rows match exactly what is in view at the current scroll
    // position.
    EXPECT_EQ(builtIndices(), inView(bar->value()));
}

TEST_F(SnapshotScreen, SingleDeletionRemovesByIdAndClearsItsNote)
{
    tool.listing = kHeader + name("2024-01-05-102030") + name("2024-02-05-102030");
    auto view = shown();
    const SnapshotInfo newest = view->snapshots()[0];

    // "Cancel" and the backdrop close the question and delete nothing.
    view->rows()[0]->deleteButton()->click();
    ASSERT_TRUE(view->deleteConfirm());
    EXPECT_EQ(view->deleteConfirm()->content().question, SnapshotDeleteConfirm::question(newest));
    // A click on the card's cancel button closes the question.
    QTest::mouseClick(view->deleteConfirm(), Qt::LeftButton, {}, view->deleteConfirm()->cancelButtonRect().center().toPoint());
    EXPECT_FALSE(view->deleteConfirm());
    view->askToDelete(newest);
    QTest::mouseClick(view->deleteConfirm(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(view->deleteConfirm());
    // A backdrop close still leaves the target recorded; it clears only after a deletion
    // completes.
    EXPECT_EQ(view->deletingSnapshot()->id, newest.id);
    EXPECT_TRUE(tool.deleted.empty());

    // "Delete" deletes by the name's stamp and removes the entry with that id without listing again.
    view->askToDelete(newest);
    // Records the listing count so the test can prove the deletion does not list again.
    const int listings = tool.listings;
    QTest::mouseClick(view->deleteConfirm(), Qt::LeftButton, {}, view->deleteConfirm()->confirmButtonRect().center().toPoint());
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->snapshots().size() == 1; }));
    EXPECT_EQ(tool.deleted, std::vector<std::string>{"2024-02-05-102030"});
    EXPECT_EQ(tool.listings, listings);
    // The remaining entry is the older one, found by id rather than position.
    EXPECT_NE(view->snapshots()[0].id, newest.id);
    EXPECT_FALSE(view->deletingSnapshot());
    EXPECT_EQ(*view->statusMessage(), "Snapshot from " + DateFormats::mediumDateShortTime(newest.date, QLocale::system()) + " deleted");
    EXPECT_TRUE(view->statusLine()->isVisible());
    // The note lasts three seconds: still present at 2.9, gone at 3.0.
    clock.advance(2.9);
    EXPECT_TRUE(view->statusMessage());
    clock.advance(0.1);
    EXPECT_FALSE(view->statusMessage());

    // A failed deletion leaves the list and shows the tool's words in the error state.
    tool.failing = {"2024-01-05-102030"};
    await([&](auto done) { view->deleteSnapshot(view->snapshots()[0], done); });
    EXPECT_EQ(view->snapshots().size(), 1u);
    EXPECT_EQ(view->state(), State::error);
    EXPECT_EQ(*view->errorMessage(), "Command '/usr/bin/tmutil' failed: ERROR: Could not destroy subvolume\n");

    // A name without a stamp does nothing.
    SnapshotInfo unnamed{QUuid::createUuid(), QStringLiteral("com.apple"), Date(), std::nullopt, QStringLiteral("/")};
    await([&](auto done) { view->deleteSnapshot(unnamed, done); });
    EXPECT_EQ(tool.deleted.size(), 1u);
}

TEST_F(SnapshotScreen, PurgeAllCountsFailuresAndListsAgain)
{
    tool.listing = kHeader + name("2024-01-05-102030") + name("2024-02-05-102030") + name("2024-03-05-102030");
    auto view = shown();
    view->purgeAllButton()->click();
    ASSERT_TRUE(view->deleteAllConfirm());
    EXPECT_EQ(view->deleteAllConfirm()->content().question, "Delete all 3 local Time Machine snapshots?");

    // Set before confirming, so the listing after the purge shows only the survivor.
    tool.failing = {"2024-02-05-102030"};
    tool.listing = kHeader + name("2024-02-05-102030");
    const int listings = tool.listings;
    QTest::mouseClick(view->deleteAllConfirm(), Qt::LeftButton, {},
                      view->deleteAllConfirm()->confirmButtonRect().center().toPoint());
    // The purge is done once the error appears.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return view->errorMessage().has_value(); }));
    // Newest first, one after another, then one listing.
    EXPECT_EQ(tool.deleted, (std::vector<std::string>{"2024-03-05-102030", "2024-01-05-102030"}));
    // The purge lists exactly once, after all deletions.
    EXPECT_EQ(tool.listings, listings + 1);
    EXPECT_EQ(*view->errorMessage(), SnapshotView::purgeFailureText(1));
    EXPECT_EQ(view->snapshots().size(), 1u);
    // When any deletion failed, no success note is shown.
    EXPECT_FALSE(view->statusMessage());

    tool.failing.clear();
    tool.listing = kHeader;
    await([&](auto done) { view->deleteAllSnapshots(done); });
    EXPECT_EQ(*view->statusMessage(), SnapshotView::kAllPurged);
    EXPECT_EQ(view->state(), State::empty);

    // With nothing listed, no command runs; the listing and the note still come.
    const size_t deletions = tool.deleted.size();
    await([&](auto done) { view->deleteAllSnapshots(done); });
    EXPECT_EQ(tool.deleted.size(), deletions);
    EXPECT_EQ(*view->statusMessage(), SnapshotView::kAllPurged);
}

// The status line rises from the bottom edge by its own height while fading in, rests in place,
// and sinks back out as a fading picture; with animations off it comes and goes at once.
TEST(SnapshotStatusLine, RisesInAndSinksAway)
{
    HeldAnimationClock held;
    QWidget host;
    host.resize(400, 120);
    // The line sits flush with the host's bottom edge.
    auto* line = new SnapshotStatusLine(&host);
    const int h = line->sizeHint().height();
    line->setGeometry(0, 120 - h, 400, h);
    host.show();

    line->setMessage(QStringLiteral("Snapshot from Feb 5, 2024 at 10:20 AM deleted"));
    EXPECT_TRUE(line->isVisible());
    auto* rising = qobject_cast<SlideFadeEffect*>(line->graphicsEffect());
    ASSERT_TRUE(rising);
    // It starts a full height below its place, at progress 0.
    EXPECT_EQ(rising->offset(), h);
    EXPECT_EQ(rising->progress(), 0.0);
    rising->seek(0.175);
    EXPECT_GT(rising->offset(), 0.0);
    EXPECT_LT(rising->offset(), h);
    // Seeking to the end, then processing events, removes the effect.
    rising->seek(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(line->graphicsEffect());
    line->setMessage(QStringLiteral("Another note"));  // a line already shown stays put
    EXPECT_FALSE(line->graphicsEffect());

    line->setMessage(QString());
    EXPECT_FALSE(line->isVisible());
    // Hiding leaves exactly one picture behind to fade out in the line's place.
    const auto pictures = host.findChildren<LeavingPicture*>();
    ASSERT_EQ(pictures.size(), 1);
    // The picture spans the line's top down to twice its height, which leaves room to sink by its
    // own height.
    EXPECT_EQ(pictures[0]->geometry(), QRect(0, 120 - h, 400, 2 * h));

    AnimatedValue::setAnimationsEnabled(false);
    line->setMessage(QStringLiteral("Deleted"));
    EXPECT_TRUE(line->isVisible());
    EXPECT_FALSE(line->graphicsEffect());
    line->setMessage(QString());
    EXPECT_FALSE(line->isVisible());
    // With animations off, hiding adds no new picture; the one found is the earlier picture.
    EXPECT_EQ(host.findChildren<LeavingPicture*>().size(), 1);
    // The switch is global, so it is turned back on for later tests.
    AnimatedValue::setAnimationsEnabled(true);
}

TEST(SnapshotModule, OpensFromTheSidebar)
{
    MainView view;
    view.resize(1200, 750);
    view.show();
    // The click lands inside the snapshots mode button.
    QTest::mouseClick(view.sidebar()->modeButton(AppMode::snapshots), Qt::LeftButton, {}, QPoint(20, 20));
    auto* screen = qobject_cast<SnapshotView*>(view.currentScreen());
    ASSERT_TRUE(screen);
    // The screen that opens is a SnapshotView, and it finishes its first listing.
    EXPECT_TRUE(TestEnvironment::waitUntil([&] { return !screen->isLoading(); }));
}
