// stores: the stored files that used to block the window, timed, printed as key=value lines.
//
//   stores [history] [settings] [reports] [--history-keys N] [--dashboard-keys N]
//       (all three parts when none is named; QT_QPA_PLATFORM=offscreen unless a display is wanted)
//   history:  a cleanup history of one record whose categories hold N names (85,000 by default,
//             the size of the report), decoded once; then the dashboard's history card and Smart
//             Clean card over a history of --dashboard-keys names (N unless given): their first
//             paint, and the mean of 10 repaints.
//   settings: a binary settings file holding that history beside the app's small settings, read,
//             then one setting written as the app does at start: the time of each, the size of
//             the file written, and how many settings a new reader finds in it.
//   reports:  a health reports file of 25,000 valid reports (2.2 MB) loaded by the service and
//             shown by the Health Check screen: the times, the reports kept, resident memory.
#include "BenchHome.h"

#include "dashboard/DashboardCleanupSection.h"
#include "dashboard/DashboardQuickActionsSection.h"
#include "foundation/AppMode.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "healthcheck/HealthCheckView.h"
#include "healthcheck/HealthScoreService.h"
#include "kit/AnimatedValue.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

bool writeFile(const std::string& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The stored text of one record whose categories hold `keys` names ("0", "1", ...).
QByteArray historyText(int keys)
{
    QByteArray text = "[{\"date\":790000000,\"filesRemoved\":12,\"bytesFreed\":305000000,\"categories\":{";
    for (int i = 0; i < keys; ++i) text += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":1";
    return text + "}}]";
}

void history(int keys, int dashboardKeys)
{
    const QByteArray text = historyText(keys);
    QElapsedTimer t;
    t.start();
    const auto decoded = CleanupHistory::decode(text);
    std::printf("history_keys=%d\nhistory_bytes=%lld\nhistory_decode_ms=%.1f\nhistory_decoded_categories=%zu\n", keys,
                static_cast<long long>(text.size()), msSince(t), decoded && !decoded->empty() ? decoded->front().categories.size() : 0);

    // The settings file as the app finds it at start: a binary list, read whole (the writer would
    // not store a history this large).
    if (!writeFile(UserDefaults::pathForDomain(UserDefaults::kAppDomain),
                   PropertyList::toBinary(QVariantMap{{CleanupHistory::key, historyText(dashboardKeys)}})))
        std::printf("history_error=cannot write the settings file\n");
    DashboardCleanupSection card{CleanupHistory()};
    DashboardSmartCleanCard smartClean{CleanupHistory()};
    t.restart();
    card.resize(700, card.sizeHint().height());
    smartClean.resize(300, smartClean.sizeHint().height());
    (void)card.grab();
    (void)smartClean.grab();
    std::printf("dashboard_keys=%d\ndashboard_first_paint_ms=%.1f\n", dashboardKeys, msSince(t));
    constexpr int kRepaints = 10;
    t.restart();
    for (int i = 0; i < kRepaints; ++i) {
        (void)card.sizeHint();
        (void)card.grab();
        (void)smartClean.grab();
    }
    std::printf("dashboard_repaint_ms=%.2f\n", msSince(t) / kRepaints);
}

void settings(int keys)
{
    const std::string path = UserDefaults::pathForDomain(UserDefaults::kAppDomain);
    const QVariantMap stored = {{"onboardingCompleted", true},
                                {"quarantinePurgeDays", qint64(14)},
                                {"oldFileAgeDays", qint64(60)},
                                {"excludedPaths", QStringList{"/home/user/Private"}},
                                {"cleanModeKeyName", QStringLiteral("Space")},
                                {"lastCleanupRecords", historyText(keys)}};
    const QByteArray binary = PropertyList::toBinary(stored);
    if (!writeFile(path, binary)) {
        std::printf("settings_error=cannot write %s\n", path.c_str());
        return;
    }
    std::printf("settings_file_bytes=%lld\nsettings_keys=%lld\n", static_cast<long long>(binary.size()),
                static_cast<long long>(stored.size()));
    QElapsedTimer t;
    t.start();
    UserDefaults defaults(path);
    std::printf("settings_read_ms=%.1f\n", msSince(t));
    for (auto it = stored.begin(); it != stored.end(); ++it) (void)defaults.contains(it.key());
    t.restart();
    defaults.remove(QStringLiteral("lastPhysicalCleanDate"));
    std::printf("settings_write_ms=%.1f\nsettings_written_bytes=%lld\n", msSince(t),
                static_cast<long long>(QFile(QString::fromStdString(path)).size()));
    UserDefaults again(path);
    int kept = 0;
    for (auto it = stored.begin(); it != stored.end(); ++it) kept += again.contains(it.key()) ? 1 : 0;
    std::printf("settings_read_back_keys=%d\nsettings_onboarding_completed=%d\n", kept,
                again.boolean(QStringLiteral("onboardingCompleted")).value_or(false) ? 1 : 0);

    // 40,000 small values of no one's beside the app's: small as a binary list, 1.8 MB as XML.
    QVariantMap many = stored;
    many.remove(QStringLiteral("lastCleanupRecords"));
    for (int i = 0; i < 40000; ++i) many.insert(QStringLiteral("k%1").arg(i, 5, 10, QChar('0')), qint64(10000 + i));
    if (!writeFile(path, PropertyList::toBinary(many))) return;
    UserDefaults small(path);
    for (auto it = stored.begin(); it != stored.end(); ++it) (void)small.contains(it.key());
    t.restart();
    small.remove(QStringLiteral("lastPhysicalCleanDate"));
    const double first = msSince(t);
    t.restart();
    small.remove(QStringLiteral("lastPhysicalCleanDate"));
    const double next = msSince(t);
    QFile written(QString::fromStdString(path));
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    const std::optional<QVariant> parsed = PropertyList::parse(bytes);
    std::printf("settings_many_values=%lld\nsettings_many_write_ms=%.1f\nsettings_many_next_write_ms=%.1f\n"
                "settings_many_written_bytes=%lld\nsettings_many_written_values=%lld\n",
                static_cast<long long>(many.size()), first, next, static_cast<long long>(bytes.size()),
                static_cast<long long>(parsed ? parsed->toMap().size() : 0));
}

void reports()
{
    // Valid reports of about 90 bytes each (no areas), as in the report: 2.25 MB for 25,000.
    std::vector<HealthScoreService::HealthReport> list;
    for (int i = 0; i < 25000; ++i)
        list.push_back({QUuid::createUuid(), Clock::shared().now().addingSeconds(-3600.0 * (i + 1)), 40 + (i * 7) % 60, {}});
    HealthScoreService::saveReports(list);
    HealthScoreService::waitForSaves();
    list.clear();
    list.shrink_to_fit();
    std::printf("reports_file_bytes=%lld\n", static_cast<long long>(QFile(QString::fromStdString(HealthScoreService::reportsURL())).size()));
    const long before = residentKiB();
    QElapsedTimer t;
    t.start();
    auto service = std::make_unique<HealthScoreService>();
    std::printf("reports_load_ms=%.1f\nreports_kept=%zu\n", msSince(t), service->reports().size());
    t.restart();
    HealthCheckView view(*service, [](AppMode) {});
    view.resize(980, 722);
    (void)view.grab();
    std::printf("reports_screen_first_paint_ms=%.1f\nreports_resident_added_mib=%.1f\n", msSince(t),
                (residentKiB() - before) / 1024.0);
}

}  // namespace

int main(int argc, char* argv[])
{
    std::set<std::string> parts;
    int keys = 85000, dashboardKeys = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--history-keys") == 0 && i + 1 < argc) keys = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--dashboard-keys") == 0 && i + 1 < argc) dashboardKeys = std::atoi(argv[++i]);
        else parts.insert(argv[i]);
    }
    if (dashboardKeys < 0) dashboardKeys = keys;
    if (parts.empty()) parts = {"history", "settings", "reports"};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BenchHome home;
    QApplication app(argc, argv);
    AnimatedValue::setAnimationsEnabled(false);
    if (parts.count("history")) history(keys, dashboardKeys);
    if (parts.count("settings")) settings(keys);
    if (parts.count("reports")) reports();
    return 0;
}
