// Pages of the Health Check screen over a service whose facts are made up and whose reports file
// lives in a temporary folder (the machine is not measured and no real history is touched). The
// check's pauses are skipped, so a page shows its state at once.
#include "ScreenshotPages.h"

#include "foundation/Clock.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

namespace {
constexpr uint64_t kMiB = 1024ull * 1024, kGiB = 1024 * kMiB;

// Time stands still at one moment; what the check would wait for runs on the next turn.
class StillClock final : public Clock {
public:
    Date now() const override { return Date::fromSecondsSinceReferenceDate(787000000); }
    double monotonicSeconds() const override { return 0; }
    ScheduledToken schedule(double, QObject* context, std::function<void()> action) override
    {
        ScheduledToken token(std::make_shared<std::atomic<bool>>(false));
        QTimer::singleShot(0, context, [token, action = std::move(action)] {
            if (!token.isCancelled()) action();
        });
        return token;
    }
};

void waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The privacy step's answer while a page holds it back.
std::function<void(uint64_t)>& heldPrivacy()
{
    static std::function<void(uint64_t)> held;
    return held;
}

// A service of a fresh data folder holding `reports`; its privacy step waits for heldPrivacy()
// when `holdPrivacy`.
HealthScoreService& serviceWith(const std::vector<HealthScoreService::HealthReport>& reports, bool holdPrivacy)
{
    static QTemporaryDir dir;
    static StillClock clock;
    static std::unique_ptr<HealthScoreService> service;
    Clock::setShared(&clock);
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    HealthScoreService::saveReports(reports);
    HealthScoreService::Sources s;
    s.disk = [](QObject*, std::function<void(uint64_t, uint64_t)> done) { done(500 * kGiB, 62 * kGiB); };
    s.junkBytes = [] { return 1400 * kMiB; };
    s.startupOrphans = [](QObject*, std::function<void(int)> done) { done(2); };
    s.privacyBytes = [holdPrivacy](QObject*, std::function<void(uint64_t)> done) {
        if (holdPrivacy) heldPrivacy() = done;
        else done(164 * kMiB);
    };
    s.memoryUsedPercent = [](QObject*, std::function<void(std::optional<double>)> done) { done(71.4); };
    s.upkeep = [] { return HealthScoreService::Upkeep{19, true, 23}; };
    service = std::make_unique<HealthScoreService>(s);
    return *service;
}

// Twelve earlier checks, a few days apart, newest first.
std::vector<HealthScoreService::HealthReport> history()
{
    const int scores[] = {68, 74, 81, 77, 62, 58, 66, 71, 88, 79, 54, 47};
    // {points, the area's most, area}: within what each area can give, or the reader sets the file aside.
    const int64_t weakest[][3] = {{4, 15, 1}, {14, 30, 0}, {6, 10, 3}, {3, 15, 2}, {0, 15, 5}, {6, 15, 1}};
    const QString names[] = {"Disk Space", "Junk Files", "Startup", "Privacy", "Memory", "Upkeep"};
    std::vector<HealthScoreService::HealthReport> reports;
    for (int i = 0; i < 12; ++i) {
        HealthScoreService::HealthReport r{QUuid::createUuid(),
                                           Date::fromSecondsSinceReferenceDate(787000000 - 86400.0 * (2 + 3 * i) - 3600 * i),
                                           scores[i], {}};
        const auto& w = weakest[i % 6];
        r.components = {{names[w[2]], w[0], w[1], QStringLiteral("Last cleanup %1d ago").arg(20 + i)}};
        reports.push_back(r);
    }
    return reports;
}

HealthCheckView* viewOf(HealthScoreService& service) { return new HealthCheckView(service, [](AppMode) {}); }

// A check held at its privacy step with three areas done, shown at `size`; then motion is turned
// on with the animation clock held for the rest of the run (the picture shows the moment seek()
// picks, however long painting takes) and the privacy step answers.
HealthCheckView* viewAsPrivacyAnswers(const std::vector<HealthScoreService::HealthReport>& reports, QSize size)
{
    HealthScoreService& service = serviceWith(reports, true);
    service.scan();
    waitFor([&] { return service.components().size() == 3; });
    auto* view = viewOf(service);
    view->resize(size);
    view->show();
    QApplication::processEvents();
    static HeldAnimationClock* held = new HeldAnimationClock;
    Q_UNUSED(held);
    AnimatedValue::setAnimationsEnabled(true);
    heldPrivacy()(164 * kMiB);
    return view;
}

// Moves every motion under `root` to `seconds` after its start.
void seekAll(QWidget* root, double seconds)
{
    for (AnimatedValue* value : root->findChildren<AnimatedValue*>()) value->seek(seconds);
    for (auto* effect : root->findChildren<SlideFadeEffect*>()) effect->seek(seconds);
    for (auto* picture : root->findChildren<LeavingPicture*>()) picture->seek(seconds);
}
}  // namespace

SCREENSHOT_PAGE("health-intro", "Health Check before any check", QSize(980, 760),
                [] { return viewOf(serviceWith({}, false)); });

SCREENSHOT_PAGE("health-intro-glow", "Health Check before any check, 1.4 s in: the call to action swollen and glowing its most",
                QSize(980, 760), [] {
    HealthScoreService& service = serviceWith({}, false);
    static HeldAnimationClock* held = new HeldAnimationClock;
    Q_UNUSED(held);
    AnimatedValue::setAnimationsEnabled(true);
    auto* view = viewOf(service);
    view->resize(980, 760);
    view->show();
    QApplication::processEvents();
    seekAll(view, 1.4);
    return view;
});

SCREENSHOT_PAGE("health-running", "Health Check running, three areas done", QSize(980, 760), [] {
    HealthScoreService& service = serviceWith({}, true);
    service.scan();
    waitFor([&] { return service.components().size() == 3; });
    return viewOf(service);
});

SCREENSHOT_PAGE("health-result", "Health Check result with tips and 13 reports", QSize(980, 2000), [] {
    HealthScoreService& service = serviceWith(history(), false);
    service.scan();
    waitFor([&] { return !service.isScanning(); });
    return viewOf(service);
});

SCREENSHOT_PAGE("health-running-step", "Health Check running, 0.1 s after the privacy area is scored: its row springs "
                "to done, its result grows in from 0.8, the memory row becomes current", QSize(980, 760), [] {
    HealthCheckView* view = viewAsPrivacyAnswers({}, QSize(980, 760));
    waitFor([&] { return view->checklistRows()[3]->state() == HealthChecklistRow::State::done; });
    seekAll(view, 0.1);
    return view;
});

SCREENSHOT_PAGE("health-result-rising", "Health Check 0.12 s after a check ends: the hero, cards and tips rise from "
                "below as they fade in, the new report row rises into the history", QSize(980, 2000), [] {
    HealthCheckView* view = viewAsPrivacyAnswers(history(), QSize(980, 2000));
    waitFor([&] { return view->state() == HealthCheckView::State::result; });
    QApplication::processEvents();
    seekAll(view, 0.12);
    return view;
});
