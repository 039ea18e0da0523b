// Pages of the dashboard: first start, a check running, a scored machine with tips and history, and
// a nearly full disk. The disk-health service answers from stand-in figures, the health check is a
// stand-in, and the cleanup history lives in a temporary home: no page reads the user's disk,
// settings or history.
#include "ScreenshotPages.h"

#include "dashboard/DashboardHealth.h"
#include "dashboard/DashboardView.h"
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/DiskHealthService.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

constexpr uint64_t GB = 1000ull * 1000 * 1000;
const QSize kPageSize(980, 1180);

// The health check as a page shows it.
class PageHealth : public DashboardHealth {
public:
    std::optional<int> scoreValue;
    bool scanning = false;
    QString step;
    std::optional<Date> date;
    std::vector<Tip> tipList;
    std::optional<int> score() const override { return scoreValue; }
    bool isScanning() const override { return scanning; }
    QString stepLabel() const override { return step; }
    std::optional<Date> lastScanDate() const override { return date; }
    std::vector<Tip> tips() const override { return tipList; }
    void scan() override {}
    Verdict verdict(int s) const override
    {
        if (s >= 85) return {QStringLiteral("TURBO"), Tint::mint};
        if (s >= 65) return {QStringLiteral("Running smooth"), Tint::green};
        if (s >= 40) return {QStringLiteral("Needs a tune-up"), Tint::orange};
        return {QStringLiteral("Pit stop time!"), Tint::red};
    }
};

struct Disk {
    uint64_t total, free;
    const char* smart;
};

// A fresh home, the disk-health service answering with `disk`, and `records` cleanups behind us.
void prepare(const Disk& disk, int records)
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");

    const std::string report = std::string(R"({"SPStorageDataType":[{"physical_drive":{"device_name":"Samsung SSD 980 PRO 1TB",)") +
                               R"("protocol":"NVMe","smart_status":")" + disk.smart + R"(","medium_type":"ssd"}}]})";
    DiskHealthService::shared().setSources(
        {[disk](const std::string&) { return std::optional(DiskHealthService::SpaceFigures{disk.total, disk.free}); },
         [report] { return std::optional(report); },
         [](const std::string& path) -> uint64_t {
             static const std::pair<const char*, uint64_t> sizes[] = {
                 {"/Downloads", 38 * GB}, {"/Documents", 12 * GB}, {"/Pictures", 61 * GB}, {"/Movies", 94 * GB},
                 {"/Music", 7 * GB},      {"/Developer", 23 * GB}, {"/Library/Caches", 4 * GB}, {"/Desktop", 300 * 1000 * 1000ull}};
             for (const auto& [suffix, size] : sizes)
                 if (path.ends_with(suffix)) return size;
             return 0;
         },
         [](std::function<void()> task) { task(); }});
    bool done = false;
    DiskHealthService::shared().refresh(true, nullptr, [&done] { done = true; });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 20);

    CleanupHistory history;
    const Date now = Clock::shared().now();
    for (int i = records; i >= 1; --i) {
        CleanupRecord r;
        r.date = now.addingSeconds(-86400.0 * 3 * i + 3600);
        r.filesRemoved = 120 + 37 * i;
        r.bytesFreed = uint64_t(i) * 850 * 1000 * 1000ull;
        history.save(r);
    }
}

std::vector<DashboardHealth::Tip> scoredTips()
{
    using T = DashboardHealth::Tint;
    return {
        {QUuid::createUuid(), QStringLiteral("hammer.fill"), T::orange, QStringLiteral("Clear developer caches"),
         QStringLiteral("18.4 GB of build caches and packages can go"), AppMode::devCleanup},
        {QUuid::createUuid(), QStringLiteral("lock.shield.fill"), T::purple, QStringLiteral("Clear privacy traces"),
         QStringLiteral("Browser histories and recent items take 640 MB"), AppMode::privacy},
        {QUuid::createUuid(), QStringLiteral("sparkles"), T::cyan, QStringLiteral("Run Smart Clean"),
         QStringLiteral("Your last cleanup was 3 days ago"), AppMode::cleaner},
    };
}

DashboardView* dashboard(DashboardHealth& health)
{
    return new DashboardView(AppSettings::shared(), health, [](AppMode) {}, CleanupHistory());
}

}  // namespace

SCREENSHOT_PAGE("dashboard-first-start", "Dashboard at first start: no check, no history", kPageSize, [] {
    prepare({1000 * GB, 412 * GB, "Unknown"}, 0);
    static PageHealth health;
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-checking", "Dashboard while a health check runs", kPageSize, [] {
    prepare({1000 * GB, 412 * GB, "Verified"}, 0);
    static PageHealth health;
    health.scanning = true;
    health.step = QStringLiteral("Checking disk space…");
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-scored", "Dashboard with a score, tips and ten cleanups", QSize(980, 1420), [] {
    prepare({1000 * GB, 412 * GB, "Verified"}, 10);
    static PageHealth health;
    health.scoreValue = 78;
    health.date = Clock::shared().now().addingSeconds(-300);
    health.tipList = scoredTips();
    return dashboard(health);
});

SCREENSHOT_PAGE("dashboard-critical", "Dashboard with the disk almost full", kPageSize, [] {
    prepare({1000 * GB, 30 * GB, "Verified"}, 1);
    static PageHealth health;
    health.scoreValue = 31;
    health.date = Clock::shared().now().addingSeconds(-86400 * 2);
    return dashboard(health);
});
