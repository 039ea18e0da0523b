/*
 * Tests the health check screen in two layers: pure rules (colours by points ratio, weak areas,
 * summary and change texts, report bar heights and dates), then the live view driven by a Service
 * built from canned Sources lambdas. The HealthScreen fixture installs a ManualClock as the shared
 * clock, so a check only moves when the test advances it, and finish() steps it until the scan
 * ends. Animation tests create a HeldAnimationClock and then seek AnimatedValue, SlideFadeEffect
 * and LeavingPicture objects to chosen times before flushing events. Reports written with
 * Service::saveReports before a Service is built are what the screen restores as its history.
 */
#include "foundation/SharedInstances.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthHeroCard.h"
#include "healthcheck/HealthReportsSection.h"
#include "kit/AnimatedValue.h"
#include "kit/CapsuleLabelButton.h"
#include "kit/HeaderStat.h"
#include "kit/HeldAnimationClock.h"
#include "kit/ModuleHeader.h"
#include "kit/PaintedButton.h"
#include "kit/ShadowPainter.h"
#include "kit/SlideFade.h"
#include "kit/SpinnerView.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"
#include "shell/MainView.h"
#include "shell/Sidebar.h"
#include "shell/SidebarModeButton.h"
#include "support/HealthCheckSteps.h"
#include "support/ManualClock.h"
#include "support/RepaintWatch.h"
#include "support/TestEnvironment.h"
#include "support/ToolTipText.h"

#include <QEnterEvent>
#include <QScrollArea>
#include <QTest>
#include <QTimeZone>
#include <QToolTip>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using Service = HealthScoreService;
using Report = Service::HealthReport;
using RowState = HealthChecklistRow::State;

namespace {
// kMiB is unsigned long long, so every product built from it, such as 500 * kGiB, stays in 64-bit
// arithmetic.
constexpr uint64_t kMiB = 1024ull * 1024, kGiB = 1024 * kMiB;

// The machine of the engine's fixture: 73 points, one orphan tip. `lowDisk` adds the disk tip.
Service::Sources sources(bool lowDisk = false)
{
    // Each source answers at once inside the call, so the service gets every value without waiting
    // on another thread.
    Service::Sources s;
    s.disk = [lowDisk](QObject*, std::function<void(uint64_t, uint64_t)> done) {
        // Two byte counts: 500 GiB, and 20 GiB or 90 GiB depending on lowDisk; with 90 GiB the
        // disk row scores 22/30 below.
        done(500 * kGiB, lowDisk ? 20 * kGiB : 90 * kGiB);
    };
    s.junkBytes = [] { return 120 * kMiB; };
    s.startupOrphans = [](QObject*, std::function<void(int)> done) { done(1); };
    // 34 MiB plus half a MiB, 36175872 bytes.
    s.privacyBytes = [](QObject*, std::function<void(uint64_t)> done) { done(34 * kMiB + kMiB / 2); };
    s.memoryUsedPercent = [](QObject*, std::function<void(double)> done) { done(62.5); };
    s.upkeep = [] { return Service::Upkeep{9, false, std::nullopt}; };
    return s;
}

// Every area weak: 0 GB free of 0, 6 GiB junk, 3 orphans, 600 MiB traces, 90 % memory, no cleanup.
Service::Sources poorSources()
{
    // Starts from the fixture set, so any source not replaced below keeps the fixture's answer.
    Service::Sources s = sources();
    s.disk = [](QObject*, std::function<void(uint64_t, uint64_t)> done) { done(0, 0); };
    s.junkBytes = [] { return 6 * kGiB; };
    s.startupOrphans = [](QObject*, std::function<void(int)> done) { done(3); };
    s.privacyBytes = [](QObject*, std::function<void(uint64_t)> done) { done(600 * kMiB); };
    s.memoryUsedPercent = [](QObject*, std::function<void(double)> done) { done(90); };
    s.upkeep = [] { return Service::Upkeep{std::nullopt, true, std::nullopt}; };
    return s;
}

Service::Component component(const char* name, int points, int maxPoints)
{
    // A fresh id and a gray tint; the rule tests only read the name and the points ratio.
    return {QUuid::createUuid(), name, {}, Service::Tint::gray, points, maxPoints, {}};
}

Report report(double date, int score, std::vector<Report::ComponentSnapshot> snapshots = {})
{
    // The date is seconds since the reference date, so a larger number is newer; each report gets
    // its own id, which hover and deletion match on.
    return {QUuid::createUuid(), Date::fromSecondsSinceReferenceDate(date), score, std::move(snapshots)};
}

std::vector<RowState> rowStates(const HealthCheckView& view)
{
    // Collects row states in checklist order so a whole sequence compares in one assertion.
    std::vector<RowState> states;
    for (const auto* row : view.checklistRows()) states.push_back(row->state());
    return states;
}

void hover(QWidget* widget)
{
    // Enter event at local (5, 5), sent straight to the widget so its hover handling runs without
    // moving the real cursor.
    QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
}

// The leaving pictures over the screen's scroll column.
std::vector<LeavingPicture*> leaving(const HealthCheckView& view)
{
    // Only direct children of the scroll column's content widget count; pictures nested deeper,
    // such as inside a checklist row, are not returned.
    const auto found = view.scrollArea()->widget()->findChildren<LeavingPicture*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

// Ends every leaving picture and lets it go.
void settlePictures(QWidget* root)
{
    // Seeking to 10 s puts each picture past its end; processing events lets it finish, and
    // delivering the posted DeferredDelete events removes it before the next findChildren.
    for (LeavingPicture* picture : root->findChildren<LeavingPicture*>()) picture->seek(10);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class HealthScreen : public ::testing::Test {
protected:
    // The manual clock becomes the shared clock for the whole test, so scan steps advance only
    // through clock.advance or finish().
    void SetUp() override { Clock::setShared(&clock); }
    // Some tests turn animations off, and that switch is global, so it is switched back on after
    // every test.
    void TearDown() override { AnimatedValue::setAnimationsEnabled(true); }

    std::unique_ptr<HealthCheckView> shown(Service& service)
    {
        // Each mode the view asks to open is recorded in `selected`.
        auto view = std::make_unique<HealthCheckView>(service, [this](AppMode mode) { selected.push_back(mode); });
        view->resize(980, 1400);
        view->show();
        return view;
    }
    // Moves the clock until the running check has ended.
    void finish(Service& service)
    {
        // Steps of 0.1 s until the service stops scanning; a failed ASSERT here ends only this
        // helper, not the calling test.
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] { return !service.isScanning(); }));
    }

    ManualClock clock;
    std::vector<AppMode> selected;
};
}  // namespace

TEST(HealthResultRules, RatioColoursWeakAreasAndSentences)
{
    // The table sits on the colour boundaries: 7/10 = 0.7 is green while 15/30 = 0.5 is orange,
    // 6/15 = 0.4 is orange while 3/10 = 0.3 is red, and 0/0 is red rather than full.
    const struct {
        int points, maxPoints;
        QColor color;
    } ratios[] = {{22, 30, SystemColors::green()}, {15, 30, SystemColors::orange()}, {7, 10, SystemColors::green()},
                  {6, 15, SystemColors::orange()}, {3, 10, SystemColors::red()},     {0, 15, SystemColors::red()},
                  {0, 0, SystemColors::red()},     {15, 15, SystemColors::green()}};
    for (const auto& r : ratios) {
        EXPECT_EQ(HealthLook::ratioColor(r.points, r.maxPoints), r.color) << r.points << "/" << r.maxPoints;
        // Weak means exactly not green, case by case.
        EXPECT_EQ(HealthLook::isWeak(r.points, r.maxPoints), r.color != SystemColors::green()) << r.points << "/" << r.maxPoints;
    }

    // No components and an all-green list both give the all-good text.
    EXPECT_EQ(HealthCheckView::scoreSummary({}), HealthCheckView::kAllGood);
    EXPECT_EQ(HealthCheckView::scoreSummary({component("Disk Space", 30, 30), component("Privacy", 7, 10)}),
              HealthCheckView::kAllGood);
    // Junk Files (4/15) and Upkeep (7/15) are named in input order; Disk Space 22/30 and Memory
    // 15/15 are green and left out.
    EXPECT_EQ(HealthCheckView::scoreSummary({component("Disk Space", 22, 30), component("Junk Files", 4, 15),
                                             component("Memory", 15, 15), component("Upkeep", 7, 15)}),
              "Biggest gains: Junk Files, Upkeep. Fix the recommendations below and check again to watch the needle climb.");

    EXPECT_EQ(HealthCheckView::deltaText(5), "+5 since last check");
    EXPECT_EQ(HealthCheckView::deltaText(-3), "-3 since last check");
    // Zero and no earlier check both give an empty text, so nothing is shown.
    EXPECT_EQ(HealthCheckView::deltaText(0), "");
    EXPECT_EQ(HealthCheckView::deltaText(std::nullopt), "");
}

TEST(HealthReportRules, ChangesWeakestAreasBarsAndDates)
{
    // Newest first; change(i) is score i minus the older score after it: 80 - 74 = 6, 74 - 74 = 0,
    // 74 - 78 = -4, and the oldest has none.
    const std::vector<Report> scores = {report(3, 80), report(2, 74), report(1, 74), report(0, 78)};
    EXPECT_EQ(HealthReportsSection::change(scores, 0), 6);
    EXPECT_EQ(HealthReportsSection::change(scores, 1), 0);
    EXPECT_EQ(HealthReportsSection::change(scores, 2), -4);
    EXPECT_EQ(HealthReportsSection::change(scores, 3), std::nullopt);

    const struct {
        std::vector<Report::ComponentSnapshot> snapshots;
        const char* weakest;
    } cases[] = {
        {{{"Disk Space", 30, 30, ""}, {"Junk Files", 4, 15, ""}, {"Privacy", 1, 10, ""}}, "Privacy"},
        {{{"Disk Space", 30, 30, ""}, {"Junk Files", 0, 15, ""}, {"Upkeep", 0, 15, ""}}, "Junk Files"},
        {{{"Disk Space", 3, 30, ""}, {"Hand made", 0, 0, ""}}, "Hand made"},
        {{{"Junk Files", 0, 15, ""}, {"Hand made", 0, 0, ""}}, "Junk Files"},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        const Report r = report(0, 50, c.snapshots);
        const auto* weakest = HealthReportsSection::weakestArea(r);
        EXPECT_EQ(weakest ? weakest->name.toStdString() : "", c.weakest ? c.weakest : "");
    }

    // Bars bottom out at 6 (13 gives 6, not 5.72) and otherwise match 0.44 per point: 50 gives 22,
    // 100 gives 44.
    const std::pair<int, double> bars[] = {{0, 6}, {13, 6}, {50, 22}, {100, 44}};
    for (const auto& [score, height] : bars) EXPECT_DOUBLE_EQ(HealthReportsSection::barHeight(score), height) << score;

    // The tests run in the C locale, which writes dates as American English.
    const Date date = Date::fromQDateTime(QDateTime(QDate(2025, 1, 5), QTime(15, 4), QTimeZone::systemTimeZone()));
    // 15:04 local time prints in 12-hour form as 3:04 PM.
    EXPECT_EQ(HealthReportsSection::dateText(date), "Jan 5, 2025 at 3:04 PM");
}

TEST_F(HealthScreen, IntroThenChecklistThenResult)
{
    Service service(sources());
    auto view = shown(service);
    // Nothing stored, so the screen opens on the intro with no header stat and no history.
    EXPECT_EQ(view->state(), HealthCheckView::State::intro);
    EXPECT_EQ(view->header()->scanButton()->shownText(), HealthCheckView::kCheckNow);
    EXPECT_FALSE(view->headerStat());
    EXPECT_FALSE(view->reportsSection());

    QTest::mouseClick(view->checkMyMacButton(), Qt::LeftButton);
    // The scan may start after the click returns, so the test waits for it.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
    EXPECT_EQ(view->state(), HealthCheckView::State::scanning);
    EXPECT_TRUE(view->header()->isScanning());
    EXPECT_EQ(view->stepText(), "Checking disk space…");
    EXPECT_EQ(rowStates(*view), (std::vector<RowState>{RowState::current, RowState::pending, RowState::pending,
                                                       RowState::pending, RowState::pending, RowState::pending}));

    // Two 0.4 s steps finish disk and junk; the third row becomes current.
    clock.advance(0.4);
    clock.advance(0.4);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.components().size() == 2; }));
    EXPECT_EQ(rowStates(*view), (std::vector<RowState>{RowState::done, RowState::done, RowState::current,
                                                       RowState::pending, RowState::pending, RowState::pending}));
    EXPECT_EQ(view->checklistRows()[0]->pointsText(), "22/30");
    EXPECT_EQ(view->checklistRows()[0]->pointsColor(), SystemColors::green());
    EXPECT_EQ(view->checklistRows()[1]->pointsText(), "12/15");

    finish(service);
    EXPECT_EQ(view->state(), HealthCheckView::State::result);
    EXPECT_EQ(view->header()->scanButton()->shownText(), HealthCheckView::kCheckAgain);
    ASSERT_TRUE(view->headerStat());
    // 73 is the breakdown sum: 22 + 12 + 10 + 7 + 11 + 11.
    EXPECT_EQ(view->headerStat()->value(), "73");
    EXPECT_EQ(view->headerStat()->caption(), "last check now");
    EXPECT_EQ(view->heroLines(), (QStringList{"Running smooth", "Checked now"}));
    // Only Startup at 10/15 (0.67) is below green; 12/15, 7/10 and 11/15 are all at or over 0.7.
    EXPECT_EQ(view->summaryText(),
              "Biggest gains: Startup. Fix the recommendations below and check again to watch the needle climb.");
    std::vector<QString> points;
    for (const auto& [text, color] : view->breakdown()) points.push_back(text);
    EXPECT_EQ(points, (std::vector<QString>{"22/30", "12/15", "10/15", "7/10", "11/15", "11/15"}));
    EXPECT_EQ(view->breakdown()[2].second, SystemColors::orange());
    ASSERT_EQ(view->tipButtons().size(), 1u);
    // One orphan from the sources gives the single tip.
    EXPECT_EQ(view->tipButtons()[0]->tip().title, "1 orphaned startup item");
    ASSERT_TRUE(view->reportsSection());
    // The finished check saved one report, so the history section appears.
    EXPECT_EQ(view->reportsSection()->rows().size(), 1u);

    // A second check from the header: the result, the stat and the history leave while it runs.
    QTest::mouseClick(view->header()->scanButton(), Qt::LeftButton);
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
    // During the second check the stat, history and tips are gone until it ends.
    EXPECT_FALSE(view->headerStat());
    EXPECT_FALSE(view->reportsSection());
    EXPECT_TRUE(view->tipButtons().empty());
    finish(service);
    EXPECT_EQ(view->reportsSection()->rows().size(), 2u);
}

// The introduction's call to action swells and glows from pictures made once: over a first cycle
// of its pulse the glow is blurred a few times at most, over the next not once. A frame repaints
// the button alone and leaves the window as a full repaint draws it.
TEST_F(HealthScreen, TheCallToActionPulsesFromPicturesMadeOnce)
{
    HeldAnimationClock held;
    AnimatedValue::setAnimationsEnabled(true);
    Service service(sources());
    auto view = shown(service);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QAbstractButton* button = view->checkMyMacButton();
    ASSERT_TRUE(button);
    // The button's rectangle in view coordinates, the only area a pulse frame may repaint.
    const QRect place(button->mapTo(view.get(), QPoint(0, 0)), button->size());
    RepaintWatch watch(view.get());
    // Seeks every AnimatedValue directly under the button's parent to time t, then runs three
    // rounds of events so queued updates are painted.
    const auto frame = [&](double t) {
        for (AnimatedValue* value : button->parentWidget()->findChildren<AnimatedValue*>(Qt::FindDirectChildrenOnly))
            value->seek(t);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    frame(0);
    // The cache is cleared after the first frame, so the count below covers only the first cycle.
    ShadowPainter::clearCache();
    const double cycle = 2 * 1.4;  // swell and fall back
    // 281 frames spread over one 2.8 s cycle.
    for (int i = 0; i <= 280; ++i) frame(i * cycle / 280);
    const int blurred = ShadowPainter::cachedCount();
    EXPECT_GT(blurred, 0);
    // The first cycle may blur the glow at most 17 times.
    EXPECT_LE(blurred, 17);
    for (int i = 0; i <= 56; ++i) {
        watch.take();
        // 57 frames over the second cycle, shifted by 0.013 s so they fall between the first
        // cycle's times and cannot reuse an identical frame.
        frame(cycle + i * cycle / 56 + 0.013);
        const QRegion painted = watch.take();
        EXPECT_TRUE(place.contains(painted.boundingRect())) << i;
    }
    // The second cycle adds no blurred picture.
    EXPECT_EQ(ShadowPainter::cachedCount(), blurred);
    EXPECT_GT(view->ctaPulse(), 0.0);
    // Partial repaints left the window the same as a full repaint would draw it.
    EXPECT_EQ(watch.differingPixels(), 0);
}

TEST_F(HealthScreen, HistoryTrendRowsAndDeletion)
{
    std::vector<Report> stored;
    for (int i = 0; i < 13; ++i)
        stored.push_back(report(780000000 - i * 86400.0, 40 + 3 * i, {{"Junk Files", 4, 15, "1.37 GB reclaimable"}}));
    stored[1].score = stored[0].score;  // equal neighbours show no change
    Service::saveReports(stored);
    Service service(sources());
    auto view = shown(service);
    EXPECT_EQ(view->state(), HealthCheckView::State::result);
    // The newest, 40, restored; no change against the equal one before it.
    ASSERT_EQ(view->heroLines().size(), 2);
    EXPECT_EQ(view->heroLines()[0], "Needs a tune-up");
    EXPECT_TRUE(view->heroLines()[1].startsWith(HealthCheckView::kCheckedPrefix));

    HealthReportsSection* section = view->reportsSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(section->countText(), "13");
    // The trend holds the newest 12, oldest on the left: 73 (i = 11) down to the two 40s; 76 falls
    // off.
    EXPECT_EQ(section->trendScores(), (std::vector<int64_t>{73, 70, 67, 64, 61, 58, 55, 52, 49, 46, 40, 40}));
    const auto rows = section->rows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0]->changeText(), "");
    // Row 1 is 40 against 46, a drop of 6, coloured orange at 0.8 opacity.
    EXPECT_EQ(rows[1]->changeText(), "-6");
    EXPECT_EQ(rows[1]->changeColor(), SystemColors::opacity(SystemColors::orange(), 0.8));
    EXPECT_EQ(rows[2]->changeText(), "-3");
    EXPECT_EQ(rows[12]->changeText(), "");
    // The weakest-area help reads the snapshot's stored detail text.
    EXPECT_EQ(rows[0]->weakestHelp(), "Weakest area: 1.37 GB reclaimable");

    // The delete button follows the pointer; a click removes the report and rewrites the file.
    hover(rows[2]);
    EXPECT_EQ(section->hoveredReport(), stored[2].id);
    EXPECT_TRUE(rows[2]->deleteButton()->isVisible());
    hover(rows[3]);
    EXPECT_EQ(section->hoveredReport(), stored[3].id);
    EXPECT_FALSE(rows[2]->deleteButton()->isVisible());
    // Deleting rows[3] (49) makes rows[2] (46) compare with 52, giving -6 again.
    QTest::mouseClick(rows[3]->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(service.reports().size(), 12u);
    EXPECT_EQ(Service::loadReports().size(), 12u);
    EXPECT_EQ(section->rows().size(), 12u);
    EXPECT_EQ(section->rows()[2]->changeText(), "-6");  // now against the report after the deleted one
    EXPECT_FALSE(section->hoveredReport());

    // Without reports the section goes; the result stays.
    while (!service.reports().empty()) service.deleteReport(service.reports().front());
    EXPECT_FALSE(view->reportsSection());
    EXPECT_EQ(view->state(), HealthCheckView::State::result);
}

TEST_F(HealthScreen, TheWeakestAreasTooltipShowsTheStoredDetailAsPlainText)
{
    // The detail is read back from the reports file, so it is outside text.
    Service::saveReports({report(780000000, 40, {{"Junk Files", 4, 15, "<b>1.37 GB</b> &amp; more"}})});
    Service service(sources());
    auto view = shown(service);
    ASSERT_TRUE(view->reportsSection());
    HealthReportRow* row = view->reportsSection()->rows()[0];
    const QPoint at = row->weakestRect().center().toPoint();
    ASSERT_FALSE(row->weakestRect().isEmpty());
    // A tool tip help event at the centre of the weakest-area rectangle, sent straight to the row.
    QHelpEvent help(QEvent::ToolTip, at, row->mapToGlobal(at));
    QCoreApplication::sendEvent(row, &help);
    // Markup in the stored detail is shown as its literal characters, not rendered.
    EXPECT_EQ(ToolTipText::shown(QToolTip::text()), "Weakest area: <b>1.37 GB</b> &amp; more");
    QToolTip::hideText();
}

TEST_F(HealthScreen, ATipOpensItsModuleAfterTheClickReturns)
{
    // The service is built with lowDisk, so the check yields a disk tip beside the orphan tip.
    Service& service = SharedHolder<Service>::get([] { return new Service(sources(true)); });
    service.scan();
    finish(service);
    MainView window;
    window.resize(1200, 800);
    window.show();
    QTest::mouseClick(window.sidebar()->modeButton(AppMode::healthCheck), Qt::LeftButton, {}, QPoint(20, 20));
    // QPointer turns null when the screen is deleted, which the wait below relies on.
    QPointer<HealthCheckView> screen = qobject_cast<HealthCheckView*>(window.currentScreen());
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->tipButtons().size(), 2u);
    HealthTipButton* diskTip = screen->tipButtons()[0];
    EXPECT_EQ(diskTip->tip().mode, AppMode::cleaner);

    QTest::mouseClick(diskTip, Qt::LeftButton);
    // Right after the click the mode is still the health check; the switch to the cleaner comes
    // later.
    EXPECT_EQ(window.appMode(), AppMode::healthCheck);  // the clicked screen outlives its click
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return window.appMode() == AppMode::cleaner && !screen; }));
    // Leaving the screen keeps the service's tips.
    EXPECT_EQ(service.tips().size(), 2u);  // the results stay for the way back
}

// After a check the hero, every card and the tips rise from their own height below while fading
// in, and rest in place with nothing left over them; the next check sinks them away as pictures.
// Between two results (a deleted report changes the badge) the cards, known by their area, stay.
TEST_F(HealthScreen, ResultViewsRiseInAndSinkAway)
{
    HeldAnimationClock held;
    // Two reports, so the restored result has a change badge.
    Service::saveReports({report(780000000, 60, {{"Disk Space", 20, 30, ""}, {"Junk Files", 5, 15, ""}}), report(779000000, 50)});
    Service service(sources(true));
    auto view = shown(service);
    QCoreApplication::processEvents();
    std::vector<QRect> places;
    for (QWidget* v : view->stateViews()) {
        EXPECT_FALSE(v->graphicsEffect());  // what the screen is made with comes without motion
        // Each view's place stretched to twice its height: a sinking picture covers its own place
        // plus one height below.
        places.push_back(QRect(v->geometry().topLeft(), QSize(v->width(), 2 * v->height())));
    }
    ASSERT_EQ(places.size(), 3u);

    view->startCheck();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
    std::vector<QRect> pictures;
    for (LeavingPicture* picture : leaving(*view)) pictures.push_back(picture->geometry());
    // Every restored view leaves as a picture covering that stretched place.
    EXPECT_THAT(pictures, ::testing::UnorderedElementsAreArray(places));  // each sinks by its own height
    settlePictures(view.get());

    finish(service);
    QCoreApplication::processEvents();
    const std::vector<QWidget*> views = view->stateViews();
    ASSERT_EQ(views.size(), 1u + 6u + 1u);
    for (QWidget* v : views) {
        auto* effect = qobject_cast<SlideFadeEffect*>(v->graphicsEffect());
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->progress(), 0.0);
        // Each view starts one full height below its place with no progress.
        EXPECT_NEAR(effect->offset(), v->height(), 1.0);
        effect->seek(0.15);
        EXPECT_GT(effect->progress(), 0.0);
        EXPECT_LT(effect->offset(), v->height() - 1.0);
        // Seeking past the end rests the view at offset 0.
        effect->seek(3);
        EXPECT_EQ(effect->offset(), 0.0);
    }
    const QRect heroPlace = views[0]->geometry();
    QCoreApplication::processEvents();
    // After events run, the finished effects are gone and the hero stays where it landed.
    for (QWidget* v : views) EXPECT_FALSE(v->graphicsEffect());
    EXPECT_EQ(views[0]->geometry(), heroPlace);
    settlePictures(view.get());

    // The report before goes: the badge changes, the cards stay as they are.
    service.deleteReport(service.reports()[1]);
    const std::vector<QWidget*> after = view->stateViews();
    ASSERT_EQ(after.size(), views.size());
    EXPECT_NE(after[0], views[0]);  // a new badge
    EXPECT_TRUE(std::equal(after.begin() + 1, after.end() - 1, views.begin() + 1));
    for (QWidget* v : after) EXPECT_FALSE(v->graphicsEffect());
    EXPECT_TRUE(leaving(*view).empty());

    // With animations off the views come and go at once.
    AnimatedValue::setAnimationsEnabled(false);
    view->startCheck();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
    EXPECT_TRUE(leaving(*view).empty());
    finish(service);
    for (QWidget* v : view->stateViews()) EXPECT_FALSE(v->graphicsEffect());
}

// A row springs from state to state once placed: the spinner fades away and the result group
// grows from 0.8 of its size as it fades in, landing whole; with animations off it lands at once.
TEST(HealthChecklist, TheResultGroupGrowsInAndLands)
{
    HeldAnimationClock held;
    HealthChecklistRow row(Service::kDiskSpace);
    row.resize(480, 42);
    row.show();
    // The first state applies at once, with no effect on the spinner.
    row.set(RowState::current, std::nullopt);  // the first state is taken at once
    EXPECT_TRUE(row.spinner()->isVisible());
    EXPECT_FALSE(row.spinner()->graphicsEffect());

    row.set(RowState::done, component("Disk Space", 22, 30));
    EXPECT_FALSE(row.spinner()->isVisible());
    EXPECT_EQ(row.findChildren<LeavingPicture*>().size(), 1);  // the spinner's picture fades
    // The result group starts at 0.8 scale and fully transparent.
    EXPECT_DOUBLE_EQ(row.resultScale(), 0.8);
    EXPECT_DOUBLE_EQ(row.resultOpacity(), 0.0);
    // 462, 21: a point inside the result group on the row's middle line; greenAtMark measures
    // green minus red there.
    const QPoint mark(480 - 12 - 6, 21);
    auto greenAtMark = [&] {
        const QColor c = row.grab().toImage().pixelColor(mark);
        return c.green() - c.red();
    };
    EXPECT_LT(greenAtMark(), 20);

    const auto springs = row.findChildren<AnimatedValue*>(Qt::FindDirectChildrenOnly);
    // 0.08 s is mid-spring: scale and opacity both between their start and end.
    for (AnimatedValue* value : springs) value->seek(0.08);
    EXPECT_GT(row.resultScale(), 0.8);
    EXPECT_LT(row.resultScale(), 1.0);
    EXPECT_GT(row.resultOpacity(), 0.0);
    EXPECT_LT(row.resultOpacity(), 1.0);
    for (AnimatedValue* value : springs) value->seek(3);
    settlePictures(&row);
    EXPECT_DOUBLE_EQ(row.resultScale(), 1.0);
    EXPECT_DOUBLE_EQ(row.resultOpacity(), 1.0);
    EXPECT_GT(greenAtMark(), 60);

    // With animations off a second row lands whole at once.
    AnimatedValue::setAnimationsEnabled(false);
    HealthChecklistRow instant(Service::kJunkFiles);
    instant.set(RowState::current, std::nullopt);
    instant.set(RowState::done, component("Junk Files", 12, 15));
    EXPECT_DOUBLE_EQ(instant.resultScale(), 1.0);
    EXPECT_DOUBLE_EQ(instant.resultOpacity(), 1.0);
    AnimatedValue::setAnimationsEnabled(true);
}

// A row a check adds rises in from below; a deleted row fades out where it was, without sinking.
TEST_F(HealthScreen, ReportRowsRiseInAndFadeOut)
{
    HeldAnimationClock held;
    Service::saveReports({report(780000000, 60), report(779000000, 50)});
    Service service(sources());
    auto view = shown(service);
    // Rows restored from the file come without motion.
    for (HealthReportRow* row : view->reportsSection()->rows()) EXPECT_FALSE(row->graphicsEffect());

    view->startCheck();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return service.isScanning(); }));
    finish(service);
    QCoreApplication::processEvents();
    HealthReportsSection* section = view->reportsSection();
    auto rows = section->rows();
    ASSERT_EQ(rows.size(), 3u);
    auto* rising = qobject_cast<SlideFadeEffect*>(rows[0]->graphicsEffect());
    ASSERT_TRUE(rising);
    // The new report row starts one row height below its place; older rows do not move.
    EXPECT_EQ(rising->offset(), rows[0]->height());
    EXPECT_FALSE(rows[1]->graphicsEffect());
    EXPECT_FALSE(rows[2]->graphicsEffect());
    rising->seek(3);
    QCoreApplication::processEvents();
    EXPECT_FALSE(rows[0]->graphicsEffect());

    const QRect place = rows[1]->geometry();
    service.deleteReport(service.reports()[1]);
    // Deleting the older report's row leaves one picture exactly at its place, fading without
    // sinking.
    const auto pictures = section->findChildren<LeavingPicture*>();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]->geometry(), place);
    // 0.125 s is partway through the fade.
    pictures[0]->seek(0.125);
    EXPECT_GT(pictures[0]->progress(), 0.0);
    EXPECT_LT(pictures[0]->progress(), 1.0);
    settlePictures(section);
    EXPECT_TRUE(section->findChildren<LeavingPicture*>().isEmpty());
    EXPECT_EQ(section->rows().size(), 2u);
}

// The summary keeps 3 points between its lines and is never cut, however many lines it takes.
TEST_F(HealthScreen, ALongSummaryIsShownWhole)
{
    Service service(poorSources());
    // The check runs before the view exists, so the view opens on its result with every area weak.
    service.scan();
    finish(service);
    auto view = shown(service);
    // A narrow width forces the summary onto several lines.
    view->resize(600, 1400);
    QCoreApplication::processEvents();
    TextBlock* summary = view->summaryBlock();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), "Biggest gains: Disk Space, Junk Files, Startup, Privacy, Memory, Upkeep. Fix the "
                               "recommendations below and check again to watch the needle climb.");
    const auto lines = summary->lines(summary->width());
    EXPECT_GE(lines.size(), 4);
    // The height equals heightForWidth, so no line is cut off.
    EXPECT_EQ(summary->height(), summary->heightForWidth(summary->width()));
    // Joining the lines with spaces gives back the whole text, so no word is dropped.
    EXPECT_EQ(lines.join(u' '), summary->text());
    const QRect inHero(summary->mapTo(view->stateViews()[0], QPoint(0, 0)), summary->size());
    // The summary lies entirely inside the hero view.
    EXPECT_TRUE(view->stateViews()[0]->rect().contains(inHero));
}
