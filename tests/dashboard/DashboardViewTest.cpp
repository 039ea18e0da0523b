// The dashboard as a whole on a health check and a disk-health service with fake sources and a
// manual clock: the health card's states and taps, the recommendations, the refresh per appearance.
#include "FakeDisk.h"
#include "dashboard/DashboardFolderSection.h"
#include "dashboard/DashboardHealthSection.h"
#include "dashboard/DashboardQuickActionsSection.h"
#include "dashboard/DashboardRecommendationsSection.h"
#include "dashboard/DashboardView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/DiskHealthService.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/HoverPillButtonStyle.h"
#include "kit/SlideFade.h"
#include "support/HealthCheckSteps.h"
#include "support/ManualClock.h"
#include "support/RepaintWatch.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t kGiB = 1024ull * 1024 * 1024;

// A machine for the health check. The disk answer can be held back, which keeps a check running.
struct Machine {
    uint64_t total = 500 * kGiB, free = 90 * kGiB;
    int orphans = 0;
    bool holdDisk = false;
    int diskReads = 0;
    std::function<void()> heldDisk;

    HealthScoreService::Sources sources()
    {
        HealthScoreService::Sources s;
        s.disk = [this](QObject*, std::function<void(uint64_t, uint64_t)> done) {
            ++diskReads;
            if (holdDisk) heldDisk = [this, done] { done(total, free); };
            else done(total, free);
        };
        s.junkBytes = [] { return uint64_t(0); };
        s.startupOrphans = [this](QObject*, std::function<void(int)> done) { done(orphans); };
        s.privacyBytes = [](QObject*, std::function<void(uint64_t)> done) { done(0); };
        s.memoryUsedPercent = [](QObject*, std::function<void(std::optional<double>)> done) { done(40); };
        s.upkeep = [] { return HealthScoreService::Upkeep{2, false, std::nullopt}; };
        return s;
    }
};

class Dashboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::setShared(&clock);
        DiskHealthService::shared().setSources(
            {[](const std::string&) { return std::optional(DiskHealthService::SpaceFigures{1000, 400}); },
             [this] {
                 ++driveReports;
                 return std::optional<std::string>();
             },
             [](const std::string&) { return uint64_t(0); }, [](std::function<void()> task) { task(); }});
    }

    std::unique_ptr<DashboardView> open(HealthScoreService& health)
    {
        auto view = std::make_unique<DashboardView>(AppSettings::shared(), health,
                                                    [this](AppMode m) { selected.push_back(m); }, CleanupHistory());
        view->resize(900, 800);
        view->show();
        settle();
        return view;
    }
    // Runs the check to its end, moving the clock past each pause.
    void finish(HealthScoreService& health)
    {
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] { return !health.isScanning(); }));
    }
    static void settle()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    ManualClock clock;
    Machine machine;
    int driveReports = 0;
    std::vector<AppMode> selected;
};

}  // namespace

// First start invites a check; a tap starts exactly one and opens the module. While it runs the
// card shows its step and a tap only opens the module; with a score, the verdict and its date.
TEST_F(Dashboard, HealthCardStatesAndTaps)
{
    HealthScoreService health(machine.sources());
    auto view = open(health);
    DashboardHealthSection& card = *view->healthSection();
    EXPECT_EQ(card.title(), DashboardHealthSection::kTitle);
    EXPECT_EQ(card.subtitle(), DashboardHealthSection::kInvitation);
    EXPECT_EQ(card.actionTitle(), DashboardHealthSection::kCheckAction);
    EXPECT_FALSE(card.showsScore());
    EXPECT_TRUE(card.isPulsing());

    machine.holdDisk = true;
    card.click();
    EXPECT_TRUE(health.isScanning());
    EXPECT_EQ(selected, std::vector<AppMode>{AppMode::healthCheck});
    HealthCheckSteps::stepUntil(clock, 0.1, [&] { return bool(machine.heldDisk); });
    EXPECT_EQ(card.title(), DashboardHealthSection::kCheckingTitle);
    EXPECT_EQ(card.subtitle(), health.stepLabel());
    EXPECT_FALSE(card.subtitle().isEmpty());
    EXPECT_TRUE(card.actionTitle().isEmpty());

    card.click();  // running: no second check
    EXPECT_EQ(machine.diskReads, 1);
    EXPECT_EQ(selected.size(), 2u);

    machine.heldDisk();
    finish(health);
    ASSERT_TRUE(health.score());
    clock.advance(86400 + 60);
    EXPECT_TRUE(card.showsScore());
    EXPECT_EQ(card.title(), DashboardHealthSection::kTitle);
    EXPECT_EQ(card.subtitle(), HealthScoreService::verdict(*health.score()).label + QStringLiteral(" · checked yesterday"));
    EXPECT_EQ(card.actionTitle(), DashboardHealthSection::kOpenAction);
    EXPECT_FALSE(card.isPulsing());  // nothing it drives is shown

    card.click();  // scored: no check
    EXPECT_FALSE(health.isScanning());
    EXPECT_EQ(machine.diskReads, 1);
    EXPECT_EQ(selected, (std::vector<AppMode>{AppMode::healthCheck, AppMode::healthCheck, AppMode::healthCheck}));
}

// The pulse runs only while its card is on screen.
TEST_F(Dashboard, PulseStopsWhileHidden)
{
    HealthScoreService health(machine.sources());
    auto view = open(health);
    EXPECT_TRUE(view->healthSection()->isPulsing());
    view->hide();
    EXPECT_FALSE(view->healthSection()->isPulsing());
    view->show();
    EXPECT_TRUE(view->healthSection()->isPulsing());
}

// A frame of the first start's pulse repaints the gauge and the call to action's glow, a small part
// of the health card and nothing else of the page, and leaves the window as a full repaint draws it.
TEST_F(Dashboard, APulseFrameRepaintsOnlyWhatItMoves)
{
    HeldAnimationClock held;
    struct Animations {
        const bool were = AnimatedValue::animationsEnabled();
        Animations() { AnimatedValue::setAnimationsEnabled(true); }
        ~Animations() { AnimatedValue::setAnimationsEnabled(were); }
    } animations;
    HealthScoreService health(machine.sources());
    auto view = open(health);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    DashboardHealthSection* card = view->healthSection();
    ASSERT_TRUE(card->isPulsing());
    const QRect cardPlace(card->mapTo(view.get(), QPoint(0, 0)), card->size());
    RepaintWatch watch(view.get());
    for (const double t : {0.35, 0.7, 1.4, 2.1, 2.45}) {
        SCOPED_TRACE(t);
        watch.take();
        for (AnimatedValue* value : card->findChildren<AnimatedValue*>()) value->seek(t);
        settle();
        const QRegion frame = watch.take();
        ASSERT_FALSE(frame.isEmpty());
        // The glow may spill a little past the card's edge.
        EXPECT_TRUE(cardPlace.adjusted(-20, -20, 20, 20).contains(frame.boundingRect()));
        EXPECT_LT(RepaintWatch::area(frame), RepaintWatch::area(cardPlace) / 4);
        EXPECT_EQ(watch.differingPixels(), 0);
    }
}

// No tips, no card; after a check, one row per tip in order, each opening its own module.
TEST_F(Dashboard, RecommendationsOpenTheirModules)
{
    HealthScoreService health(machine.sources());
    auto view = open(health);
    EXPECT_FALSE(view->recommendationsSection()->isVisible());

    machine.free = 10 * kGiB;
    machine.orphans = 4;
    health.scan();
    finish(health);
    settle();
    const auto& tips = health.tips();
    ASSERT_GE(tips.size(), 2u);
    EXPECT_TRUE(view->recommendationsSection()->isVisible());
    const auto& rows = view->recommendationsSection()->rows();
    ASSERT_EQ(rows.size(), tips.size());
    for (size_t i = rows.size(); i-- > 0;) {
        selected.clear();
        rows[i]->click();
        EXPECT_EQ(selected, std::vector<AppMode>{tips[i].mode}) << i;
    }
}

// Each appearance asks for fresh figures; the service's five-minute cache decides the cost.
TEST_F(Dashboard, RefreshesOnEachAppearance)
{
    HealthScoreService health(machine.sources());
    auto view = open(health);
    EXPECT_EQ(driveReports, 1);
    view->hide();
    view->show();
    settle();
    EXPECT_EQ(driveReports, 1);  // within the cache age
    view->hide();
    clock.advance(DiskHealthService::cacheDuration + 1);
    view->show();
    settle();
    EXPECT_EQ(driveReports, 2);
}

// A refresh changes the folder card, which grows by its new rows: the quick actions card above it
// is neither squeezed by the page's new layout nor repainted.
TEST_F(Dashboard, RefreshRepaintsOnlyTheCardsItChanges)
{
    struct PaintCount : QObject {
        int paints = 0, resizes = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            resizes += e->type() == QEvent::Resize;
            return false;
        }
    } count;
    FakeDisk disk;
    disk.sizes = {{"/Movies", 900}, {"/Music", 30}};
    disk.queued = true;
    HealthScoreService health(machine.sources());
    auto view = open(health);  // the window is shorter than the page: the folder card grows below the fold
    view->quickActionsSection()->installEventFilter(&count);
    const int folderHeight = view->folderSection()->height();
    disk.runTasks();
    ASSERT_FALSE(DiskHealthService::shared().isScanning());
    EXPECT_EQ(view->folderSection()->rowFolders().size(), 2u);
    EXPECT_GT(view->folderSection()->height(), folderHeight);
    EXPECT_EQ(count.resizes, 0);
    EXPECT_EQ(count.paints, 0);
}

// Rows belong to tips by id. A change while the card is on screen keeps a shown tip's row as it
// is, brings a new tip's row in rising and fading (its hover feedback back once it rests) and lets
// a gone tip's row sink away as a picture; with animations off rows are simply replaced.
TEST_F(Dashboard, TipRowsEnterAndLeaveByTip)
{
    struct Animations {
        Animations() { AnimatedValue::setAnimationsEnabled(true); }
        ~Animations() { AnimatedValue::setAnimationsEnabled(false); }
    } animations;
    auto tip = [](const char* title, AppMode mode) {
        HealthScoreService::Tip t;
        t.id = QUuid::createUuid();
        t.icon = QStringLiteral("trash.fill");
        t.title = QString::fromLatin1(title);
        t.detail = QStringLiteral("A sentence on what it helps with.");
        t.mode = mode;
        return t;
    };
    const auto space = tip("Free up disk space", AppMode::cleaner), startup = tip("Review startup items", AppMode::startupItems);
    HealthScoreService health(machine.sources());
    auto view = open(health);
    DashboardRecommendationsSection& card = *view->recommendationsSection();
    auto leaving = [&card] { return card.findChildren<LeavingPicture*>().size(); };

    card.showTips({space});  // the card comes with its row: nothing moves inside it
    settle();
    ASSERT_EQ(card.rows().size(), 1u);
    DashboardTipRow* kept = card.rows()[0];
    EXPECT_FALSE(kept->isEntering());

    card.showTips({space, startup});
    ASSERT_EQ(card.rows().size(), 2u);
    EXPECT_EQ(card.rows()[0], kept);
    EXPECT_FALSE(kept->isEntering());
    DashboardTipRow* added = card.rows()[1];
    EXPECT_EQ(added->tip().id, startup.id);
    auto* entrance = qobject_cast<SlideFadeEffect*>(added->graphicsEffect());
    ASSERT_TRUE(entrance);
    EXPECT_TRUE(added->isEntering());
    EXPECT_GT(entrance->offset(), 0.0);
    EXPECT_EQ(leaving(), 0);
    entrance->seek(10);
    settle();
    EXPECT_FALSE(added->isEntering());
    ASSERT_TRUE(added->hoverStyle());
    EXPECT_EQ(added->graphicsEffect(), static_cast<QGraphicsEffect*>(added->hoverStyle()));
    selected.clear();
    added->click();
    EXPECT_EQ(selected, std::vector<AppMode>{AppMode::startupItems});

    card.showTips({startup});
    EXPECT_EQ(card.rows(), std::vector<DashboardTipRow*>{added});
    EXPECT_FALSE(added->isEntering());
    EXPECT_EQ(leaving(), 1);
    for (LeavingPicture* picture : card.findChildren<LeavingPicture*>()) picture->seek(10);
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(leaving(), 0);

    AnimatedValue::setAnimationsEnabled(false);
    card.showTips({space, startup});
    ASSERT_EQ(card.rows().size(), 2u);
    EXPECT_FALSE(card.rows()[0]->isEntering());
    EXPECT_EQ(leaving(), 0);
}
