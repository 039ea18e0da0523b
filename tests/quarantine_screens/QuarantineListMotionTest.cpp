// The quarantine list's motion as the store takes records out, read off what the list paints,
// with both clocks (the screen's and Qt's animation clock) moved by the test: one removal's
// slide and closing place, a second removal while the first still moves, and a whole-store batch
// of a cleanup's worth of records stepped 5 ms per record.
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/NumericTextRoll.h"
#include "quarantine/QuarantineActionButton.h"
#include "quarantine/QuarantineConfirmOverlay.h"
#include "quarantine/QuarantineListView.h"
#include "quarantine/QuarantineRow.h"
#include "quarantine/QuarantineService.h"
#include "quarantine/QuarantineStatPill.h"
#include "quarantine/QuarantineStatsBar.h"
#include "quarantine/QuarantineView.h"
#include "support/ManualClock.h"
#include "support/SteppedAnimationClock.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

using TestEnvironment::waitUntil;

namespace {
using DrawnRow = QuarantineListView::DrawnRow;

class QuarantineListMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        AnimatedValue::setAnimationsEnabled(true);
        // An endless motion keeps the animation clock running, as a spinner does on screen: a clock
        // that stopped starts again from the real time gone by. Its first frame catches up.
        keeper.repeatForever(0.0, 1.0, Motion::linear(1.0), false);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        frames.step(16);
    }
    void TearDown() override { Clock::setShared(nullptr); }

    // A store holding `count` records of one cleanup (one date, so "Newest" shows them in store
    // order and a whole-store batch takes them from the top of the list).
    QuarantineService& storeOf(int count)
    {
        store_.reset();  // one store on the folder at a time
        store_ = std::make_unique<QuarantineService>(Paths::join(TestEnvironment::home(), QuarantineService::kFolderName));
        EXPECT_TRUE(waitUntil([&] { return store_->isLoaded(); }));
        const std::string folder = TestEnvironment::scratch("originals-" + std::to_string(++stores_));
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(TestEnvironment::writeFile(Paths::join(folder, "Screenshot " + std::to_string(i) + ".png"), "x"));
        auto future = store_->quarantine(paths, QStringLiteral("Old Screenshots"));
        // The originals leave their folder one by one: only a move that never comes fails the wait.
        const auto left = [&] {
            return int64_t{std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator())};
        };
        EXPECT_TRUE(TestEnvironment::waitWhileMoving([&] { return future.isFinished(); }, left));
        EXPECT_EQ(store_->items().size(), static_cast<size_t>(count));
        return *store_;
    }

    // The view shown at the screen's size.
    static void show(QuarantineView& view)
    {
        view.resize(980, 722);
        view.show();
        QApplication::processEvents();
    }

    // One frame later on both clocks.
    void step(int ms)
    {
        clock.advance(ms / 1000.0);
        frames.step(ms);
    }

    static const std::vector<DrawnRow>& paint(QuarantineListView* list)
    {
        list->grab();
        return list->drawnRows();
    }

    static std::optional<QRectF> drawnRect(const std::vector<DrawnRow>& rows, const QUuid& id)
    {
        for (const DrawnRow& r : rows)
            if (r.id == id) return r.rect;
        return std::nullopt;
    }

    const Date start = Date::fromSecondsSinceReferenceDate(800000000.0);
    ManualClock clock{start};
    SteppedAnimationClock frames;
    AnimatedValue keeper{0.0};
    QObject context;
    std::unique_ptr<QuarantineService> store_;
    int stores_ = 0;
};

// What is wrong with a frame of the list, or nothing: rows drawn over one another, a first row
// below the list's top, room left open between rows, or rows that stop short of the bottom
// while records remain to fill it.
std::optional<std::string> frameFault(QuarantineListView* list, const std::vector<DrawnRow>& drawn)
{
    const double stride = QuarantineRow::height() + QuarantineListView::kRowSpacing;
    const double viewHeight = list->viewport()->height();
    const bool fills = QuarantineListView::kPadV + list->rowCount() * stride >= viewHeight + stride;
    std::ostringstream out;
    if (drawn.empty()) {
        if (list->rowCount() == 0) return std::nullopt;
        out << "nothing drawn with " << list->rowCount() << " rows left";
        return out.str();
    }
    std::vector<QRectF> rects;
    for (const DrawnRow& r : drawn) rects.push_back(r.rect);
    std::sort(rects.begin(), rects.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    const double top = QuarantineListView::kPadV - list->verticalScrollBar()->value();
    if (std::abs(rects.front().top() - top) > 0.01) {
        out << "the first row drawn starts at " << rects.front().top() << ", the list at " << top;
        return out.str();
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const QRectF both = rects[i].intersected(rects[j]);
            if (both.width() * both.height() > 1e-6) {
                out << "rows at y " << rects[i].top() << " and " << rects[j].top() << " overlap";
                return out.str();
            }
        }
        if (i + 1 < rects.size() && rects[i + 1].top() - rects[i].bottom() > QuarantineListView::kRowSpacing + 0.01) {
            out << "open between y " << rects[i].bottom() << " and " << rects[i + 1].top();
            return out.str();
        }
    }
    if (fills && rects.back().bottom() < viewHeight - QuarantineListView::kRowSpacing - 0.01) {
        out << "rows end at y " << rects.back().bottom() << " of " << viewHeight << " with " << list->rowCount() << " left";
        return out.str();
    }
    return std::nullopt;
}
}  // namespace

TEST_F(QuarantineListMotion, ARemovalSlidesOutAndASecondOneGoesOnFromWhereTheRowsAreDrawn)
{
    QuarantineService& store = storeOf(12);
    QuarantineView view(store);
    show(view);
    QuarantineListView* list = view.listView();
    ASSERT_EQ(list->rowCount(), 12);
    const QuarantineItem third = list->row(2), sixth = list->row(5), below = list->row(3);
    const QRectF thirdAtRest = list->rowRect(2);
    const double stride = QuarantineRow::height() + QuarantineListView::kRowSpacing;

    auto restore = [&](const QuarantineItem& item) {
        auto done = store.restore(item);
        ASSERT_TRUE(waitUntil([&] { return done.isFinished(); }));
        ASSERT_TRUE(done.result());
    };
    restore(third);
    for (int i = 0; i < 10; ++i) step(10);  // 0.1 s of the store's 0.25 s ease-out
    const double eased = 1.0 - std::pow(1.0 - 0.1 / 0.25, 3);  // ease-out (cubic)
    {
        const std::vector<DrawnRow>& drawn = paint(list);
        const auto leaving = std::find_if(drawn.begin(), drawn.end(), [&](const DrawnRow& r) { return r.id == third.id; });
        ASSERT_NE(leaving, drawn.end());
        EXPECT_TRUE(leaving->leaving);
        // Towards the trailing edge, fading, in its place as that place closes.
        EXPECT_NEAR(leaving->rect.left(), thirdAtRest.left() + eased * thirdAtRest.width(), 0.5);
        EXPECT_NEAR(leaving->opacity, 1.0 - eased, 0.01);
        EXPECT_NEAR(leaving->rect.top(), thirdAtRest.top(), 0.01);
        // The rows below move up along the same curve.
        EXPECT_NEAR(drawnRect(drawn, below.id)->top(), thirdAtRest.top() + (1.0 - eased) * stride, 0.5);
        EXPECT_EQ(frameFault(list, drawn), std::nullopt);
    }

    // A second removal while the first still moves: nothing jumps, the first goes on.
    const std::vector<DrawnRow> before = paint(list);
    restore(sixth);
    const std::vector<DrawnRow>& after = paint(list);
    ASSERT_EQ(after.size(), before.size());
    for (const DrawnRow& was : before) {
        const auto now = drawnRect(after, was.id);
        ASSERT_TRUE(now) << "a row drawn before the second removal is gone";
        EXPECT_NEAR(now->top(), was.rect.top(), 0.01);
        EXPECT_NEAR(now->left(), was.rect.left(), 0.01);
    }
    for (int i = 0; i < 30; ++i) {
        step(10);
        const std::vector<DrawnRow>& drawn = paint(list);
        EXPECT_EQ(frameFault(list, drawn), std::nullopt) << "at " << (i + 1) * 10 << " ms";
    }

    // Every row ends at its place, and nothing is left of the two that went.
    const std::vector<DrawnRow>& settled = paint(list);
    ASSERT_EQ(list->rowCount(), 10);
    for (int i = 0; i < list->rowCount(); ++i) {
        const auto at = drawnRect(settled, list->row(i).id);
        if (!list->rowRect(i).intersects(QRectF(list->viewport()->rect()))) continue;
        ASSERT_TRUE(at) << i;
        EXPECT_EQ(*at, list->rowRect(i)) << i;
    }
    EXPECT_EQ(drawnRect(settled, below.id), thirdAtRest);
    EXPECT_FALSE(drawnRect(settled, third.id));
    EXPECT_FALSE(drawnRect(settled, sixth.id));
}

TEST_F(QuarantineListMotion, EveryFrameOfALongBatchShowsRowsOneBelowAnotherFromTheTop)
{
    // Restore All and Purge All take the records out one at a time; after each, both clocks move
    // 5 ms and the list is painted, so the same frames are checked on any machine.
    constexpr int kRecords = 1500;
    const double stride = QuarantineRow::height() + QuarantineListView::kRowSpacing;
    struct Batch {
        const char* name;
        QuarantineActionButton* (QuarantineStatsBar::*button)() const;
        QuarantineConfirmOverlay* (QuarantineView::*overlay)() const;
    };
    const Batch batches[] = {{"Restore All", &QuarantineStatsBar::restoreAllButton, &QuarantineView::restoreAllConfirmOverlay},
                             {"Purge All", &QuarantineStatsBar::purgeAllButton, &QuarantineView::purgeConfirmOverlay}};
    for (const Batch& batch : batches) {
        SCOPED_TRACE(batch.name);
        QuarantineService& store = storeOf(kRecords);
        auto view = std::make_unique<QuarantineView>(store);
        show(*view);
        QuarantineListView* list = view->listView();
        const NumericTextRoll* count = view->statsBar()->itemsPill()->findChild<NumericTextRoll*>();
        ASSERT_TRUE(count);

        int removals = 0, rolls = 0, restarts = 0, shownRows = list->rowCount();
        std::optional<std::string> firstFault;
        bool wasRolling = false;
        double lastProgress = 1.0;
        QObject::connect(&store, &QuarantineService::itemsChanged, &context, [&] {
            ++removals;
            step(5);
            const std::vector<DrawnRow>& drawn = paint(list);
            if (auto fault = frameFault(list, drawn); fault && !firstFault)
                firstFault = "after removal " + std::to_string(removals) + ": " + *fault;
            // The rows a refresh took out are drawn where they were, then their room closes before
            // the next frame: the records left are never pushed far down by the ones that went.
            if (list->rowCount() == shownRows && !firstFault) {
                const auto staying = std::find_if(drawn.begin(), drawn.end(), [](const DrawnRow& r) { return !r.leaving; });
                if (staying != drawn.end() && staying->rect.top() > QuarantineListView::kPadV + stride)
                    firstFault = "after removal " + std::to_string(removals) + ": the rows left start at " +
                                 std::to_string(staying->rect.top()) + ", below the room of the rows that went";
            }
            shownRows = list->rowCount();
            // The count's roll goes on to its end however often the count changes meanwhile.
            const bool rolling = count->isRolling();
            if (rolling && !wasRolling) ++rolls;
            if (rolling && wasRolling && count->progress() < lastProgress - 0.05) ++restarts;
            wasRolling = rolling;
            lastProgress = count->progress();
        });
        (view->statsBar()->*batch.button)()->click();
        QuarantineConfirmOverlay* confirm = (view.get()->*batch.overlay)();
        ASSERT_TRUE(confirm);
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->confirmButtonRect().center().toPoint());
        // Each removal is a move on the disk, which a busy machine slows without limit: only a
        // removal that never comes fails the wait.
        ASSERT_TRUE(TestEnvironment::waitWhileMoving([&] { return !store.progress() && store.items().empty(); },
                                                     [&] { return removals; }));

        EXPECT_GE(removals, kRecords);
        EXPECT_EQ(firstFault, std::nullopt);
        EXPECT_GT(rolls, 0);
        EXPECT_EQ(restarts, 0) << "the count's roll started over while it moved";
        QObject::disconnect(&store, nullptr, &context, nullptr);
        view.reset();
    }
}
