/*
 * Runs HealthScoreService through whole checks on a manual clock. Each fact comes from a lambda
 * that reads a shared Facts value, and the tests check the six area scores, the tips, the pacing
 * of steps, the default fact sources and the reports file. A check is started with scan and
 * finished by stepping the clock until its completion callback runs, because every step waits out
 * a pause first. Reports are kept in one JSON file that a service loads when it is built, so tests
 * that save or damage the file then construct a service to see the effect. Files that cannot be
 * read are renamed aside with an "unreadable-" suffix.
 */
#include "foundation/AppSettings.h"
#include "foundation/CleanupHistory.h"
#include "foundation/ShellRunner.h"
#include "healthcheck/HealthScoreService.h"
#include "platform/LinuxPlaces.h"
#include "platform/PropertyList.h"
#include "platform/SystemdUnits.h"
#include "startup/ProcessMonitorService.h"
#include "startup/StartupItemsService.h"
#include "support/FileTestSupport.h"
#include "support/HealthCheckSteps.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QVariantMap>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Service = HealthScoreService;
using Tint = Service::Tint;

namespace {
// Binary units, so 120 * kMiB displays as "120 MB".
constexpr uint64_t kMiB = 1024ull * 1024, kGiB = 1024 * kMiB;

// The facts a fixture machine reports.
struct Facts {
    // The defaults score 73 in all: 18% free disk gives 22, 120 MiB of junk gives 12, one orphan
    // gives 10, 34.5 MiB of traces gives 7, 62.5% memory gives 11 and 9 days since cleanup gives
    // 11.
    uint64_t total = 500 * kGiB, free = 90 * kGiB;
    uint64_t junk = 120 * kMiB;
    int orphans = 1;
    uint64_t privacy = 34 * kMiB + kMiB / 2;
    std::optional<double> memory = 62.5;
    // Nine days since the last cleanup, cleaning not overdue, and no screen wipe on record.
    Service::Upkeep upkeep{9, false, std::nullopt};
};

// Every lambda captures the Facts by reference. Reassigning the struct changes what the next check
// of the same service sees, and the struct must outlive the service.
Service::Sources sourcesOf(const Facts& f)
{
    Service::Sources s;
    s.disk = [&f](QObject*, std::function<void(uint64_t, uint64_t)> done) { done(f.total, f.free); };
    s.junkBytes = [&f] { return f.junk; };
    s.startupOrphans = [&f](QObject*, std::function<void(int)> done) { done(f.orphans); };
    s.privacyBytes = [&f](QObject*, std::function<void(uint64_t)> done) { done(f.privacy); };
    s.memoryUsedPercent = [&f](QObject*, std::function<void(std::optional<double>)> done) { done(f.memory); };
    s.upkeep = [&f] { return f.upkeep; };
    return s;
}

// Flattens each area as "name points/max detail" so a whole result can be compared in one
// expectation.
std::vector<std::string> texts(const std::vector<Service::Component>& components)
{
    std::vector<std::string> out;
    for (const auto& c : components)
        out.push_back(QStringLiteral("%1 %2/%3 %4").arg(c.name).arg(c.points).arg(c.maxPoints).arg(c.detail).toStdString());
    return out;
}

// A fresh random id on each call means two reports with equal date and score are still different
// reports. The date counts seconds from the reference date.
Service::HealthReport report(double date, int score, std::vector<Service::HealthReport::ComponentSnapshot> components = {})
{
    return {QUuid::createUuid(), Date::fromSecondsSinceReferenceDate(date), score, std::move(components)};
}

class HealthCheck : public ::testing::Test {
protected:
    // The service reads time from the shared clock, so the manual clock has to be installed before
    // any service is built.
    void SetUp() override { Clock::setShared(&clock); }

    // Runs a check to its end, moving the clock past each pause.
    void check(Service& service)
    {
        bool done = false;
        service.scan([&] { done = true; });
        // Steps in tenths of a second until the callback has run, and fails if stepping gives up
        // first.
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] { return done; }));
    }

    ManualClock clock;
    Facts facts;
};
}  // namespace

TEST_F(HealthCheck, ScoresSixAreasFromTheirFacts)
{
    // With the default facts the service reaches 73, which falls in the 65 to 84 band.
    Service service(sourcesOf(facts));
    check(service);
    EXPECT_EQ(texts(service.components()), (std::vector<std::string>{
                                                "Disk Space 22/30 90.0 GB free (18%)",
                                                "Junk Files 12/15 120 MB reclaimable",
                                                "Startup 10/15 1 orphaned item",
                                                "Privacy 7/10 34.5 MB of traces",
                                                "Memory 11/15 62% in use",
                                                "Upkeep 11/15 Last cleanup 9d ago",
                                            }));
    EXPECT_EQ(service.score(), 73);
    EXPECT_EQ(Service::verdict(*service.score()).label, "Running smooth");
    ASSERT_EQ(service.tips().size(), 1u);
    EXPECT_EQ(service.tips()[0].title, "1 orphaned startup item");
    EXPECT_EQ(service.tips()[0].mode, AppMode::startupItems);
    // A finished check leaves no step label, a full fraction and the clock's current time as the
    // scan date.
    EXPECT_EQ(service.lastScanDate(), clock.now());
    EXPECT_FALSE(service.isScanning());
    EXPECT_EQ(service.stepLabel(), "");
    EXPECT_EQ(service.stepFraction(), 1.0);

    // Disk 0, junk 0, privacy 1, memory 2 and upkeep 0 (no cleanup on record) add up to 3. The
    // total of 5 therefore means 3 orphans score 2.
    facts = {0, 0, 6 * kGiB, 3, 600 * kMiB, 90, {std::nullopt, true, std::nullopt}};
    check(service);
    EXPECT_EQ(service.score(), 5);
    EXPECT_EQ(Service::verdict(5).label, "Pit stop time!");
    EXPECT_EQ(service.components()[0].detail, "0 B free (0%)");
    std::vector<std::string> tips;
    for (const auto& t : service.tips()) tips.push_back((t.title + " | " + t.detail).toStdString());
    // Tips come in the order disk, startup, junk, privacy, upkeep, screen cleaning. In the first
    // check only the orphan tip passed its threshold.
    EXPECT_EQ(tips, (std::vector<std::string>{
                        "Disk space is running low | Only 0 B free — run Smart Clean to reclaim space",
                        "3 orphaned startup items | Leftovers from uninstalled apps still loading at login",
                        "6.00 GB in developer caches | Homebrew and npm downloads you can safely prune",
                        "600 MB of privacy traces | Browsing history, cookies and recent-item lists pile up",
                        "Time for a Smart Clean | No cleanup yet — regular cleanups keep the score in turbo",
                        "Time to clean your Mac | You haven't cleaned your Mac's screen and keyboard yet",
                    }));
    EXPECT_EQ(service.tips()[5].mode, AppMode::cleaningMode);
    // Each finished check adds one report, and the delta compares the newest report with the one
    // before it.
    EXPECT_EQ(service.reports().size(), 2u);
    EXPECT_EQ(service.scoreDelta(), 5 - 73);
}

TEST_F(HealthCheck, BandEdgesAndTexts)
{
    const struct {
        int (*points)(double);
        double value;
        int expected;
    } percents[] = {{Service::diskPoints, 20, 30}, {Service::diskPoints, 19.99, 22}, {Service::diskPoints, 15, 22},
                    {Service::diskPoints, 10, 15}, {Service::diskPoints, 5, 7},       {Service::diskPoints, 4.99, 0},
                    {Service::memoryPoints, 59.9, 15}, {Service::memoryPoints, 60, 11}, {Service::memoryPoints, 75, 6},
                    {Service::memoryPoints, 85, 2}};
    // These rows pin both sides of each band: disk at 20, 15, 10 and 5 percent free, and memory at
    // 60, 75 and 85 percent in use.
    for (const auto& c : percents) EXPECT_EQ(c.points(c.value), c.expected) << c.value;
    const struct {
        int (*points)(uint64_t);
        uint64_t bytes;
        int expected;
    } sizes[] = {{Service::junkPoints, 0, 15},          {Service::junkPoints, 100 * kMiB - 1, 15},
                 {Service::junkPoints, 100 * kMiB, 12}, {Service::junkPoints, 500 * kMiB, 8},
                 {Service::junkPoints, kGiB, 4},        {Service::junkPoints, 5 * kGiB, 0},
                 {Service::privacyPoints, 20 * kMiB - 1, 10}, {Service::privacyPoints, 20 * kMiB, 7},
                 {Service::privacyPoints, 100 * kMiB, 4},     {Service::privacyPoints, 500 * kMiB, 1}};
    // Junk bands start at 100 MiB, 500 MiB, 1 GiB and 5 GiB, and privacy bands at 20, 100 and 500
    // MiB; one byte under 100 MiB of junk still scores the full 15.
    for (const auto& c : sizes) EXPECT_EQ(c.points(c.bytes), c.expected) << c.bytes;
    EXPECT_EQ(Service::startupPoints(0), 15);
    EXPECT_EQ(Service::startupPoints(2), 6);
    EXPECT_EQ(Service::startupPoints(7), 2);
    // No cleanup on record scores 0. Days 0 to 6 score 15, 7 to 13 score 11, 14 to 29 score 7, 30
    // to 89 score 3, and 90 or more score 0.
    const std::pair<std::optional<int64_t>, int> days[] = {{std::nullopt, 0}, {0, 15}, {6, 15}, {7, 11}, {13, 11},
                                                           {14, 7},           {29, 7}, {30, 3}, {89, 3}, {90, 0}};
    for (const auto& [d, p] : days) EXPECT_EQ(Service::upkeepPoints(d), p);

    const std::pair<int, const char*> verdicts[] = {{100, "TURBO"},          {85, "TURBO"},
                                                    {84, "Running smooth"},  {65, "Running smooth"},
                                                    {64, "Needs a tune-up"}, {40, "Needs a tune-up"},
                                                    {39, "Pit stop time!"},  {0, "Pit stop time!"}};
    for (const auto& [score, label] : verdicts) EXPECT_EQ(Service::verdict(score).label, label) << score;
    EXPECT_EQ(Service::verdict(85).color, Tint::mint);
    // Area styles are looked up by the exact name, so a lowercase name falls back to the gray
    // question-mark style.
    EXPECT_EQ(Service::style(QStringLiteral("Memory")).icon, "memorychip.fill");
    EXPECT_EQ(Service::style(QStringLiteral("disk space")).icon, "questionmark.circle");
    EXPECT_EQ(Service::style(QStringLiteral("disk space")).color, Tint::gray);

    // The upkeep and orphan texts through whole checks.
    const struct {
        int orphans;
        std::optional<int64_t> days;
        bool overdue;
        std::optional<int64_t> wiped;
        const char* startupDetail;
        const char* upkeepDetail;
        std::vector<std::string> tipDetails;
    } cases[] = {
        {2, 0, false, std::nullopt, "2 orphaned items", "Cleaned today",
         {"Leftovers from uninstalled apps still loading at login"}},
        {0, -1, false, std::nullopt, "No orphaned items", "Cleaned today", {}},  // a record dated tomorrow
        {0, 13, false, std::nullopt, "No orphaned items", "Last cleanup 13d ago", {}},
        {0, 14, true, 1, "No orphaned items", "Last cleanup 14d ago",
         {"Last cleanup 14d ago — regular cleanups keep the score in turbo",
          "It's been 1 days since your last screen & keyboard wipe"}},
    };
    for (const auto& c : cases) {
        facts.orphans = c.orphans;
        facts.upkeep = {c.days, c.overdue, c.wiped};
        Service service(sourcesOf(facts));
        check(service);
        EXPECT_EQ(service.components()[2].detail, c.startupDetail);
        EXPECT_EQ(service.components()[5].detail, c.upkeepDetail);
        std::vector<std::string> details;
        for (const auto& t : service.tips()) details.push_back(t.detail.toStdString());
        EXPECT_EQ(details, c.tipDetails) << c.upkeepDetail;
    }
}

TEST_F(HealthCheck, StepsPaceOnTheClockAndASecondStartChangesNothing)
{
    // Saved newest first: the score-60 report is the newer one, so reports()[1] below is the
    // score-50 report.
    Service::saveReports({report(780000100, 60), report(780000000, 50)});
    Service service(sourcesOf(facts));
    int changes = 0;
    QObject::connect(&service, &Service::changed, [&] { ++changes; });
    // Once a scan starts, the restored score is hidden until the new check ends.
    service.scan();
    EXPECT_TRUE(service.isScanning());
    EXPECT_EQ(service.stepLabel(), "Checking disk space…");
    EXPECT_DOUBLE_EQ(service.stepFraction(), 1.0 / 6);
    EXPECT_FALSE(service.score());

    const int before = changes;
    bool secondDone = false;
    // A scan while another is running finishes at once, without emitting changed and without
    // starting a second run.
    service.scan([&] { secondDone = true; });
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(changes, before);

    // Nothing is measured before its pause has passed.
    clock.advance(0.39);
    EXPECT_TRUE(service.components().empty());
    clock.advance(0.01);
    ASSERT_EQ(service.components().size(), 1u);
    EXPECT_EQ(service.stepLabel(), "Measuring reclaimable junk…");

    // A report deleted while the check runs stays deleted.
    service.deleteReport(service.reports()[1]);
    ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] { return !service.isScanning(); }));
    ASSERT_EQ(service.reports().size(), 2u);
    EXPECT_EQ(service.reports()[1].score, 60);
    EXPECT_EQ(service.scoreDelta(), 73 - 60);
}

TEST_F(HealthCheck, DefaultSourcesReadTheNamedFacts)
{
    // Only the two download caches and the content store under .npm/_cacache count: 3000 + 2000 +
    // 500 = 5500. The 9000 bytes elsewhere under .npm are left out.
    const std::string home = TestEnvironment::home();
    TestEnvironment::writeFile(home + "/Library/Caches/Homebrew/downloads/a.tar.gz", std::string(3000, 'a'));
    TestEnvironment::writeFile(LinuxPlaces::place(LinuxPlaces::Kind::cache) + "/Homebrew/b.tar.gz", std::string(2000, 'b'));
    TestEnvironment::writeFile(home + "/.npm/_cacache/content-v2/c", std::string(500, 'c'));
    TestEnvironment::writeFile(home + "/.npm/other/d", std::string(9000, 'd'));
    EXPECT_EQ(Service::defaultSources().junkBytes(), 5500u);

    // Nine days and one minute ago still counts as 9 days. A last screen wipe 4 days ago against a
    // 3-day reminder makes cleaning overdue.
    CleanupHistory().save({clock.now().addingSeconds(-9 * 86400 - 60), 1, 1, {}});
    AppSettings::shared().setCleaningReminderDays(3);
    AppSettings::shared().setLastPhysicalCleanDate(clock.now().addingSeconds(-4 * 86400));
    const Service::Upkeep upkeep = Service::defaultSources().upkeep();
    EXPECT_EQ(upkeep.daysSinceLastCleanup, 9);
    EXPECT_TRUE(upkeep.cleaningOverdue);
    EXPECT_EQ(upkeep.daysSinceLastCleaning, 4);
    // A cleanup since in which every item failed removed nothing: still 9 days, not "Cleaned today".
    CleanupHistory().save({clock.now(), 0, 0, {{"applicationCaches", 4096}}});
    EXPECT_EQ(Service::defaultSources().upkeep().daysSinceLastCleanup, 9);
}

TEST_F(HealthCheck, StartupCountsEveryOrphanTheStartupScreenShows)
{
    // No systemd here; launchctl is missing, as on Linux.
    ShellRunner::setFake([](const std::string& program, const std::vector<std::string>&) {
        if (program == SystemdUnits::systemctl) return ShellRunner::Result::success("");
        return ShellRunner::Result::failure(std::make_shared<ShellRunner::LaunchError>(program, ENOENT));
    });
    ::setenv("XDG_CONFIG_DIRS", TestEnvironment::scratch("xdg").c_str(), 1);
    const std::string home = TestEnvironment::home();
    // A launch agent whose program path does not exist is the first orphan; the autostart entry
    // below is the second.
    TestEnvironment::writeFile(home + "/Library/LaunchAgents/com.example.gone.plist",
                               PropertyList::toXml(QVariantMap{{QStringLiteral("Program"), QStringLiteral("/opt/gone/agent")}})
                                   .toStdString());
    // A login app of an uninstalled program: the first check of a session had not read those yet.
    TestEnvironment::writeFile(LinuxPlaces::place(LinuxPlaces::Kind::configHome) + "/autostart/gone.desktop",
                               "[Desktop Entry]\nType=Application\nName=Gone Sync\nExec=/opt/gone/sync --quiet\n");

    Service::Sources sources = sourcesOf(facts);
    sources.startupOrphans = Service::defaultSources().startupOrphans;
    Service service(sources);
    check(service);
    // Two orphans score 6.
    EXPECT_EQ(texts(service.components())[2], "Startup 6/15 2 orphaned items");
    ASSERT_FALSE(service.tips().empty());
    EXPECT_EQ(service.tips()[0].title, "2 orphaned startup items");
    // The Startup screen shows what the check found.
    EXPECT_EQ(StartupItemsService::shared().orphanedCount(), 2);
}

TEST_F(HealthCheck, MemoryIsScoredOnlyFromAFigureMeasuredNow)
{
    // The monitor's platform; its work waits until the test runs it.
    std::deque<std::function<void()>> work;
    // A total of 1000 kB with 250 kB available is 75% in use, which scores 6.
    std::optional<std::string> meminfo = std::string("MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    ProcessMonitorService::shared().setSources(
        {[] { return std::optional(ProcessMonitorService::SpaceFigures{100, 50}); }, [&] { return meminfo; },
         [] { return std::string("  PID  %CPU %MEM COMM\n"); },
         [&](std::function<void()> task) { work.push_back(std::move(task)); }});
    auto runWork = [&] {
        while (!work.empty()) {
            auto task = std::move(work.front());
            work.pop_front();
            task();
        }
    };
    Service::Sources sources = sourcesOf(facts);
    sources.memoryUsedPercent = Service::defaultSources().memoryUsedPercent;

    // The tray's first refresh is still running when the check reaches memory: the check waits for it.
    {
        Service service(sources);
        ProcessMonitorService::shared().refresh();
        bool done = false;
        service.scan([&] { done = true; });
        // The check stops after four areas while the monitor's refresh is still pending. Two more
        // seconds on the clock leave it waiting.
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] { return service.components().size() == 4; }));
        for (int i = 0; i < 20; ++i) clock.advance(0.1);
        EXPECT_EQ(service.components().size(), 4u);  // no figure yet, no score
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] {
            runWork();
            return done;
        }));
        EXPECT_EQ(texts(service.components())[4], "Memory 6/15 75% in use");
    }

    // No figure to be had: no points, and the tray shows a dash.
    for (const std::optional<std::string>& unreadable : {std::optional<std::string>(), std::optional<std::string>("MemTotal: 1000 kB\n")}) {
        meminfo = unreadable;
        Service service(sources);
        bool done = false;
        service.scan([&] { done = true; });
        ASSERT_TRUE(HealthCheckSteps::stepUntil(clock, 0.1, [&] {
            runWork();
            return done;
        }));
        // With no figure the area scores 0, and the monitor itself reports no percentage.
        EXPECT_EQ(texts(service.components())[4], "Memory 0/15 Memory use could not be read");
        EXPECT_FALSE(ProcessMonitorService::shared().memoryUsedPercent());
    }
}

TEST_F(HealthCheck, ReportsFileFormAndHistory)
{
    const std::string path = Service::reportsURL();
    EXPECT_EQ(path, LinuxPlaces::place(LinuxPlaces::Kind::dataHome) + "/MirelsCleaner/health-reports.json");

    // The .25 of a second shows that dates are kept as fractional seconds and written back
    // unchanged.
    Service::HealthReport r = report(787000000.25, 73, {{"Disk Space", 22, 30, "90.0 GB free (18%)"}});
    r.id = QUuid::fromString(QStringLiteral("{0f5e1c3a-1b2c-4d5e-8f90-a1b2c3d4e5f6}"));
    // The file holds the id in upper case, the date as a number, and for each area only its name,
    // points, maximum and detail.
    EXPECT_EQ(Service::encodeReports({r}),
              R"j([{"id":"0F5E1C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6","date":787000000.25,"score":73,)j"
              R"j("components":[{"name":"Disk Space","points":22,"maxPoints":30,"detail":"90.0 GB free (18%)"}]}])j");
    // Of saves asked for in a row, the last is the file.
    Service::saveReports({report(1, 1)});
    Service::saveReports({report(2, 2), report(1, 1)});
    Service::saveReports({r});
    // Saves are written in the background, so the test waits for them before reading the file.
    Service::waitForSaves();
    EXPECT_EQ(FileTest::readFile(path), Service::encodeReports({r}));
    struct stat file, folder;
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat(std::filesystem::path(path).parent_path().c_str(), &folder), 0);
    // The file is readable only by its owner, and so is its folder.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(Service::loadReports(), std::vector<Service::HealthReport>{r});

    // An ascending file of 35: its 30 newest by date are loaded, newest first; the newest gives the
    // restored result.
    std::vector<Service::HealthReport> ascending;
    // Scores run from 40 for the oldest to 74 for the newest, one date step of 1000 seconds apart.
    for (int i = 0; i < 35; ++i)
        ascending.push_back(report(780000000 + i * 1000, 40 + i, {{"Upkeep", i % 16, 15, "x"}, {"Hand made", 1, 2, "y"}}));
    Service::saveReports(ascending);
    EXPECT_EQ(Service::loadReports(), std::vector<Service::HealthReport>(ascending.rbegin(), ascending.rbegin() + 30));
    {
        Service service(sourcesOf(facts));
        ASSERT_EQ(service.reports().size(), 30u);
        // The newest report is 74 and the next is 73, so the delta is 1.
        EXPECT_EQ(service.reports()[0].score, 74);
        EXPECT_EQ(service.score(), 74);
        EXPECT_EQ(service.lastScanDate(), ascending.back().date);
        EXPECT_EQ(service.scoreDelta(), 1);
        ASSERT_EQ(service.components().size(), 2u);
        // Areas restored from a report take their style from the name. A name with no style of its
        // own, such as "Hand made", is gray. Restored results carry no tips.
        EXPECT_EQ(service.components()[0].icon, "sparkles");
        EXPECT_EQ(service.components()[1].color, Tint::gray);
        EXPECT_TRUE(service.tips().empty());

        // Deleting the newest keeps the shown result; the delta compares with the new second.
        service.deleteReport(service.reports()[0]);
        EXPECT_EQ(service.score(), 74);
        // The shown score stays 74, while the list now starts 73, 72, so the delta compares the
        // shown score with the new second report.
        EXPECT_EQ(service.scoreDelta(), 74 - 72);
        // A report that was never in the list changes nothing, and the file already holds the 29
        // that are left.
        service.deleteReport(report(1, 1));
        EXPECT_EQ(Service::loadReports().size(), 29u);

        check(service);
        ASSERT_EQ(service.reports().size(), 30u);
        EXPECT_EQ(service.reports()[0].score, 73);
        // The cap of 30 keeps the new 73 and then the 29 old reports from 73 down to 45.
        EXPECT_EQ(service.reports()[1].score, 73);  // the 29 newest of the old follow
        EXPECT_EQ(service.reports()[29].score, 45);
        EXPECT_EQ(Service::loadReports(), service.reports());
    }
}

TEST_F(HealthCheck, AReportOutOfRangeMakesTheFileUnreadable)
{
    const auto text = [](const std::string& date, const std::string& score, const std::string& name, const std::string& points,
                         const std::string& maxPoints) {
        return R"j([{"id":"0F5E1C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6","date":)j" + date + R"j(,"score":)j" + score +
               R"j(,"components":[{"name":")j" + name + R"j(","points":)j" + points + R"j(,"maxPoints":)j" + maxPoints +
               R"j(,"detail":"x"}]}])j";
    };
    // The years 1970 to 9999, a score of 0 to 100, an area's points within what it gives.
    const std::string readable[] = {
        text("-978307200", "0", "Disk Space", "30", "30"),
        text("252423993599.5", "100", "Upkeep", "0", "15"),
        text("5", "50", "Hand made", "0", "0"),
        text("5", "50", "Hand made", "100", "100"),
    };
    for (const std::string& t : readable) EXPECT_TRUE(Service::decodeReports(t)) << t;
    // Any single out-of-range report makes the whole file undecodable, including scores too large
    // for a 64-bit integer and a date of 1e300.
    const std::string unreadable[] = {
        text("5", "9223372036854775807", "Disk Space", "30", "30"),
        text("5", "18446744073709551615", "Disk Space", "30", "30"),
        text("5", "101", "Disk Space", "30", "30"),
        text("5", "-1", "Disk Space", "30", "30"),
        text("1e300", "50", "Disk Space", "30", "30"),
        text("-978307201", "50", "Disk Space", "30", "30"),
        text("252423993600", "50", "Disk Space", "30", "30"),
        text("5", "50", "Disk Space", "31", "31"),
        text("5", "50", "Privacy", "11", "10"),
        text("5", "50", "Memory", "-1", "15"),
        text("5", "50", "Hand made", "3", "2"),
        text("5", "50", "Hand made", "101", "101"),
        text("5", "50", "Hand made", "9223372036854775807", "-1"),
    };
    for (const std::string& t : unreadable) EXPECT_FALSE(Service::decodeReports(t)) << t;
}

TEST_F(HealthCheck, AFifoForTheReportsFileIsSetAsideWithoutWaiting)
{
    const std::string path = Service::reportsURL();
    FileTest::makeFifo(path);
    // Loading must not block on a FIFO that has no writer. It comes back empty and sets the FIFO
    // aside.
    EXPECT_TRUE(FileTest::returnsWithoutAWriter(path, [&] { EXPECT_TRUE(Service::loadReports().empty()); }));
    // The System filter is needed because the renamed FIFO is not a regular file.
    EXPECT_EQ(QDir(QString::fromStdString(std::filesystem::path(path).parent_path()))
                  .entryList({QStringLiteral("health-reports.json.unreadable-*")}, QDir::System)
                  .size(),
              1);
}

TEST_F(HealthCheck, AnUndecodableFileIsSetAsideBeforeLoadingGoesOnEmpty)
{
    const std::string path = Service::reportsURL();
    const std::string broken =
        R"j([{"id":"0F5E1C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6","date":5,"score":73,)j"
        R"j("components":[{"name":"Disk Space","points":22,"detail":"x"}]}])j";
    // The cases are a report missing maxPoints, text that is not JSON, and an id that is not a
    // UUID.
    const std::string cases[] = {broken, "not json", R"j([{"id":"nope","date":5,"score":1,"components":[]}])j"};
    for (const std::string& text : cases) {
        // Clearing the folder first leaves exactly one set-aside file to count in each round.
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
        TestEnvironment::writeFile(Service::reportsURL(), text);
        Service service(sourcesOf(facts));
        EXPECT_TRUE(service.reports().empty()) << text;
        EXPECT_FALSE(service.score());
        const QStringList aside = QDir(QString::fromStdString(std::filesystem::path(path).parent_path()))
                                      .entryList({QStringLiteral("health-reports.json.unreadable-*")});
        ASSERT_EQ(aside.size(), 1) << text;
        // A check after a set-aside file writes a fresh file holding only the new report.
        check(service);
        EXPECT_EQ(Service::loadReports().size(), 1u);
    }
    // An empty components array is a valid report.
    TestEnvironment::writeFile(path, R"j([{"id":"0F5E1C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6","date":5,"score":12,"components":[],"extra":1}])j");
    Service service(sourcesOf(facts));
    EXPECT_EQ(service.score(), 12);
    EXPECT_TRUE(service.components().empty());
}

TEST_F(HealthCheck, AFileNestedDeeperThanAReportIsSetAside)
{
    // A report whose area and own members may carry extras; brackets inside strings are text.
    const auto text = [](const std::string& areaExtra, const std::string& reportExtra) {
        // The area name and detail are full of brackets and escaped quotes. They are text, so they
        // must not count toward the nesting depth.
        return R"j([{"id":"0F5E1C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6","date":5,"score":12,)j"
               R"j("components":[{"name":"[[[[{{","points":1,"maxPoints":2,"detail":"\"]]}}[[\\")j" +
               areaExtra + "}]" + reportExtra + "}]";
    };
    // The list, the report, the components list and the area make four levels, the most a file may
    // have. Extras nested inside those levels stay within the limit.
    const std::string fourDeep[] = {
        text("", ""),
        text(R"j(,"extra":"[[[[")j", R"j(,"extra":{"a":[]})j"),
    };
    for (const std::string& t : fourDeep) {
        const auto reports = Service::decodeReports(t);
        ASSERT_TRUE(reports) << t;
        ASSERT_EQ(reports->size(), 1u);
        ASSERT_EQ((*reports)[0].components.size(), 1u);
        EXPECT_EQ((*reports)[0].components[0].detail, R"("]]}}[[\)");
    }
    // Deeper by one level in an area, by many in a report, and a file of nothing but "[" at the
    // size cap (which held the window for seconds).
    const std::string deeper[] = {
        text(R"j(,"extra":[1])j", ""),
        text("", R"j(,"extra":[[[[[[[[1]]]]]]]])j"),
        std::string(4 * 1024 * 1024, '['),
    };
    for (const std::string& t : deeper) EXPECT_FALSE(Service::decodeReports(t)) << t.substr(0, 200);

    const std::string path = Service::reportsURL();
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Each rejected file is moved aside on load, so its original path no longer exists afterwards.
    for (const std::string& t : deeper) {
        std::filesystem::remove_all(folder);
        TestEnvironment::writeFile(Service::reportsURL(), t);
        Service service(sourcesOf(facts));
        EXPECT_TRUE(service.reports().empty());
        EXPECT_FALSE(service.score());
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(QDir(QString::fromStdString(folder.string())).entryList({QStringLiteral("health-reports.json.unreadable-*")}).size(), 1);
    }
    std::filesystem::remove_all(folder);
    // The four-deep file with extras loads, and the area keeps its bracket-filled name.
    TestEnvironment::writeFile(Service::reportsURL(), fourDeep[1]);
    Service service(sourcesOf(facts));
    EXPECT_EQ(service.score(), 12);
    ASSERT_EQ(service.components().size(), 1u);
    EXPECT_EQ(service.components()[0].name, "[[[[{{");
}
