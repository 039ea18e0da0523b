/*
 * Runs the six-step health check, scores it, and keeps the stored history of reports. scan resets
 * the shown result and starts a chain of runStep then measure for steps 1 to 6, each after a pause
 * on the shared Clock. Each measure reads one source, appends a component and maybe a tip to the
 * shared Check, then calls next, so a step starts only after the previous one has reported.
 * finish, after a final pause, publishes the components, the priority-sorted tips and the total,
 * puts a new report first, trims the list and saves it. Reports go to a JSON file through one
 * serial writer. Loading validates every field and sets an unreadable file aside.
 */
#include "healthcheck/HealthScoreService.h"

#include "devcleanup/DevCleanupService.h"
#include "foundation/AppSettings.h"
#include "foundation/AtomicFile.h"
#include "foundation/ByteFormatter.h"
#include "foundation/CleanupHistory.h"
#include "foundation/Clock.h"
#include "foundation/ContextCallback.h"
#include "foundation/DiskHealthService.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/NumberText.h"
#include "foundation/SerialFileWriter.h"
#include "foundation/SharedInstances.h"
#include "platform/FileReading.h"
#include "platform/LinuxPlaces.h"
#include "privacy/PrivacyService.h"
#include "startup/ProcessMonitorService.h"
#include "startup/StartupItemsService.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {
using Tint = HealthScoreService::Tint;

constexpr uint64_t kMiB = 1024ull * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

// Indexed by step number minus one, in the order measure runs the steps.
const QString kStepLabels[HealthScoreService::kStepCount] = {
    QStringLiteral("Checking disk space…"),       QStringLiteral("Measuring reclaimable junk…"),
    QStringLiteral("Reviewing startup items…"),   QStringLiteral("Scanning privacy traces…"),
    QStringLiteral("Checking memory pressure…"),  QStringLiteral("Reviewing cleanup history…"),
};

struct Area {
    const QString& name;
    const char* icon;
    Tint color;
    int maxPoints;
};
// Same order as the steps. The maxima add up to 30 + 15 + 15 + 10 + 15 + 15 = 100, which is
// kMaxScore.
const Area kAreas[HealthScoreService::kStepCount] = {
    {HealthScoreService::kDiskSpace, "internaldrive.fill", Tint::blue, 30},
    {HealthScoreService::kJunkFiles, "trash.fill", Tint::cyan, 15},
    {HealthScoreService::kStartup, "power", Tint::green, 15},
    {HealthScoreService::kPrivacy, "lock.shield.fill", Tint::pink, 10},
    {HealthScoreService::kMemory, "memorychip.fill", Tint::purple, 15},
    {HealthScoreService::kUpkeep, "sparkles", Tint::yellow, 15},
};

// The reports' one writer: a save's fsync can take a few hundred ms on a busy disk, too long for
// the window to wait. Saves still in flight are finished when the app quits.
SerialFileWriter& reportsWriter()
{
    // Each save goes through AtomicFile with mode 0600. A failure is only logged.
    static SerialFileWriter writer([](const std::string& path, const QByteArray& bytes) {
        const QString error = AtomicFile::write(path, bytes, 0600);
        if (!error.isEmpty())
            Log::error(Log::cleaner(), QStringLiteral("Health reports not saved to %1: %2").arg(QString::fromStdString(path), error));
    });
    // The connection is made once, on first use. It is made only if an application object already
    // exists then.
    static const bool drainsAtQuit = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { writer.waitForIdle(); });
        return true;
    }();
    (void)drainsAtQuit;
    return writer;
}

const Area* areaNamed(const QString& name)
{
    // A linear search by exact name. Unknown names give null.
    for (const Area& a : kAreas)
        if (a.name == name) return &a;
    return nullptr;
}

// The score a check can give: the six areas' points together.
constexpr int64_t kMaxScore = 100;
// The reports file holds 30 reports of a few hundred bytes; a larger one is unreadable.
constexpr size_t kMaxReportsFileSize = 4 * 1024 * 1024;
// The list, a report, its areas, an area: nothing in the file nests deeper.
constexpr int kReportsNesting = 4;

// Whether a stored integer lies in [0, most].
bool withinPoints(const nlohmann::json& value, int64_t most)
{
    // Unsigned values are compared as uint64, so a huge number cannot wrap negative when read as
    // int64.
    if (value.is_number_unsigned()) return value.get<uint64_t>() <= static_cast<uint64_t>(most);
    return value.get<int64_t>() >= 0 && value.get<int64_t>() <= most;
}

// Example: 1 gives "1 orphaned item", 3 gives "3 orphaned items".
QString plural(int64_t count, const QString& noun) { return QStringLiteral("%1 %2%3").arg(count).arg(noun, count == 1 ? "" : "s"); }
// A percentage's integer part, truncated toward zero.
int64_t wholePercent(double percent) { return std::isfinite(percent) ? static_cast<int64_t>(std::trunc(percent)) : 0; }

const QString kUpkeepTipTail = QStringLiteral(" — regular cleanups keep the score in turbo");
}  // namespace

// The results of one scan. Every scheduled step lambda shares it through a shared_ptr until finish
// publishes it.
struct HealthScoreService::Check {
    std::vector<Component> components;
    std::vector<Tip> tips;
    std::function<void()> done;
};

HealthScoreService::Sources HealthScoreService::defaultSources()
{
    Sources s;
    // Refreshes the disk figures first, then hands total and free bytes to the step.
    s.disk = [](QObject* context, std::function<void(uint64_t, uint64_t)> done) {
        DiskHealthService::shared().refresh(false, context, [done = std::move(done)] {
            const DiskHealthService& disk = DiskHealthService::shared();
            done(disk.totalDiskSpace(), disk.freeDiskSpace());
        });
    };
    s.junkBytes = [] { return DevCleanupService::quickReclaimableEstimate(); };
    s.startupOrphans = [](QObject* context, std::function<void(int)> done) {
        // Both lists the Startup screen shows, each read now: the login apps too, which that screen
        // reads only when asked, so a first check of a session counted none of theirs.
        const ContextCallback count(context, [done = std::move(done)] { done(StartupItemsService::shared().orphanedCount()); });
        StartupItemsService::shared().scan(context, [count] { StartupItemsService::shared().refreshLoginApps(count); });
    };
    s.privacyBytes = [](QObject* context, std::function<void(uint64_t)> done) {
        PrivacyService::shared().scan(context, [done = std::move(done)] {
            uint64_t total = 0;
            // The privacy figure is the sum of all scanned item sizes.
            for (const auto& item : PrivacyService::shared().items()) total += item.size;
            done(total);
        });
    };
    s.memoryUsedPercent = [](QObject* context, std::function<void(std::optional<double>)> done) {
        ProcessMonitorService::shared().refresh(context, [done = std::move(done)] {
            done(ProcessMonitorService::shared().memoryUsedPercent());
        });
    };
    s.upkeep = [] {
        const AppSettings& settings = AppSettings::shared();
        Upkeep u;
        u.daysSinceLastCleanup = CleanupHistory().daysSinceLastCleanup();
        u.cleaningOverdue = settings.isCleaningOverdue();
        // The days since the last screen wipe are read only when the wipe is overdue; otherwise
        // they stay empty.
        if (u.cleaningOverdue) u.daysSinceLastCleaning = settings.daysSinceLastCleaning();
        return u;
    };
    return s;
}

HealthScoreService& HealthScoreService::shared()
{
    // Created on first use.
    return SharedHolder<HealthScoreService>::get([] { return new HealthScoreService; });
}

// Shows the newest stored report until a check runs. Components get fresh ids and take icon and
// colour from style, so an unknown name gets the question mark in gray. Tips stay empty.
HealthScoreService::HealthScoreService(Sources sources) : sources_(std::move(sources)), reports_(loadReports())
{
    if (reports_.empty()) return;
    const HealthReport& newest = reports_.front();
    score_ = static_cast<int>(newest.score);
    lastScanDate_ = newest.date;
    for (const auto& snapshot : newest.components) {
        const Style look = style(snapshot.name);
        components_.push_back({QUuid::createUuid(), snapshot.name, look.icon, look.color, static_cast<int>(snapshot.points),
                               static_cast<int>(snapshot.maxPoints), snapshot.detail});
    }
}

HealthScoreService::~HealthScoreService()
{
    // Queued saves finish before the service goes away.
    waitForSaves();
}

std::optional<int64_t> HealthScoreService::scoreDelta() const
{
    // reports_[0] is the newest report, so this compares with the one before it. Example: 78 after
    // 70 gives +8.
    if (!score_ || reports_.size() < 2) return std::nullopt;
    return *score_ - reports_[1].score;
}

HealthScoreService::Verdict HealthScoreService::verdict(int score)
{
    // Example: 85 is TURBO, 84 is Running smooth, 64 is Needs a tune-up, 39 is Pit stop time!.
    if (score >= 85) return {QStringLiteral("TURBO"), Tint::mint};
    if (score >= 65) return {QStringLiteral("Running smooth"), Tint::green};
    if (score >= 40) return {QStringLiteral("Needs a tune-up"), Tint::orange};
    return {QStringLiteral("Pit stop time!"), Tint::red};
}

HealthScoreService::Style HealthScoreService::style(const QString& componentName)
{
    if (const Area* area = areaNamed(componentName)) return {QString::fromLatin1(area->icon), area->color};
    return {QStringLiteral("questionmark.circle"), Tint::gray};
}

int HealthScoreService::diskPoints(double freePercent)
{
    // Example: 12 % free gives 15 points.
    if (freePercent >= 20) return 30;
    if (freePercent >= 15) return 22;
    if (freePercent >= 10) return 15;
    if (freePercent >= 5) return 7;
    return 0;
}

int HealthScoreService::junkPoints(uint64_t bytes)
{
    // Example: 300 MiB gives 12 points; 5 GiB or more gives 0.
    if (bytes < 100 * kMiB) return 15;
    if (bytes < 500 * kMiB) return 12;
    if (bytes < kGiB) return 8;
    if (bytes < 5 * kGiB) return 4;
    return 0;
}

int HealthScoreService::startupPoints(int orphans)
{
    // Zero or negative counts get the full 15; three or more get 2.
    if (orphans <= 0) return 15;
    if (orphans == 1) return 10;
    if (orphans == 2) return 6;
    return 2;
}

int HealthScoreService::privacyPoints(uint64_t bytes)
{
    // Even 500 MiB or more keeps 1 point.
    if (bytes < 20 * kMiB) return 10;
    if (bytes < 100 * kMiB) return 7;
    if (bytes < 500 * kMiB) return 4;
    return 1;
}

int HealthScoreService::memoryPoints(double percent)
{
    // Example: 70 % in use gives 11 points.
    if (percent < 60) return 15;
    if (percent < 75) return 11;
    if (percent < 85) return 6;
    return 2;
}

int HealthScoreService::upkeepPoints(std::optional<int64_t> days)
{
    // No cleanup on record gives 0. Example: 10 days gives 11 points.
    if (!days) return 0;
    if (*days < 7) return 15;
    if (*days < 14) return 11;
    if (*days < 30) return 7;
    if (*days < 90) return 3;
    return 0;
}

void HealthScoreService::scan(std::function<void()> done)
{
    // A second request during a scan only gets its callback at once; the running scan goes on.
    if (isScanning_) {
        if (done) done();
        return;
    }
    isScanning_ = true;
    // The old result is cleared and announced first, so views show a fresh scan rather than stale
    // numbers.
    score_.reset();
    components_.clear();
    tips_.clear();
    emit changed();
    auto check = std::make_shared<Check>();
    check->done = std::move(done);
    runStep(check, 1);
}

void HealthScoreService::runStep(const std::shared_ptr<Check>& check, int index)
{
    // Example: step 3 of 6 shows fraction 0.5. The label says what is being measured next.
    stepLabel_ = kStepLabels[index - 1];
    stepFraction_ = static_cast<double>(index) / kStepCount;
    emit changed();
    // Every step waits kStepPause before it measures. The lambdas keep the Check alive until the
    // chain ends.
    Clock::shared().schedule(kStepPause, this, [this, check, index] {
        measure(check, index, [this, check, index] {
            // After step 6, finish runs instead of a seventh step.
            if (index < kStepCount) runStep(check, index + 1);
            else finish(check);
        });
    });
}

void HealthScoreService::addComponent(const std::shared_ptr<Check>& check, const QString& name, int points, QString detail)
{
    // The name must be one of the six area names. Every call in measure passes one of those
    // constants.
    const Area& area = *areaNamed(name);
    check->components.push_back(
        {QUuid::createUuid(), name, QString::fromLatin1(area.icon), area.color, points, area.maxPoints, std::move(detail)});
    // Components become visible one by one during the scan; tips wait until finish.
    components_ = check->components;
    emit componentAdded();
    emit changed();
}

void HealthScoreService::addTip(const std::shared_ptr<Check>& check, QString icon, Tint color, QString title,
                                QString detail, AppMode mode, int priority)
{
    // Tips are kept only in the Check until finish sorts and publishes them.
    check->tips.push_back({QUuid::createUuid(), std::move(icon), color, std::move(title), std::move(detail), mode, priority});
}

void HealthScoreService::measure(const std::shared_ptr<Check>& check, int index, std::function<void()> next)
{
    switch (index) {
    case 1:
        sources_.disk(this, [this, check, next](uint64_t total, uint64_t free) {
            // A total of 0 counts as 0 % free, which gives 0 points. Example: 50 GB free of 500 GB
            // is 10 %, so 15 points and the low-space tip (below 22).
            const double percent = total == 0 ? 0.0 : static_cast<double>(free) / static_cast<double>(total) * 100.0;
            const int points = diskPoints(percent);
            addComponent(check, kDiskSpace, points,
                         QStringLiteral("%1 free (%2%)").arg(ByteFormatter::format(free)).arg(wholePercent(percent)));
            if (points < 22)
                addTip(check, QStringLiteral("exclamationmark.triangle.fill"), Tint::red,
                       QStringLiteral("Disk space is running low"),
                       QStringLiteral("Only %1 free — run Smart Clean to reclaim space").arg(ByteFormatter::format(free)),
                       AppMode::cleaner, 0);
            next();
        });
        return;
    case 2:
        // Two folder walks: off the main thread.
        MainThread::offMain(*QThreadPool::globalInstance(), this, sources_.junkBytes, [this, check, next](uint64_t bytes) {
            const int points = junkPoints(bytes);
            addComponent(check, kJunkFiles, points,
                         bytes == 0 ? QStringLiteral("Nothing to clean")
                                    : QStringLiteral("%1 reclaimable").arg(ByteFormatter::format(bytes)));
            if (points < 12)
                addTip(check, QStringLiteral("hammer.fill"), Tint::cyan,
                       QStringLiteral("%1 in developer caches").arg(ByteFormatter::format(bytes)),
                       QStringLiteral("Homebrew and npm downloads you can safely prune"), AppMode::devCleanup, 2);
            next();
        });
        return;
    case 3:
        sources_.startupOrphans(this, [this, check, next](int orphans) {
            addComponent(check, kStartup, startupPoints(orphans),
                         orphans <= 0 ? QStringLiteral("No orphaned items") : plural(orphans, QStringLiteral("orphaned item")));
            if (orphans >= 1)
                addTip(check, QStringLiteral("link.badge.plus"), Tint::orange, plural(orphans, QStringLiteral("orphaned startup item")),
                       QStringLiteral("Leftovers from uninstalled apps still loading at login"), AppMode::startupItems, 1);
            next();
        });
        return;
    case 4:
        sources_.privacyBytes(this, [this, check, next](uint64_t bytes) {
            const int points = privacyPoints(bytes);
            addComponent(check, kPrivacy, points,
                         bytes == 0 ? QStringLiteral("Clean") : QStringLiteral("%1 of traces").arg(ByteFormatter::format(bytes)));
            if (points < 7)
                addTip(check, QStringLiteral("lock.shield.fill"), Tint::pink,
                       QStringLiteral("%1 of privacy traces").arg(ByteFormatter::format(bytes)),
                       QStringLiteral("Browsing history, cookies and recent-item lists pile up"), AppMode::privacy, 3);
            next();
        });
        return;
    case 5:
        sources_.memoryUsedPercent(this, [this, check, next](std::optional<double> percent) {
            // An unread memory figure still adds the component, with 0 points and the
            // kMemoryUnread detail.
            if (percent) addComponent(check, kMemory, memoryPoints(*percent), QStringLiteral("%1% in use").arg(wholePercent(*percent)));
            else addComponent(check, kMemory, 0, kMemoryUnread);
            next();
        });
        return;
    default: {
        // Upkeep is read on the spot, with no callback, and the step calls next itself.
        Upkeep upkeep = sources_.upkeep();
        // A record dated in the future was made today as far as anyone can tell.
        if (upkeep.daysSinceLastCleanup) upkeep.daysSinceLastCleanup = std::max<int64_t>(0, *upkeep.daysSinceLastCleanup);
        const int points = upkeepPoints(upkeep.daysSinceLastCleanup);
        // Example: 0 days gives "Cleaned today", 12 days gives "Last cleanup 12d ago" and 11
        // points.
        const QString detail = !upkeep.daysSinceLastCleanup         ? QStringLiteral("No cleanup yet")
                               : *upkeep.daysSinceLastCleanup == 0 ? QStringLiteral("Cleaned today")
                                                                   : QStringLiteral("Last cleanup %1d ago").arg(*upkeep.daysSinceLastCleanup);
        addComponent(check, kUpkeep, points, detail);
        // The Smart Clean tip appears from 14 days on, or when there is no cleanup on record.
        if (points < 11)
            addTip(check, QStringLiteral("sparkles"), Tint::yellow, QStringLiteral("Time for a Smart Clean"),
                   detail + kUpkeepTipTail, AppMode::cleaner, 4);
        // The screen-wipe tip depends only on the settings' overdue flag, whatever the score.
        if (upkeep.cleaningOverdue)
            addTip(check, QStringLiteral("hands.sparkles.fill"), Tint::purple, QStringLiteral("Time to clean your Mac"),
                   upkeep.daysSinceLastCleaning
                       ? QStringLiteral("It's been %1 days since your last screen & keyboard wipe").arg(*upkeep.daysSinceLastCleaning)
                       : QStringLiteral("You haven't cleaned your Mac's screen and keyboard yet"),
                   AppMode::cleaningMode, 5);
        next();
    }
    }
}

void HealthScoreService::finish(const std::shared_ptr<Check>& check)
{
    // The progress bar shows full during the final pause.
    stepFraction_ = 1.0;
    emit changed();
    Clock::shared().schedule(kFinalPause, this, [this, check] {
        components_ = check->components;
        tips_ = check->tips;
        // Stable sort, so tips of equal priority keep their step order. The priorities run disk 0,
        // startup 1, junk 2, privacy 3, upkeep 4, wipe 5.
        std::stable_sort(tips_.begin(), tips_.end(), [](const Tip& a, const Tip& b) { return a.priority < b.priority; });
        lastScanDate_ = Clock::shared().now();
        stepLabel_.clear();
        // Example: 30 + 12 + 10 + 7 + 11 + 15 = 85.
        int total = 0;
        for (const Component& c : components_) total += c.points;
        score_ = total;

        HealthReport report{QUuid::createUuid(), Clock::shared().now(), total, {}};
        for (const Component& c : components_) report.components.push_back({c.name, c.points, c.maxPoints, c.detail});
        // The list as it is now: reports deleted during the check stay deleted.
        reports_.insert(reports_.begin(), std::move(report));
        // The oldest reports fall off beyond kReportLimit.
        if (reports_.size() > kReportLimit) reports_.resize(kReportLimit);
        saveReports(reports_);
        isScanning_ = false;
        emit changed();
        if (check->done) check->done();
    });
}

void HealthScoreService::deleteReport(const HealthReport& report)
{
    // Matches on the id only. An unknown id removes nothing but still saves and emits.
    std::erase_if(reports_, [&](const HealthReport& r) { return r.id == report.id; });
    saveReports(reports_);
    emit changed();
}

// --- The reports file ---------------------------------------------------------------------------

std::string HealthScoreService::reportsURL()
{
    // Makes the data home and a 0700 folder in it. The results are not checked here, so a folder
    // that cannot be made shows up as a logged save failure.
    const std::string dataHome = LinuxPlaces::place(LinuxPlaces::Kind::dataHome);
    const std::string folder = dataHome + "/MirelsCleaner";
    std::error_code ignored;
    std::filesystem::create_directories(dataHome, ignored);
    ::mkdir(folder.c_str(), 0700);
    return folder + "/health-reports.json";
}

std::string HealthScoreService::encodeReports(const std::vector<HealthReport>& reports)
{
    // By hand, so a date keeps the shortest text that reads back as it (787000000.25, 787000000).
    const auto text = [](const QString& s) { return nlohmann::json(s.toStdString()).dump(); };
    std::string out = "[";
    for (size_t i = 0; i < reports.size(); ++i) {
        const HealthReport& r = reports[i];
        if (i) out += ',';
        // The id is written in upper case without braces, 36 characters, the only form
        // decodeReports accepts.
        out += "{\"id\":" + text(r.id.toString(QUuid::WithoutBraces).toUpper()) +
               ",\"date\":" + NumberText::shortest(r.date.secondsSinceReferenceDate()) +
               ",\"score\":" + std::to_string(r.score) + ",\"components\":[";
        for (size_t j = 0; j < r.components.size(); ++j) {
            const auto& c = r.components[j];
            if (j) out += ',';
            out += "{\"name\":" + text(c.name) + ",\"points\":" + std::to_string(c.points) +
                   ",\"maxPoints\":" + std::to_string(c.maxPoints) + ",\"detail\":" + text(c.detail) + "}";
        }
        out += "]}";
    }
    return out + "]";
}

std::optional<std::vector<HealthScoreService::HealthReport>> HealthScoreService::decodeReports(const std::string& text)
{
    // The depth is checked before parsing, so a deeply nested file is rejected without building
    // it.
    if (!FileReading::jsonNestsAtMost(text, kReportsNesting)) return std::nullopt;
    // Parsing does not throw. Bad JSON becomes a discarded value, which the array test rejects.
    const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_array()) return std::nullopt;
    const auto member = [](const nlohmann::json& object, const char* key) -> const nlohmann::json* {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    };
    std::vector<HealthReport> reports;
    for (const nlohmann::json& entry : parsed) {
        // Any malformed entry rejects the whole file, not just that entry.
        if (!entry.is_object()) return std::nullopt;
        const auto *id = member(entry, "id"), *date = member(entry, "date"), *score = member(entry, "score"),
                   *components = member(entry, "components");
        if (!id || !id->is_string() || !date || !date->is_number() || !score || !score->is_number_integer() || !components ||
            !components->is_array())
            return std::nullopt;
        HealthReport report;
        const QString idText = QString::fromStdString(id->get<std::string>());
        report.id = QUuid::fromString(idText);
        // The 36-character test rejects the braced forms that QUuid would also accept.
        if (report.id.isNull() || idText.size() != 36) return std::nullopt;
        report.date = Date::fromSecondsSinceReferenceDate(date->get<double>());
        // The date must lie within the stored years and the score within 0…100. Testing before get
        // keeps an out-of-range unsigned value from being read as int64.
        if (!report.date.isWithinStoredYears() || !withinPoints(*score, kMaxScore)) return std::nullopt;
        report.score = score->get<int64_t>();
        for (const nlohmann::json& c : *components) {
            if (!c.is_object()) return std::nullopt;
            const auto *name = member(c, "name"), *points = member(c, "points"), *maxPoints = member(c, "maxPoints"),
                       *detail = member(c, "detail");
            if (!name || !name->is_string() || !points || !points->is_number_integer() || !maxPoints ||
                !maxPoints->is_number_integer() || !detail || !detail->is_string())
                return std::nullopt;
            // An area's points lie within what it can give; a name outside the six within the score's.
            const QString areaName = QString::fromStdString(name->get<std::string>());
            const Area* area = areaNamed(areaName);
            // Example: a Disk space entry with maxPoints 31, or with points above its own
            // maxPoints, rejects the file.
            if (!withinPoints(*maxPoints, area ? area->maxPoints : kMaxScore) || !withinPoints(*points, maxPoints->get<int64_t>()))
                return std::nullopt;
            report.components.push_back(
                {areaName, points->get<int64_t>(), maxPoints->get<int64_t>(), QString::fromStdString(detail->get<std::string>())});
        }
        reports.push_back(std::move(report));
    }
    // Newest first. Reports with equal dates keep their file order.
    std::stable_sort(reports.begin(), reports.end(), [](const HealthReport& a, const HealthReport& b) { return a.date > b.date; });
    return reports;
}

void HealthScoreService::saveReports(const std::vector<HealthReport>& reports)
{
    // The whole list is encoded now and queued on the single writer, which writes later off the
    // caller's thread.
    reportsWriter().save(reportsURL(), QByteArray::fromStdString(encodeReports(reports)));
}

void HealthScoreService::waitForSaves()
{
    reportsWriter().waitForIdle();
}

std::vector<HealthScoreService::HealthReport> HealthScoreService::loadReports()
{
    // Waits out queued saves, so the read sees the latest list.
    waitForSaves();
    const std::string path = reportsURL();
    struct stat st;
    // A missing file is simply an empty history. Any other lstat failure still tries the read, so
    // the error gets logged.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return {};
    // Never blocks: a FIFO or device where the file should be is unreadable.
    int error = 0;
    // The read is capped at 4 MiB, and the file type is checked inside readSmallFile.
    const std::optional<std::string> bytes = FileReading::readSmallFile(path, kMaxReportsFileSize, &error);
    if (!bytes) {
        Log::error(Log::cleaner(), QStringLiteral("Health reports unreadable: %1").arg(QString::fromStdString(FileReading::errorText(error))));
    } else if (auto reports = decodeReports(*bytes)) {
        // No longer than a check leaves it: a file grown by hand must not hold every report (and a
        // history row for each) in memory until the next check.
        if (reports->size() > kReportLimit) {
            // Trimmed to the same length a check leaves, and the spare capacity is released.
            reports->resize(kReportLimit);
            reports->shrink_to_fit();
        }
        return std::move(*reports);
    }
    // Kept for the user: the next save would otherwise replace the whole history.
    const std::string aside = AtomicFile::setAside(path);
    Log::error(Log::cleaner(), aside.empty() ? QStringLiteral("Health reports file %1 unreadable and not set aside")
                                                   .arg(QString::fromStdString(path))
                                             : QStringLiteral("Health reports file unreadable; set aside as %1")
                                                   .arg(QString::fromStdString(aside)));
    return {};
}
