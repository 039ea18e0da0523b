// Pages of the dashboard: first start, a check running, a scored machine with tips and history, and
// a nearly full disk. The disk-health service and the health check answer from stand-in facts,
// and the cleanup history lives in a temporary home: no page reads the user's disk,
// settings or history.
#include "ScreenshotPages.h"

#include "dashboard/DashboardRecommendationsSection.h"
#include "dashboard/DashboardView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/DiskHealthService.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "kit/HeldAnimationClock.h"
#include "kit/SlideFade.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Sizes below are decimal gigabytes. Most pages use kPageSize; the scored and changing-tips pages
// use 1500 pixels of height so the history fits.
constexpr uint64_t GB = 1000ull * 1000 * 1000;
const QSize kPageSize(980, 1180);

// A health check on stand-in facts: `free` of a 500 GB disk, `orphans` startup items left behind.
// With `holdDisk` the check waits on its first step for good.
HealthScoreService::Sources machine(uint64_t free, int orphans, uint64_t privacy, bool holdDisk = false)
{
    // The check's disk total and junk size are binary gigabytes: 500 GiB is 536,870,912,000 bytes.
    constexpr uint64_t GiB = 1024ull * 1024 * 1024;
    HealthScoreService::Sources s;
    // With holdDisk the callback never calls done, so the check stays on its disk step;
    // dashboard-checking depends on this to show a check under way.
    s.disk = [free, holdDisk](QObject*, std::function<void(uint64_t, uint64_t)> done) {
        if (!holdDisk) done(500 * GiB, free);
    };
    // The other sources answer at once with fixed values, so only free, orphans and privacy change
    // the check's outcome from page to page.
    s.junkBytes = [] { return uint64_t(2) * GiB; };
    s.startupOrphans = [orphans](QObject*, std::function<void(int)> done) { done(orphans); };
    s.privacyBytes = [privacy](QObject*, std::function<void(uint64_t)> done) { done(privacy); };
    s.memoryUsedPercent = [](QObject*, std::function<void(std::optional<double>)> done) { done(55); };
    s.upkeep = [] { return HealthScoreService::Upkeep{3, false, std::nullopt}; };
    return s;
}

// Runs a check on the service until it has ended (its paced steps take about three seconds).
void runCheck(HealthScoreService& health)
{
    // The wait has no time limit and ends only when scan's callback sets done. Every caller
    // therefore passes a machine built without holdDisk.
    bool done = false;
    health.scan([&done] { done = true; });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// total and free are bytes for the disk-health service. smart is spliced into the report's
// smart_status field, for example "Verified" or "Unknown".
struct Disk {
    uint64_t total, free;
    const char* smart;
};

// A fresh home, the disk-health service answering with `disk`, and `records` cleanups behind us.
void prepare(const Disk& disk, int records)
{
    // The folder is static, so every page of the run shares one home. The data and cache variables
    // are unset, so anything falling back on HOME also lands in the temporary folder.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");

    // A storage report in the shape the disk-health service reads, with only smart_status varying
    // between pages.
    const std::string report = std::string(R"({"SPStorageDataType":[{"physical_drive":{"device_name":"Samsung SSD 980 PRO 1TB",)") +
                               R"("protocol":"NVMe","smart_status":")" + disk.smart + R"(","medium_type":"ssd"}}]})";
    // The sources, in order, are: space figures for any path, the report text, a folder size
    // looked up by path suffix, and a runner that runs each task at once on the calling thread.
    DiskHealthService::shared().setSources(
        {[disk](const std::string&) { return std::optional(DiskHealthService::SpaceFigures{disk.total, disk.free}); },
         [report] { return std::optional(report); },
         [](const std::string& path) -> uint64_t {
             // A path ending in a listed folder gets that folder's size and any other path gets 0.
             // For example, a path ending in /Movies gives 94 GB, and one ending in /Desktop gives
             // 0.3 GB.
             static const std::pair<const char*, uint64_t> sizes[] = {
                 {"/Downloads", 38 * GB}, {"/Documents", 12 * GB}, {"/Pictures", 61 * GB}, {"/Movies", 94 * GB},
                 {"/Music", 7 * GB},      {"/Developer", 23 * GB}, {"/Library/Caches", 4 * GB}, {"/Desktop", 300 * 1000 * 1000ull}};
             for (const auto& [suffix, size] : sizes)
                 if (path.ends_with(suffix)) return size;
             return 0;
         },
         [](std::function<void()> task) { task(); }});
    // refresh reports completion through its callback; the page waits for it without a time limit,
    // so the service's figures are in place before the view is built.
    bool done = false;
    DiskHealthService::shared().refresh(true, nullptr, [&done] { done = true; });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 20);

    CleanupHistory history;
    const Date now = Clock::shared().now();
    // i counts down, so the oldest record is saved first. Record i is dated 3·i days ago plus one
    // hour: with 10 records, the oldest is 30 days less an hour back and the newest 3 days less an
    // hour back. It removed 120+37·i files (490 down to 157) and freed i·0.85 GB (8.5 GB down to
    // 0.85 GB).
    for (int i = records; i >= 1; --i) {
        CleanupRecord r;
        r.date = now.addingSeconds(-86400.0 * 3 * i + 3600);
        r.filesRemoved = 120 + 37 * i;
        r.bytesFreed = uint64_t(i) * 850 * 1000 * 1000ull;
        history.save(r);
    }
}

// The mode callback ignores every request, so navigation from the page goes nowhere. The
// CleanupHistory built here reads what prepare saved in the temporary home.
DashboardView* dashboard(HealthScoreService& health)
{
    return new DashboardView(AppSettings::shared(), health, [](AppMode) {}, CleanupHistory());
}

}  // namespace

SCREENSHOT_PAGE("dashboard-first-start", "Dashboard at first start: no check, no history", kPageSize, [] {
    prepare({1000 * GB, 412 * GB, "Unknown"}, 0);
    // The service is a function-local static, built on the page's first call and kept for the run.
    // No scan is started, so the card has no score.
    static HealthScoreService health(machine(200 * GB, 0, 0));
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-first-start-glow", "Dashboard at first start, 1.4 s in: the health card's pulse at its strongest",
                kPageSize, [] {
    prepare({1000 * GB, 412 * GB, "Unknown"}, 0);
    static HealthScoreService health(machine(200 * GB, 0, 0));
    // Motion on, with the animation clock held: the picture shows the moment sought.
    static HeldAnimationClock* held = new HeldAnimationClock;
    Q_UNUSED(held);
    AnimatedValue::setAnimationsEnabled(true);
    DashboardView* view = dashboard(health);
    // The view is sized, shown and given one event pass before seeking, so its animated values and
    // effects exist as children when findChildren looks for them.
    view->resize(kPageSize);
    view->show();
    QApplication::processEvents();
    for (AnimatedValue* value : view->findChildren<AnimatedValue*>()) value->seek(1.4);
    for (auto* effect : view->findChildren<SlideFadeEffect*>()) effect->seek(1.4);
    return view;
});

SCREENSHOT_PAGE("dashboard-checking", "Dashboard while a health check runs", kPageSize, [] {
    prepare({1000 * GB, 412 * GB, "Verified"}, 0);
    // holdDisk is true, so the scan started without a callback never gets past the disk step and
    // the view shows the running state.
    static HealthScoreService health(machine(200 * GB, 0, 0, true));
    health.scan();
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-scored", "Dashboard with a score, tips and ten cleanups", QSize(980, 1500), [] {
    prepare({1000 * GB, 412 * GB, "Verified"}, 10);
    // The disk-health service sees 412 GB free, while the check sees 60 GB free, three orphaned
    // startup items and 0.9 GB of privacy data.
    static HealthScoreService health(machine(60 * GB, 3, 900 * 1000 * 1000ull));
    runCheck(health);
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-critical", "Dashboard with the disk almost full", kPageSize, [] {
    // Both the disk-health service (30 of 1000 GB free) and the check (15 GB free, six orphans, 3
    // GB of privacy data) report a nearly full disk.
    prepare({1000 * GB, 30 * GB, "Verified"}, 1);
    static HealthScoreService health(machine(15 * GB, 6, 3000 * 1000 * 1000ull));
    runCheck(health);
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-tips-changing", "A new tip list while the recommendations are on screen, 0.15 s into "
                "the rows' spring: the first tip's row stays, the second sinks away fading, a new one rises in",
                QSize(980, 1500), [] {
    prepare({1000 * GB, 412 * GB, "Verified"}, 10);
    static HealthScoreService health(machine(60 * GB, 3, 900 * 1000 * 1000ull));
    runCheck(health);
    DashboardView* view = dashboard(health);
    view->resize(980, 1500);
    view->show();
    QCoreApplication::processEvents();
    DashboardRecommendationsSection* card = view->recommendationsSection();
    // The new list copies the last tip under a fresh id, so it counts as a new row. For tips A, B,
    // C the list becomes A, C, C′: A stays, B leaves, and C′ enters.
    std::vector<HealthScoreService::Tip> tips = health.tips();
    HealthScoreService::Tip fresh = tips.back();
    fresh.id = QUuid::createUuid();
    fresh.icon = QStringLiteral("arrow.down.circle.fill");
    fresh.color = HealthScoreService::Tint::blue;
    fresh.title = QStringLiteral("Review large downloads");
    fresh.detail = QStringLiteral("Old installers and archives take 12 GB");
    if (tips.size() > 1) tips.erase(tips.begin() + 1);
    tips.push_back(fresh);
    // Motion is turned on only now, after the first list was shown without it, so only the tip
    // change animates. Entering effects and leaving pictures are then all sought to 0.15 s.
    AnimatedValue::setAnimationsEnabled(true);
    card->showTips(tips);
    for (SlideFadeEffect* e : card->findChildren<SlideFadeEffect*>()) e->seek(0.15);
    for (LeavingPicture* p : card->findChildren<LeavingPicture*>()) p->seek(0.15);
    return view;
});
