/*
 * Exercises process-wide services against a running Qt application. It checks that the activity
 * set signals only on real changes, that notification observers run on the main thread and stop
 * with their context object, that the palette's colours match their RGB values, and that log calls
 * carry category and level. It also checks that the manual clock runs actions in time order, and
 * that worker posts reach the main thread without a child process crashing when it exits under
 * them.
 */
#include "foundation/ActivityTracker.h"
#include "foundation/ColorPalette.h"
#include "foundation/Log.h"
#include "foundation/MainThread.h"
#include "foundation/NotificationCenter.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <sys/wait.h>
#include <thread>

// changed fires only when the set of active names actually changes: marking an absent name
// inactive, or an active one active again, emits nothing.
TEST(ActivityTracker, SetRules)
{
    ActivityTracker& t = ActivityTracker::shared();
    int changes = 0;
    QObject::connect(&t, &ActivityTracker::changed, [&] { ++changes; });
    t.setInactive("Duplicates");
    EXPECT_EQ(changes, 0);
    t.setActive("Smart Clean");
    t.setActive("Smart Clean");
    EXPECT_EQ(t.activeProcesses().size(), 1);
    EXPECT_EQ(changes, 1);
    t.setInactive("Smart Clean");
    EXPECT_FALSE(t.isActive("Smart Clean"));
    EXPECT_EQ(changes, 2);
}

TEST(NotificationCenter, ObserversRunOnTheMainThreadAndStopWithTheirContext)
{
    auto* context = new QObject;
    std::vector<bool> onMain;
    int menu = 0;
    NotificationCenter::shared().observe(Notifications::diskSpaceChanged, context,
                                         [&] { onMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread()); });
    NotificationCenter::shared().observe(Notifications::rescan, context, [&] { ++menu; });

    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    // A post made on the main thread calls its observers synchronously, so no event processing is
    // needed before the count is 1.
    EXPECT_EQ(onMain.size(), 1u);  // delivered at once on the main thread

    // A post from another thread is queued to the main thread, so the test waits for it instead of
    // checking at once.
    std::thread worker([] { NotificationCenter::shared().post(Notifications::diskSpaceChanged); });
    worker.join();
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return onMain.size() == 2; }));
    EXPECT_TRUE(onMain[1]);
    // An observer hears only its own notification; the rescan observer stays at zero.
    EXPECT_EQ(menu, 0);

    // Deleting the context ends its observations. processEvents then flushes anything queued, so a
    // late delivery would show in the count.
    delete context;
    NotificationCenter::shared().post(Notifications::diskSpaceChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(onMain.size(), 2u);
}

TEST(ColorPalette, HsbRowsMatchTheirRgbEquivalents)
{
    const struct {
        QColor color;
        double r, g, b;
    } cases[] = {
        {ColorPalette::accent(), 0.255, 0.5644, 0.85},
        {ColorPalette::danger(), 0.85, 0.255, 0.255},
        {ColorPalette::warning(), 0.9, 0.612, 0.18},
        {ColorPalette::success(), 0.225, 0.75, 0.2775},
        {ColorPalette::sidebarBackground(), 0.055, 0.055, 0.09},
    };
    for (const auto& c : cases) {
        // The 0.002 tolerance absorbs the rounding between the HSB definitions and the RGB figures
        // listed.
        EXPECT_NEAR(c.color.redF(), c.r, 0.002);
        EXPECT_NEAR(c.color.greenF(), c.g, 0.002);
        EXPECT_NEAR(c.color.blueF(), c.b, 0.002);
        EXPECT_EQ(c.color.alphaF(), 1.0);
    }
}

TEST(Log, CategoriesAndLevels)
{
    LogCapture capture;
    Log::info(Log::scanner(), "started");
    Log::notice(Log::deletion(), "blocked");
    Log::error(Log::perf(), "failed");
    ASSERT_EQ(capture.lines().size(), 3u);
    EXPECT_EQ(capture.lines()[0].category, QStringLiteral("com.tarnby.app.scanner"));
    EXPECT_EQ(capture.lines()[0].level, QtInfoMsg);
    EXPECT_EQ(capture.lines()[1].category, QStringLiteral("com.tarnby.app.delete"));
    // Notice is logged at Qt's warning level and error at critical level, since Qt has no notice
    // level of its own.
    EXPECT_EQ(capture.lines()[1].level, QtWarningMsg);
    EXPECT_EQ(capture.lines()[2].category, QStringLiteral("com.tarnby.app.performance"));
    EXPECT_EQ(capture.lines()[2].level, QtCriticalMsg);
}

TEST(ManualClock, RunsScheduledActionsInOrderAndHonoursCancel)
{
    ManualClock clock;
    QObject context;
    QStringList ran;
    // Actions are scheduled out of time order, and the one at 1.5 is cancelled before it is due.
    clock.schedule(2, &context, [&] { ran << "b"; });
    clock.schedule(1, &context, [&] { ran << "a"; });
    ScheduledToken c = clock.schedule(1.5, &context, [&] { ran << "cancelled"; });
    c.cancel();
    // Time is cumulative: 1.9 passes only the action at 1 and the cancelled one at 1.5. The next
    // 0.1 reaches 2 and runs "b".
    clock.advance(1.9);
    EXPECT_EQ(ran, QStringList{"a"});
    clock.advance(0.1);
    EXPECT_EQ(ran, (QStringList{"a", "b"}));
}

// A worker that nobody waits for may still be handing results over while the application goes:
// its posts arrive on the main thread while there is one, and the end of the process never
// meets a post to an application already destroyed.
TEST(MainThread, WorkersPostToTheApplicationUntilItGoes)
{
    // The same test binary is started as a child in this role. It leaves four detached threads
    // posting without end and returns, so the child's exit always meets posts still in flight.
    if (TestEnvironment::childRole() == "outlived") {
        // Returns with the workers still posting; the application is destroyed under them.
        for (int i = 0; i < 4; ++i)
            std::thread([] {
                for (;;) MainThread::post([] {});
            }).detach();
        return;
    }
    std::atomic<int> ran = 0;
    std::atomic<bool> onMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            MainThread::post([&] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread()) onMain = false;
                ++ran;
            });
    });
    worker.join();
    // All 100 posts must run, each on the main thread.
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return ran == 100; }));
    EXPECT_TRUE(onMain);

    // Twenty children, because a clash at exit may show only on some runs. Any crash or abnormal
    // end gives a status other than a normal exit with 0.
    for (int run = 0; run < 20; ++run) {
        const pid_t child = TestEnvironment::spawnChild("outlived");
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << run << ", status " << status;
    }
}
