// A run that starts while another still owns the store (a run that is quitting finishes its batch):
// what it asks of the store waits, holds up the end of the process, and is carried out once the
// store is free; a quit that asks to stop first leaves the files as they were and names each item in
// the log; the store never keeps its process from ending. And across two processes: a start while
// the first run is quitting opens as usual, and the quitting run's batch is whole.
#include "QuarantineTestSupport.h"

#include "foundation/AppLifetime.h"
#include "foundation/Paths.h"
#include "platform/RunningInstance.h"
#include "quarantine/QuarantineService.h"
#include "support/HeldElsewhere.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace QuarantineTest;
using namespace std::chrono_literals;
using TestEnvironment::writeFile;

namespace {
const QString kDeletion = QStringLiteral("com.tarnby.app.delete");

std::string storeFolder() { return TestEnvironment::home() + "/" + QuarantineService::kFolderName; }

std::vector<std::string> files(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) paths.push_back(writeFile(folder + "/f" + std::to_string(i), "file " + std::to_string(i)));
    return paths;
}

// Puts the process back as it was before a staged quit.
struct QuitStaging {
    QuitStaging(std::chrono::milliseconds grace, std::chrono::milliseconds limit) { AppLifetime::resetForTests(grace, limit); }
    ~QuitStaging() { AppLifetime::resetForTests(); }
};

RunningInstance::Config instanceConfig()
{
    RunningInstance::Config c;
    c.home = TestEnvironment::home();
    c.dataFolder = TestEnvironment::home() + "/.local/share/MirelsCleaner";
    c.answerWithin = std::chrono::milliseconds(TestEnvironment::kHangMs);
    return c;
}
}  // namespace

TEST(QuarantineSecondRun, WhatIsAskedWhileAnotherRunOwnsTheStoreWaitsThenIsDone)
{
    HeldElsewhere quitting(storeFolder());
    ASSERT_TRUE(quitting.held());
    const std::vector<std::string> paths = files(TestEnvironment::scratch("chosen"), 3);
    QuarantineService store(storeFolder());
    const QFuture<QuarantineService::QuarantineResult> moved = store.quarantine(paths, QStringLiteral("Tests"));
    QCoreApplication::processEvents();

    // Nothing moves while the other run owns the store, and the end of the process would wait.
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(moved.isFinished());
    EXPECT_EQ(AppLifetime::heldCount(), 1);
    for (const std::string& path : paths) EXPECT_TRUE(Paths::exists(path));

    quitting.letGo();
    ASSERT_TRUE(waitFor(moved));
    EXPECT_EQ(moved.result().moved, 3);
    EXPECT_EQ(store.items().size(), 3u);
    for (const std::string& path : paths) EXPECT_FALSE(Paths::exists(path));
    EXPECT_EQ(AppLifetime::heldCount(), 0);
}

TEST(QuarantineSecondRun, AQuitThatAsksToStopFirstLeavesTheFilesAndNamesEachItem)
{
    HeldElsewhere quitting(storeFolder());
    const std::vector<std::string> paths = files(TestEnvironment::scratch("chosen"), 2);
    QuarantineItem record;
    record.originalPath = TestEnvironment::home() + "/Documents/kept.txt";
    record.quarantinePath = storeFolder() + "/0000ABCD_kept.txt";
    LogCapture log;
    {
        QuarantineService store(storeFolder());
        const QFuture<QuarantineService::QuarantineResult> moved = store.quarantine(paths, QStringLiteral("Tests"));
        const QFuture<bool> restored = store.restore(record);
        QCoreApplication::processEvents();
        ASSERT_EQ(AppLifetime::heldCount(), 2);

        // No grace: the stop is asked for at once, while the other run still owns the store.
        const QuitStaging staging(0ms, 1h);
        AppLifetime::finish();
        EXPECT_EQ(AppLifetime::heldCount(), 0);
        EXPECT_FALSE(store.isLoaded());
        EXPECT_TRUE(moved.isCanceled());
        EXPECT_TRUE(restored.isCanceled());
    }  // and the store goes without waiting for the other run
    for (const std::string& path : paths) {
        EXPECT_TRUE(Paths::exists(path));
        EXPECT_TRUE(log.contains(kDeletion, QStringLiteral("move into the quarantine %1").arg(Paths::display(path)))) << path;
    }
    EXPECT_TRUE(log.contains(kDeletion, QStringLiteral("restore %1").arg(Paths::display(record.originalPath))));
    EXPECT_TRUE(quitting.held());
}

TEST(QuarantineSecondRun, AQuitDuringTheWaitCarriesTheActionOutWhenTheStoreIsFreeInTime)
{
    HeldElsewhere quitting(storeFolder());
    const std::vector<std::string> paths = files(TestEnvironment::scratch("chosen"), 2);
    QuarantineService store(storeFolder());
    const QFuture<QuarantineService::QuarantineResult> moved = store.quarantine(paths, QStringLiteral("Tests"));
    QCoreApplication::processEvents();

    // The other run lets go once this one's quit has begun, well within its grace.
    const QuitStaging staging(1h, 1h);
    std::thread otherRun([&quitting] {
        while (!AppLifetime::isQuitting()) std::this_thread::yield();
        quitting.letGo();
    });
    AppLifetime::finish();
    otherRun.join();
    ASSERT_TRUE(moved.isFinished() && moved.resultCount() == 1);
    EXPECT_EQ(moved.result().moved, 2);
    for (const std::string& path : paths) EXPECT_FALSE(Paths::exists(path));
    EXPECT_EQ(store.items().size(), 2u);
}

TEST(QuarantineSecondRun, AStartWhileTheFirstRunIsQuittingOpensAndTheQuittingBatchIsWhole)
{
    constexpr int kBatch = 12;
    const std::string base = TestEnvironment::scratch("runs");
    const std::string chosen = base + "/chosen";
    if (TestEnvironment::childRole() == "first") {
        // The first run: the running app, with its store, in the middle of a batch when it quits.
        RunningInstance instance(instanceConfig());
        if (instance.start() != RunningInstance::Start::running) ::_exit(2);
        QuarantineService store(storeFolder());
        waitLoaded(store);
        std::atomic<bool> paused = false;
        FileOperations::setStepHookForTests([&](FileOperations::Step step, const std::string& path) {
            if (step != FileOperations::Step::checked || path != chosen + "/f3") return;
            paused = true;
            TestEnvironment::waitForFile(base + "/go");
        });
        std::vector<WalkedItem> items;
        for (int i = 0; i < kBatch; ++i) items.push_back(*WalkedItem::ofPath(chosen + "/f" + std::to_string(i)));
        const QFuture<QuarantineService::QuarantineResult> batch = store.quarantineWalked(items, QStringLiteral("Tests"));
        if (!TestEnvironment::waitUntil([&] { return paused.load(); })) ::_exit(3);
        AppLifetime::beginQuit();
        writeFile(base + "/quitting", instance.isRunningApp() ? "still the running app" : "");
        TestEnvironment::waitUntil([&] { return batch.isFinished(); });
        ::_exit(batch.isFinished() && batch.result().moved == kBatch ? 0 : 1);
    }
    files(chosen, kBatch);
    const std::string mine = writeFile(base + "/mine.txt", "mine");
    const pid_t first = TestEnvironment::spawnChild("first");
    ASSERT_TRUE(TestEnvironment::waitUntil([&] { return Paths::exists(base + "/quitting"); }));
    EXPECT_EQ(readFile(base + "/quitting"), "") << "a quitting run is still the running app";

    // This start is not handed over to the quitting run: it opens, and its store waits.
    RunningInstance instance(instanceConfig());
    EXPECT_EQ(instance.start(), RunningInstance::Start::running);
    QuarantineService store(storeFolder());
    const QFuture<QuarantineService::QuarantineResult> moved = store.quarantine({mine}, QStringLiteral("Mine"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.isLoaded());
    EXPECT_FALSE(moved.isFinished());

    writeFile(base + "/go", "");
    int status = 0;
    ::waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(waitFor(moved));
    EXPECT_EQ(moved.result().moved, 1);

    // Every item of the quitting run's batch is in the store once, with its record.
    EXPECT_TRUE(entriesOf(chosen).empty());
    ASSERT_EQ(store.items().size(), size_t(kBatch) + 1);
    std::vector<std::string> stored;
    for (const QuarantineItem& item : store.items()) {
        EXPECT_TRUE(Paths::exists(item.quarantinePath)) << item.originalPath;
        stored.push_back(Paths::lastComponent(item.quarantinePath));
    }
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(storeItems(store.quarantineDir()), stored);
    EXPECT_EQ(store.unrecordedItemCount(), 0);
}
