// Results of work off the main thread come back once, and never to a receiver that went; the end
// of the process waits for the batches it holds, still delivering their results, asks them to stop
// once the grace period is over, and then, once the jobs of the shared pool are done, destroys the
// shared instances newest first.
#include "foundation/AppLifetime.h"
#include "foundation/MainThread.h"
#include "foundation/SharedInstances.h"
#include "support/Gate.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
void deliverPosted() { QCoreApplication::sendPostedEvents(); }

// Puts the process back as it was before a staged quit.
struct QuitStaging {
    explicit QuitStaging(std::chrono::milliseconds grace = AppLifetime::kGrace, std::chrono::milliseconds limit = AppLifetime::kLimit)
    {
        AppLifetime::resetForTests(grace, limit);
    }
    ~QuitStaging() { AppLifetime::resetForTests(); }
};

std::vector<int>& destroyed()
{
    static std::vector<int> order;
    return order;
}
template <int N>
struct Instance {
    ~Instance() { destroyed().push_back(N); }
    static Instance& shared() { return SharedHolder<Instance>::get([] { return new Instance; }); }
};
}  // namespace

TEST(MainThread, AHandoffRunsOnceOnTheMainThreadAndNeverAfterItsReceiverWent)
{
    // Two workers call two copies of one hand-off: it runs once, on the main thread.
    {
        auto receiver = std::make_unique<QObject>();
        std::vector<int> got;
        bool onMain = true;
        const MainThread::Handoff<int> back(receiver.get(), [&](int value) {
            onMain = onMain && MainThread::isMainThread();
            got.push_back(value);
        });
        std::thread a([back] { back(1); }), b([back] { back(2); });
        a.join();
        b.join();
        back(3);
        deliverPosted();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0] == 1 || got[0] == 2);
        EXPECT_TRUE(onMain);
    }
    // The receiver goes while the worker is still at work: what the worker hands over is dropped,
    // and whatever `apply` holds is let go.
    {
        auto receiver = std::make_unique<QObject>();
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> watch = held;
        bool ran = false;
        Gate working, receiverGone;
        std::thread worker([back = MainThread::Handoff<>(receiver.get(), [&ran, held] { ran = true; }), &working, &receiverGone] {
            working.open();
            receiverGone.pass();
            back();
        });
        held.reset();
        working.pass();
        receiver.reset();
        receiverGone.open();
        worker.join();
        deliverPosted();
        EXPECT_FALSE(ran);
        EXPECT_TRUE(watch.expired());
    }
    // Handed over first, receiver gone before the main thread gets to it: dropped as well.
    {
        auto receiver = std::make_unique<QObject>();
        bool ran = false;
        std::thread([back = MainThread::Handoff<>(receiver.get(), [&ran] { ran = true; })] { back(); }).join();
        receiver.reset();
        deliverPosted();
        EXPECT_FALSE(ran);
    }
}

TEST(AppLifetime, TheEndWaitsForHeldWorkDeliversItsResultsThenDestroysTheSharedNewestFirst)
{
    const QuitStaging staging;
    destroyed().clear();
    Instance<1>::shared();
    Instance<2>::shared();
    Instance<3>::shared();

    // A batch still at work when the event loop has ended: its result must still arrive.
    QObject receiver;
    bool delivered = false;
    Gate quitBegan;
    AppLifetime::Work work = AppLifetime::hold(QStringLiteral("a batch"));
    std::thread batch([back = MainThread::Handoff<>(&receiver, [&] { delivered = destroyed().empty(); }), work, &quitBegan]() mutable {
        quitBegan.pass();
        back();
        work.release();
    });
    work.release();
    AppLifetime::beginQuit();
    EXPECT_TRUE(AppLifetime::isQuitting());
    quitBegan.open();
    AppLifetime::finish();
    batch.join();

    EXPECT_TRUE(delivered) << "the result must reach the main thread before the services go";
    EXPECT_EQ(destroyed(), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(AppLifetime::heldCount(), 0);
}

TEST(AppLifetime, ABatchThatRunsOnPastTheGraceIsAskedToStop)
{
    const QuitStaging staging(std::chrono::milliseconds(0), std::chrono::hours(1));
    bool stopping = false;
    QObject::connect(&AppLifetime::notifier(), &AppLifetime::stopping, &AppLifetime::notifier(), [&] { stopping = true; });
    std::atomic<bool> sawStop = false;
    std::thread batch([work = AppLifetime::hold(QStringLiteral("a long batch")), &sawStop]() mutable {
        while (!AppLifetime::stopRequested()) std::this_thread::yield();
        sawStop = true;
        work.release();
    });
    AppLifetime::finish();
    batch.join();
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(stopping);
    QObject::disconnect(&AppLifetime::notifier(), &AppLifetime::stopping, &AppLifetime::notifier(), nullptr);
}

TEST(AppLifetime, TheStopComesAtTheEndOfTheGraceNotAtTheLimit)
{
    // A batch that runs until it is asked to stop, under an end with no practical limit. A timer may
    // wake the end a little before the grace is over; the stop must still come, not wait for the
    // limit. The batch gives up after a while only so that a missed stop fails instead of hanging.
    for (int round = 0; round < 20; ++round) {
        const QuitStaging staging(std::chrono::milliseconds(20), std::chrono::hours(1));
        std::atomic<bool> sawStop = false;
        std::thread batch([work = AppLifetime::hold(QStringLiteral("a long batch")), &sawStop]() mutable {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!AppLifetime::stopRequested() && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
            sawStop = AppLifetime::stopRequested();
            work.release();
        });
        AppLifetime::finish();
        batch.join();
        ASSERT_TRUE(sawStop) << "round " << round << ": the stop never came";
    }
}

TEST(AppLifetime, TheSharedInstancesGoOnlyOnceTheJobsOfTheSharedPoolAreDone)
{
    // A job of the shared pool uses a shared instance after the end has begun: the instance must
    // still be there, and go only after the job.
    struct Order {
        std::mutex mutex;
        std::vector<std::string> events;
        void add(std::string e)
        {
            const std::lock_guard lock(mutex);
            events.push_back(std::move(e));
        }
    };
    static auto order = std::make_shared<Order>();
    order->events.clear();
    struct Service {
        ~Service() { order->add("service gone"); }
        static Service& shared() { return SharedHolder<Service>::get([] { return new Service; }); }
        void use() { order->add("service used"); }
    };
    const QuitStaging staging(std::chrono::milliseconds(0), std::chrono::hours(1));
    Service& service = Service::shared();
    auto stopping = std::make_shared<Gate>();
    QObject context;
    QObject::connect(&AppLifetime::notifier(), &AppLifetime::stopping, &context, [stopping] { stopping->open(); });
    QThreadPool::globalInstance()->start([stopping, &service] {
        stopping->pass();
        service.use();
    });
    AppLifetime::finish();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(order->events, (std::vector<std::string>{"service used", "service gone"}));
}
