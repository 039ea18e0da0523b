// The system monitor on fake sources, the listing parser, and the sampler over a fixture /proc.
#include "ProcFixture.h"

#include "foundation/AppSettings.h"
#include "foundation/NotificationCenter.h"
#include "foundation/ShellRunner.h"
#include "platform/ProcessSampler.h"
#include "platform/ProcessTable.h"
#include "startup/ProcessMonitorService.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <deque>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Item = ProcessMonitorService::ProcessInfoItem;
// Decimal gigabytes, so the disk figures below give round percentages.
constexpr uint64_t GB = 1000ull * 1000 * 1000;

// The platform as the test sets it; background tasks wait until the test runs them.
struct FakeSources {
    // 200 of 500 units free; the memory text has 250 of 1000 kB available, which is 75 % used.
    std::optional<ProcessMonitorService::SpaceFigures> space = ProcessMonitorService::SpaceFigures{500 * GB, 200 * GB};
    std::optional<std::string> meminfo = std::string("MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n");
    std::string listing = "  PID  %CPU %MEM COMM\n  312  45.0  1.2 Acme Sync Agent\n";
    bool listingFails = false;
    int listings = 0;
    // Background work queued by the service; nothing runs until drain or step is called, so each
    // test decides when the work happens.
    std::deque<std::function<void()>> tasks;

    ProcessMonitorService::Sources sources()
    {
        // Counts each listing run, so tests can check how many refreshes actually read the process
        // list.
        return {[this] { return space; }, [this] { return meminfo; },
                [this] {
                    ++listings;
                    // A failing listing throws the same error type the shell runner raises.
                    if (listingFails) throw ShellRunner::CommandError("/bin/ps", "no");
                    return listing;
                },
                [this](std::function<void()> task) { tasks.push_back(std::move(task)); }};
    }
    // Runs waiting tasks (and the main-thread steps they post) until none is left.
    void drain()
    {
        // Up to ten rounds, because a task can post a main-thread step that queues another task;
        // processEvents delivers those posts between rounds.
        for (int round = 0; round < 10; ++round) {
            while (!tasks.empty()) {
                auto task = std::move(tasks.front());
                tasks.pop_front();
                task();
            }
            QCoreApplication::processEvents();
        }
    }
    // Runs exactly the first waiting task and delivers what it posts.
    void step()
    {
        // Running one task at a time lets a test see what the service publishes between its
        // stages.
        ASSERT_FALSE(tasks.empty());
        auto task = std::move(tasks.front());
        tasks.pop_front();
        task();
        QCoreApplication::processEvents();
    }
};

}  // namespace

// The first line is skipped whatever it holds; a line must have a numeric pid, a numeric CPU
// figure, a memory figure and a name, or it is skipped; at most the requested number of rows is
// kept.
TEST(ProcessMonitorParse, ListingTable)
{
    const std::string header = "  PID  %CPU %MEM COMM\n";
    std::string seven = header;
    for (int i = 1; i <= 7; ++i) seven += "  " + std::to_string(100 + i) + "  " + std::to_string(10 - i) + ".0  0.1 p" + std::to_string(i) + "\n";
    // Pids xx, 104 (too few fields) and 105 (bad CPU figure) are skipped, so 106, 107 and 108 fill
    // the five places after 101 and 103.
    std::string malformed = header + "  101  9.0  0.1 p1\n  xx  8.0  0.1 bad\n" + "  103  7.0  0.1 p3\n  104  6.0\n" +
                            "  105  x.5  0.1 bad\n  106  5.0  0.1 p6\n  107  4.0  0.1 p7\n  108  3.0  0.1 p8\n  109  2.0  0.1 p9\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> pids;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"header only", header, {}},
        {"seven good lines: the first five", seven, {101, 102, 103, 104, 105}},
        {"bad lines skipped, later good lines fill up", malformed, {101, 103, 106, 107, 108}},
        {"whatever the header says", "anything\n7 1.5 2.5 x\n", {7}},
    };
    for (const Case& c : cases) {
        std::vector<int> pids;
        for (const Item& item : ProcessMonitorService::parseTopProcesses(c.text, 5)) pids.push_back(item.pid);
        EXPECT_EQ(pids, c.pids) << c.what;
    }

    const auto items = ProcessMonitorService::parseTopProcesses(header + "   312  45.0  1.2 Acme Sync Agent\n", 5);
    ASSERT_EQ(items.size(), 1u);
    // A name with spaces is kept whole, from the fourth field to the end of the line.
    EXPECT_EQ(items[0], (Item{312, QStringLiteral("Acme Sync Agent"), 45.0, 1.2}));
}

// The figure is (MemTotal - MemAvailable) / MemTotal: 16000000 total and 4000000 available gives
// 75 %; a missing line, a zero total or more available than total gives no figure.
TEST(ProcessMonitorMemory, MeminfoTable)
{
    struct Case {
        const char* text;
        std::optional<double> percent;
    };
    const Case cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  1 kB\nMemAvailable:    4000000 kB\n", 75.0},
        {"MemAvailable: 10 kB\nMemTotal: 40 kB\n", 75.0},  // any order
        {"MemTotal: 40 kB\nMemAvailable: 40 kB\n", 0.0},
        // No figure rather than a made-up one.
        {"MemTotal: 100 kB\nMemFree: 60 kB\n", std::nullopt},  // no MemAvailable
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", std::nullopt},
        {"MemTotal: 10 kB\nMemAvailable: 20 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessMonitorService::memoryUsedPercentOf(c.text), c.percent) << c.text;
}

// Free space counts as low only below the threshold, and the threshold is read from the settings
// on each call.
TEST(ProcessMonitor, DiskLowIsStrictAndReadsTheSettingEveryTime)
{
    FakeSources fake;
    ProcessMonitorService monitor(fake.sources());
    EXPECT_FALSE(monitor.isDiskLow());  // nothing read yet
    EXPECT_EQ(monitor.diskFreePercent(), 0.0);

    AppSettings::shared().setLowDiskThresholdPercent(10);
    fake.space = ProcessMonitorService::SpaceFigures{500 * GB, 50 * GB};
    monitor.refresh();
    fake.drain();
    // 50 of 500 is exactly 10 %, which is not below a threshold of 10.
    EXPECT_DOUBLE_EQ(monitor.diskFreePercent(), 10.0);
    EXPECT_FALSE(monitor.isDiskLow());
    AppSettings::shared().setLowDiskThresholdPercent(11);
    // Raising the threshold to 11 makes the stored 10 % low at once.
    EXPECT_TRUE(monitor.isDiskLow());  // no refresh needed

    AppSettings::shared().setLowDiskThresholdPercent(10);
    // 49 of 500 is 9.8 %, below 10.
    fake.space = ProcessMonitorService::SpaceFigures{500 * GB, 49 * GB};
    monitor.refresh();
    fake.drain();
    EXPECT_TRUE(monitor.isDiskLow());
}

// A refresh publishes disk and memory first, then the process list, and emits changed only when
// something differs.
TEST(ProcessMonitor, FiguresPublishFirstAndOnlyOnChangeThenTheList)
{
    FakeSources fake;
    ProcessMonitorService monitor(fake.sources());
    QSignalSpy changes(&monitor, &ProcessMonitorService::changed);
    bool done = false;
    monitor.refresh(nullptr, [&] { done = true; });
    EXPECT_TRUE(monitor.isRefreshing());

    // The first task reads disk and memory and posts them; the process list is a second task.
    fake.step();  // disk and memory read, published on the main thread
    EXPECT_EQ(monitor.diskTotalBytes(), 500 * GB);
    EXPECT_EQ(monitor.diskFreeBytes(), 200 * GB);
    EXPECT_EQ(monitor.memoryUsedPercent(), 75.0);
    EXPECT_TRUE(monitor.topProcesses().empty());  // the list is still being read
    EXPECT_FALSE(done);
    EXPECT_EQ(changes.size(), 1);

    fake.step();
    ASSERT_EQ(monitor.topProcesses().size(), 1u);
    EXPECT_TRUE(done);
    EXPECT_FALSE(monitor.isRefreshing());
    EXPECT_EQ(changes.size(), 2);

    // Unchanged figures: only the list is published again.
    changes.clear();
    monitor.refresh();
    fake.drain();
    // Disk and memory read the same as last time, so the one change is the list.
    EXPECT_EQ(changes.size(), 1);

    // A failed listing keeps the list; an unreadable meminfo leaves no memory figure; an unreadable
    // disk keeps its figures.
    fake.listingFails = true;
    fake.meminfo.reset();
    fake.space.reset();
    monitor.refresh();
    fake.drain();
    EXPECT_EQ(monitor.topProcesses().size(), 1u);
    // With no meminfo text the memory figure is cleared, while the disk figures and the list from
    // earlier are kept.
    EXPECT_FALSE(monitor.memoryUsedPercent());
    EXPECT_EQ(monitor.diskTotalBytes(), 500 * GB);
    EXPECT_FALSE(monitor.isRefreshing());
}

// A refresh asked for while one is running does not start another; its completion runs when the
// running one ends.
TEST(ProcessMonitor, ASecondRefreshWaitsForTheRunningOneAndRunsNoListing)
{
    FakeSources fake;
    ProcessMonitorService monitor(fake.sources());
    EXPECT_FALSE(monitor.memoryUsedPercent());  // nothing read yet
    int firstDone = 0, secondDone = 0;
    monitor.refresh(nullptr, [&] { ++firstDone; });
    monitor.refresh(nullptr, [&] {
        ++secondDone;
        // What it reads was measured by the refresh it waited for.
        EXPECT_EQ(monitor.memoryUsedPercent(), 75.0);
    });
    EXPECT_EQ(secondDone, 0);
    fake.drain();
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 1);
    // Both completions ran but the listing source ran only once.
    EXPECT_EQ(fake.listings, 1);

    // A done whose context is gone is dropped.
    auto* context = new QObject;
    bool ran = false;
    monitor.refresh(context, [&] { ran = true; });
    delete context;
    fake.drain();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(monitor.isRefreshing());
}

// A disk-space notification starts a refresh, and one that arrives while a refresh runs starts
// none.
TEST(ProcessMonitor, DiskSpaceChangedStartsOneRefresh)
{
    FakeSources fake;
    ProcessMonitorService monitor(fake.sources());
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    QCoreApplication::processEvents();
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);  // while it runs: returns at once
    QCoreApplication::processEvents();
    fake.drain();
    // The second post arrived while the first refresh was still queued, so only one listing ran.
    EXPECT_EQ(fake.listings, 1);
    EXPECT_EQ(monitor.diskTotalBytes(), 500 * GB);
}

// Built with no sources, the monitor reads this machine's disk, memory and processes on real
// threads, so the test waits rather than draining.
TEST(ProcessMonitor, DefaultSourcesReadThisMachine)
{
    ProcessMonitorService monitor;
    bool done = false;
    monitor.refresh(nullptr, [&] { done = true; });
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return done; }));
    EXPECT_GT(monitor.diskTotalBytes(), 0u);
    ASSERT_TRUE(monitor.memoryUsedPercent());
    EXPECT_GT(*monitor.memoryUsedPercent(), 0.0);
    EXPECT_FALSE(monitor.topProcesses().empty());
}

// --- the sampler over a fixture /proc ----------------------------------------------------------

namespace {
// A clock for the sampler: the wait function records each requested delay and moves the time
// forward by it instead of sleeping.
struct ManualTiming {
    double now = 50.0;
    std::vector<double> waits;
    ProcessSampler::Timing timing()
    {
        return {[this] { return now; }, [this](double s) {
                    waits.push_back(s);
                    now += s;
                }};
    }
};
}  // namespace

// The sampler reads the stat files, waits, reads again, and prints rows in the listing format,
// busiest first.
TEST(ProcessSampler, MeasuresBetweenReadingsAndPrintsTheListerFormat)
{
    // Stat times are in clock ticks and resident size in pages, so the expected figures are built
    // from this machine's values.
    const uint64_t hz = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
    const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
    ProcFixture proc;
    // MemTotal such that 100 pages are 10 %.
    proc.meminfo("MemTotal: " + std::to_string(page * 1000 / 1024) + " kB\nMemAvailable: 1 kB\n");
    proc.process(10, "idle", 5, 5, 100, 100);
    proc.process(20, "busy worker", 0, 0, 200, 50);
    // A tab or newline in the name is printed as "?", so each process stays on one line.
    proc.process(30, "two\tlines\n(x)", 0, 0, 300, 0);
    // The byte that is not valid UTF-8 comes out as the replacement character; the valid accented
    // letter is kept.
    proc.process(40, "caf\xc3\xa9 \xff", 0, 0, 400, 0);

    // The first call reads twice, 0.2 s apart: pid 20 spends 0.1 s of CPU in between.
    ManualTiming time;
    ProcessSampler sampler(proc.root, {[&] { return time.now; }, [&](double s) {
                                           time.waits.push_back(s);
                                           time.now += s;
                                           // Between the two reads pid 20 gains hz/20 user and
                                           // hz/20 system ticks, 0.1 s in all, over the 0.2 s
                                           // wait: 50.0 %.
                                           proc.process(20, "busy worker", hz / 20, hz / 20, 200, 50);
                                       }});
    EXPECT_EQ(sampler.sample(), "  PID  %CPU %MEM COMM\n"
                                "   20  50.0  5.0 busy worker\n"
                                "   10   0.0 10.0 idle\n"
                                "   30   0.0  0.0 two?lines?(x)\n"
                                "   40   0.0  0.0 caf\xc3\xa9 \xef\xbf\xbd\n");
    // Only the first sample waits; the next one measures from this one.
    EXPECT_EQ(time.waits, std::vector<double>{0.2});

    // Later calls measure since the previous one, without waiting; a pid that came back with
    // another start time is a new process whose whole time falls in the interval.
    time.now += 2.0;
    // User ticks rise from hz/20 to 55/100 of hz, 0.5 s more, which is 25 % of 2.0 s.
    proc.process(20, "busy worker", hz * 55 / 100, hz / 20, 200, 50);  // 0.5 s more
    // A new start time means a new process, so all of its 0.5 s counts in the interval: 25 %,
    // tying with pid 20.
    proc.process(10, "idle", hz / 2, 0, 999, 100);                     // restarted, 0.5 s
    const auto rows = ProcessMonitorService::parseTopProcesses(sampler.sample(), 5);
    EXPECT_EQ(time.waits.size(), 1u);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].pid, 10);  // ties go by pid
    EXPECT_DOUBLE_EQ(rows[0].cpuPercent, 25.0);
    EXPECT_EQ(rows[1].pid, 20);
    EXPECT_DOUBLE_EQ(rows[1].cpuPercent, 25.0);
    EXPECT_EQ(rows[1].name, QStringLiteral("busy worker"));
}

TEST(ProcessTable, StatParsingAndMissingProc)
{
    ProcessTable::Process p;
    // The name runs from the first "(" to the last ")", so parentheses inside it are kept; the
    // fields after it are counted from the state letter.
    ASSERT_TRUE(ProcessTable::parseStat("42 (a (b) c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n", p));
    EXPECT_EQ(p.comm, "a (b) c");
    // utime 11 plus stime 12 are the 14th and 15th fields of the line.
    EXPECT_EQ(p.cpuTicks, 23u);
    // The start time is the 22nd field, 19 here; the resident pages are the 24th, 21.
    EXPECT_EQ(p.startTime, 19u);
    EXPECT_EQ(p.residentPages, 21u);
    // Too few fields after the name, and a name without parentheses, are both rejected.
    EXPECT_FALSE(ProcessTable::parseStat("42 (x) R 1 2", p));
    EXPECT_FALSE(ProcessTable::parseStat("42 x R", p));

    ManualTiming time;
    // A missing proc folder gives the header line alone rather than a failure.
    ProcessSampler sampler(TestEnvironment::scratch("empty") + "/none", time.timing());
    EXPECT_EQ(sampler.sample(), "  PID  %CPU %MEM COMM\n");
}
