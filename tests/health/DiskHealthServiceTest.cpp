// The disk health service with its platform pieces replaced: space figures and reports from the
// test, background tasks run when the test says, time from a manual clock.
#include "foundation/DiskHealthService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Paths.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace {

// One physical drive whose medium type is rotational, so a service given this report reports no
// SSD.
constexpr const char* kVerifiedReport =
    R"({"SPStorageDataType":[{"physical_drive":{"device_name":"Disk One","protocol":"SATA","smart_status":"Verified","medium_type":"rotational"}}]})";

// Stands in for the platform: the test sets what each piece answers and, when `queued`, runs the
// background tasks itself (on the main thread) in the order it chooses.
struct FakePlatform {
    // Figures are given as {total, free}: 1000 and 400 make the used space 600.
    std::optional<DiskHealthService::SpaceFigures> space = DiskHealthService::SpaceFigures{1000, 400};
    std::optional<std::string> report = std::string(kVerifiedReport);
    std::function<uint64_t(const std::string&)> folderSize = [](const std::string&) { return uint64_t(0); };
    // While false, each background task runs at once inside the call that hands it over.
    bool queued = false;
    std::deque<std::function<void()>> tasks;
    // Counts report fetches, which shows whether a refresh was answered from the cache.
    int reportCalls = 0;

    void install(DiskHealthService& service)
    {
        // Sources are given by position: the space query, the report, the folder size and the task
        // runner, in the order of DiskHealthService's sources type. Each lambda reads the fake's
        // fields at call time, so the test can change them between refreshes.
        service.setSources({[this](const std::string&) { return space; },
                            [this] {
                                ++reportCalls;
                                return report;
                            },
                            [this](const std::string& path) { return folderSize(path); },
                            [this](std::function<void()> task) {
                                if (queued) {
                                    tasks.push_back(std::move(task));
                                } else {
                                    task();
                                }
                            }});
    }
    // Runs the first `count` waiting tasks, then lets their results reach the service.
    void runTasks(size_t count)
    {
        for (size_t i = 0; i < count && !tasks.empty(); ++i) {
            // The task is taken off the queue before it runs, so a task that queues more work does
            // not disturb the front.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
        // Results the tasks posted back to the main thread are delivered here, after the batch.
        QCoreApplication::processEvents();
    }
};

// Starts a refresh with no context object, then waits for its completion callback. A failed wait
// ends only this helper, not the calling test.
void refreshAndWait(DiskHealthService& service, bool force)
{
    bool done = false;
    service.refresh(force, nullptr, [&] { done = true; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
}

// The real folder routine over the fixture home; "/Applications" is left out so no machine's own
// folder creeps in.
void measureWithTheRealRoutine(FakePlatform& platform, DiskHealthService& service)
{
    // Measures with the service's own routine everywhere except "/Applications", whose size would
    // depend on the machine.
    platform.folderSize = [](const std::string& path) {
        return path == "/Applications" ? 0 : DiskHealthService::calculateFolderSize(path);
    };
    platform.install(service);
}

std::vector<QString> names(const std::vector<DiskHealthService::FolderInfo>& list)
{
    std::vector<QString> out;
    for (const auto& f : list) out.push_back(f.name);
    return out;
}

}  // namespace

// Before any refresh the service reports an unknown status, empty drive details, zero space and no
// folders. isSSD defaults to true until a report says otherwise.
TEST(DiskHealthService, StartsWithTheInitialValues)
{
    DiskHealthService& s = DiskHealthService::shared();
    EXPECT_EQ(s.smartStatus(), DiskHealthService::kUnknown);
    EXPECT_TRUE(s.driveName().isEmpty());
    EXPECT_TRUE(s.driveProtocol().isEmpty());
    EXPECT_TRUE(s.isSSD());
    EXPECT_EQ(s.totalDiskSpace(), 0u);
    EXPECT_EQ(s.usagePercent(), 0.0);
    EXPECT_TRUE(s.folderSizes().empty());
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.lastRefresh().has_value());
}

// Downloads and Music hold 300 bytes, Documents 100 and Library/Caches 50; Pictures holds only an
// empty file.
TEST(DiskHealthService, MeasuresTheNineFoldersOfTheHomeAndSortsThemStably)
{
    const std::string home = TestEnvironment::home();
    TestEnvironment::writeFile(home + "/Downloads/a.zip", std::string(300, 'a'));
    TestEnvironment::writeFile(home + "/Documents/letter.txt", std::string(100, 'd'));
    TestEnvironment::writeFile(home + "/Music/x/song.mp3", std::string(300, 'm'));
    TestEnvironment::writeFile(home + "/Library/Caches/c.db", std::string(50, 'c'));
    TestEnvironment::writeFile(home + "/Pictures/.keep", "");

    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    measureWithTheRealRoutine(platform, s);
    int changes = 0;
    QObject::connect(&s, &DiskHealthService::changed, [&] { ++changes; });

    refreshAndWait(s, false);

    const std::vector<DiskHealthService::FolderInfo> table = DiskHealthService::folderList();
    ASSERT_EQ(table.size(), 9u);
    // Ties (300, and the zeros) keep table order; a missing folder ("Developer") measures 0.
    const std::vector<size_t> order = {1, 6, 2, 8, 0, 3, 4, 5, 7};
    std::vector<QString> expectedNames;
    for (size_t i : order) expectedNames.push_back(table[i].name);
    EXPECT_EQ(names(s.folderSizes()), expectedNames);
    const std::map<QString, uint64_t> sizes = {{table[1].name, 300}, {table[6].name, 300}, {table[2].name, 100},
                                               {table[8].name, 50}};
    for (size_t k = 0; k < order.size(); ++k) {
        const auto& f = s.folderSizes()[k];
        const auto& t = table[order[k]];
        EXPECT_EQ(f.path, t.path);
        EXPECT_EQ(f.icon, t.icon);
        EXPECT_EQ(f.size, sizes.count(f.name) ? sizes.at(f.name) : 0u) << f.name.toStdString();
    }
    EXPECT_EQ(table[1].path, home + "/Downloads");
    EXPECT_EQ(table[0].path, "/Applications");
    // Each folder's size is published as it is measured, so at least nine changed signals arrive
    // in one refresh.
    EXPECT_GE(changes, 9);  // sizes are published as they come
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(s.driveName(), QStringLiteral("Disk One"));
    EXPECT_FALSE(s.isSSD());
    EXPECT_EQ(s.totalDiskSpace(), 1000u);
    // Used is total minus free: 1000 − 400 = 600, which is 60% of 1000.
    EXPECT_EQ(s.usedDiskSpace(), 600u);
    EXPECT_DOUBLE_EQ(s.usagePercent(), 60.0);
}

// Each row adds its Linux counterparts: Library/Caches plus .cache (14 + 286 = 300), Movies plus
// Videos, and the user-dirs entries for Documents and Desktop. An entry naming the place itself,
// or a folder inside it such as Pictures/Camera, is not counted twice (30 + 5 = 35). An entry
// naming a missing folder, such as Musique, is not listed.
TEST(DiskHealthService, EachPlaceIsMeasuredWithItsLinuxCounterpartsEachFolderOnce)
{
    const std::string home = TestEnvironment::home();
    TestEnvironment::writeFile(home + "/.config/user-dirs.dirs",
                               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"        // the place itself
                               "XDG_PICTURES_DIR=\"$HOME/Pictures/Camera\"\n"  // inside the place
                               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                               "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                               "XDG_MUSIC_DIR=\"$HOME/Musique\"\n");          // not there
    TestEnvironment::writeFile(home + "/.cache/fontconfig/cache-1", std::string(286, 'c'));
    TestEnvironment::writeFile(home + "/Library/Caches/c.db", std::string(14, 'l'));
    TestEnvironment::writeFile(home + "/Videos/clip.mp4", std::string(114, 'v'));
    TestEnvironment::writeFile(home + "/Downloads/a.zip", std::string(40, 'd'));
    TestEnvironment::writeFile(home + "/Pictures/Camera/p.jpg", std::string(30, 'p'));
    TestEnvironment::writeFile(home + "/Pictures/other.png", std::string(5, 'p'));
    TestEnvironment::writeFile(home + "/Documents/a.txt", std::string(7, 'd'));
    TestEnvironment::writeFile(home + "/Dokumente/b.txt", std::string(11, 'd'));
    TestEnvironment::writeFile(home + "/Bureau/note.txt", std::string(3, 'b'));
    TestEnvironment::writeFile(home + "/Developer/x.c", std::string(2, 'x'));

    // A row's path is the first of its folders that exists, or the first when none does. That is
    // why Movies shows Videos and Desktop shows Bureau. The zero rows keep table order,
    // Applications before Music.
    const struct {
        const char* name;
        std::string path;
        std::vector<std::string> folders;
        uint64_t size;
    } expected[] = {
        {"Library/Caches", home + "/Library/Caches", {home + "/Library/Caches", home + "/.cache"}, 300},
        {"Movies", home + "/Videos", {home + "/Movies", home + "/Videos"}, 114},
        {"Downloads", home + "/Downloads", {home + "/Downloads"}, 40},
        {"Pictures", home + "/Pictures", {home + "/Pictures"}, 35},
        {"Documents", home + "/Documents", {home + "/Documents", home + "/Dokumente"}, 18},
        {"Desktop", home + "/Bureau", {home + "/Desktop", home + "/Bureau"}, 3},
        {"Developer", home + "/Developer", {home + "/Developer"}, 2},
        {"Applications", "/Applications", {"/Applications"}, 0},
        {"Music", home + "/Music", {home + "/Music"}, 0},
    };

    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    measureWithTheRealRoutine(platform, s);
    refreshAndWait(s, false);
    ASSERT_EQ(s.folderSizes().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const auto& f = s.folderSizes()[i];
        const auto& e = expected[i];
        EXPECT_EQ(f.name, QString::fromUtf8(e.name));
        EXPECT_EQ(f.path, e.path) << e.name;
        EXPECT_EQ(f.folders, e.folders) << e.name;
        EXPECT_EQ(f.size, e.size) << e.name;
    }
}

// ~/Videos and ~/.cache kept on another disk: the row measures where the link leads, once, while
// the folder routine itself still follows no link.
TEST(DiskHealthService, ACounterpartThatIsALinkIsMeasuredWhereItLeads)
{
    const std::string home = TestEnvironment::home();
    // A scratch folder outside the home stands in for the other disk.
    const std::string disk = TestEnvironment::scratch("other-disk");
    TestEnvironment::writeFile(disk + "/Videos/film.mkv", std::string(900, 'v'));
    TestEnvironment::writeFile(disk + "/cache/thumbnails/t.png", std::string(70, 'c'));
    TestEnvironment::writeFile(home + "/Library/Caches/c.db", std::string(5, 'l'));
    ASSERT_EQ(::symlink((disk + "/Videos").c_str(), (home + "/Videos").c_str()), 0);
    ASSERT_EQ(::symlink((disk + "/cache").c_str(), (home + "/.cache").c_str()), 0);
    // The folder routine itself does not follow the link, so measuring the link path gives 0.
    EXPECT_EQ(DiskHealthService::calculateFolderSize(home + "/Videos"), 0u);

    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    measureWithTheRealRoutine(platform, s);
    refreshAndWait(s, false);
    // Each link is listed by its resolved target and counted there once: 900 for the videos, and 5
    // + 70 = 75 for the caches.
    const std::map<QString, std::pair<std::vector<std::string>, uint64_t>> expected = {
        {"Movies", {{home + "/Movies", Paths::resolved(disk + "/Videos")}, 900}},
        {"Library/Caches", {{home + "/Library/Caches", Paths::resolved(disk + "/cache")}, 75}},
    };
    for (const auto& f : s.folderSizes()) {
        const auto it = expected.find(f.name);
        if (it == expected.end()) continue;
        EXPECT_EQ(f.folders, it->second.first) << f.name.toStdString();
        EXPECT_EQ(f.size, it->second.second) << f.name.toStdString();
    }
    // The reveal still opens the place the user knows.
    EXPECT_EQ(DiskHealthService::folderList()[5].path, home + "/Videos");
}

// A refresh within 300 seconds of the last full one is answered from the cache unless forced. At
// 299 seconds it is still cached and at 300 a new report is fetched; the forced refresh restarts
// the window.
TEST(DiskHealthService, CachesAFullRefreshForFiveMinutesUnlessForced)
{
    ManualClock clock;
    // The service reads time from the shared clock, so the manual clock controls its cache age.
    Clock::setShared(&clock);
    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    platform.install(s);

    refreshAndWait(s, false);
    ASSERT_EQ(platform.reportCalls, 1);
    EXPECT_EQ(s.lastRefresh(), clock.now());

    const struct {
        const char* label;
        double advance;
        bool force;
        int reportCalls;
    } steps[] = {
        {"10 s later", 10, false, 1},
        {"forced", 0, true, 2},
        {"299 s after the forced one", 299, false, 2},
        {"300 s after it", 1, false, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        clock.advance(step.advance);
        // Free space changes with every step (100 plus the report count), so a refresh that really
        // ran shows a new figure.
        platform.space = DiskHealthService::SpaceFigures{2000, 100 + static_cast<uint64_t>(platform.reportCalls)};
        int changes = 0;
        const auto c = QObject::connect(&s, &DiskHealthService::changed, [&] { ++changes; });
        // A step whose expected report count is the current one must not fetch, which means it was
        // answered from the cache.
        const bool cached = step.reportCalls == platform.reportCalls;
        bool done = false;
        s.refresh(step.force, nullptr, [&] { done = true; });
        if (cached) {
            // A cached answer calls the completion at once, before refresh returns, and emits no
            // change.
            EXPECT_TRUE(done);  // answered at once
            EXPECT_EQ(changes, 0);
            EXPECT_FALSE(s.isScanning());
        } else {
            EXPECT_TRUE(s.isScanning());
            ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
            EXPECT_EQ(s.freeDiskSpace(), platform.space->free.value());
        }
        EXPECT_EQ(platform.reportCalls, step.reportCalls);
        QObject::disconnect(c);
    }

    // A last refresh dated in the future also counts as fresh.
    clock.setNow(clock.now().addingSeconds(-1000));
    s.refresh(false);
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(platform.reportCalls, 3);
}

TEST(DiskHealthService, AFailedReportLeavesUnknownAndAnUnusableOneChangesNothing)
{
    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    platform.install(s);

    // First a report without "physical_drive": the defaults stay.
    platform.report = R"({"SPStorageDataType":[{"_name":"Macintosh HD"}]})";
    refreshAndWait(s, false);
    EXPECT_EQ(s.smartStatus(), DiskHealthService::kUnknown);
    EXPECT_TRUE(s.driveName().isEmpty());
    EXPECT_TRUE(s.driveProtocol().isEmpty());
    EXPECT_TRUE(s.isSSD());

    platform.report = kVerifiedReport;
    refreshAndWait(s, true);
    EXPECT_EQ(s.smartStatus(), QStringLiteral("Verified"));

    // Text that does not parse as JSON leaves all earlier values in place.
    platform.report = "not json";
    refreshAndWait(s, true);
    EXPECT_EQ(s.smartStatus(), QStringLiteral("Verified"));
    EXPECT_EQ(s.driveName(), QStringLiteral("Disk One"));

    // A report that cannot be produced resets the status only.
    platform.report = std::nullopt;
    refreshAndWait(s, true);
    EXPECT_EQ(s.smartStatus(), DiskHealthService::kUnknown);
    EXPECT_EQ(s.driveName(), QStringLiteral("Disk One"));
    EXPECT_EQ(s.driveProtocol(), QStringLiteral("SATA"));
    EXPECT_FALSE(s.isSSD());
    EXPECT_FALSE(s.isScanning());
}

// With queued tasks, the test decides when each measurement runs. It holds back the first
// refresh's nine measurements until the forced second refresh has started, then runs them in the
// middle of the second's.
TEST(DiskHealthService, AnOverlappingRefreshNeverTakesTheOlderOnesSizes)
{
    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    platform.queued = true;
    uint64_t base = 0;  // read when a measurement runs
    platform.folderSize = [&](const std::string& path) { return base + path.size(); };
    platform.install(s);
    int firstDone = 0, secondDone = 0;

    s.refresh(false, nullptr, [&] { ++firstDone; });
    platform.runTasks(1);  // the first refresh's report
    // Once the report task has run, one measurement per folder is queued: nine in all.
    ASSERT_EQ(platform.tasks.size(), 9u);
    std::deque<std::function<void()>> firstMeasurements;
    // The first refresh's measurements are taken out of the queue so that runTasks reaches only
    // the second's.
    firstMeasurements.swap(platform.tasks);

    s.refresh(true, nullptr, [&] { ++secondDone; });
    platform.runTasks(1);
    ASSERT_EQ(platform.tasks.size(), 9u);
    const std::vector<DiskHealthService::FolderInfo> secondList = s.folderSizes();

    // The first refresh's measurements finish late, in the middle of the second's. Each batch
    // measures with its own base so a size shows which batch it came from.
    base = 3000;
    platform.runTasks(4);
    base = 1000;
    // These stale results carry base 1000. The check below shows none of them was taken.
    for (auto& task : firstMeasurements) task();
    QCoreApplication::processEvents();
    // Five of the second refresh's measurements are still waiting, so it is still scanning.
    EXPECT_TRUE(s.isScanning());
    for (const auto& f : s.folderSizes()) EXPECT_TRUE(f.size == 0 || f.size == 3000 + f.path.size()) << f.path;
    base = 5000;
    platform.runTasks(5);
    EXPECT_FALSE(s.isScanning());

    // Every entry carries its own folder's size from the second refresh.
    ASSERT_EQ(s.folderSizes().size(), 9u);
    int early = 0;
    for (const auto& f : s.folderSizes()) {
        // Four sizes come from the base-3000 batch and five from the base-5000 one. Every id
        // matches one in the second refresh's list.
        const bool fromEarlyFour = f.size == 3000 + f.path.size();
        early += fromEarlyFour;
        EXPECT_TRUE(fromEarlyFour || f.size == 5000 + f.path.size()) << f.path << " " << f.size;
        EXPECT_TRUE(std::any_of(secondList.begin(), secondList.end(), [&](const auto& g) { return g.id == f.id; }));
    }
    EXPECT_EQ(early, 4);
    // The final list is still sorted largest first.
    for (size_t i = 1; i < s.folderSizes().size(); ++i) EXPECT_GE(s.folderSizes()[i - 1].size, s.folderSizes()[i].size);
    // Both callers hear of the end once, when the current refresh ends.
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1);
}

TEST(DiskHealthService, DiskSpaceChangedRefreshesOnlyTheSpace)
{
    ManualClock clock;
    Clock::setShared(&clock);
    DiskHealthService& s = DiskHealthService::shared();
    FakePlatform platform;
    // Sizes equal the path length, so they are fixed and differ from folder to folder.
    platform.folderSize = [](const std::string& path) { return uint64_t(path.size()); };
    platform.install(s);
    refreshAndWait(s, false);
    const auto before = s.folderSizes();
    const auto refreshedAt = s.lastRefresh();
    clock.advance(1);

    platform.space = DiskHealthService::SpaceFigures{1000, 250};
    platform.report = R"({"SPStorageDataType":[{"physical_drive":{"device_name":"Other"}}]})";
    // The notification triggers a refresh of the space figures only: no report is fetched,
    // lastRefresh stays as it was and the folder order is unchanged.
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    // Waits until the new free figure of 250 has reached the service, giving a used space of 1000
    // − 250 = 750.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return s.freeDiskSpace() == 250; }));
    EXPECT_EQ(s.usedDiskSpace(), 750u);
    EXPECT_EQ(s.driveName(), QStringLiteral("Disk One"));
    EXPECT_EQ(s.lastRefresh(), refreshedAt);
    EXPECT_EQ(platform.reportCalls, 1);
    ASSERT_EQ(s.folderSizes().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s.folderSizes()[i].id, before[i].id);

    // A failed query changes nothing; a missing figure leaves its own value.
    platform.space = std::nullopt;
    // A failed query keeps the previous figures.
    s.refreshFreeSpace();
    EXPECT_EQ(s.freeDiskSpace(), 250u);
    // A missing total keeps the old 1000 while the free figure is updated to 900.
    platform.space = DiskHealthService::SpaceFigures{std::nullopt, 900};
    s.refreshFreeSpace();
    EXPECT_EQ(s.totalDiskSpace(), 1000u);
    EXPECT_EQ(s.freeDiskSpace(), 900u);
    // With free reported above total, used clamps to 0 instead of wrapping round as an unsigned
    // value.
    platform.space = DiskHealthService::SpaceFigures{1000, 1200};  // free reported above total
    s.refreshFreeSpace();
    EXPECT_EQ(s.usedDiskSpace(), 0u);
    EXPECT_EQ(s.usagePercent(), 0.0);

    // A full refresh whose query fails publishes zeros.
    platform.space = std::nullopt;
    // Unlike the space-only refresh, a full refresh whose space query fails publishes zeros rather
    // than keeping the old figures.
    refreshAndWait(s, true);
    EXPECT_EQ(s.totalDiskSpace(), 0u);
    EXPECT_EQ(s.freeDiskSpace(), 0u);
}
