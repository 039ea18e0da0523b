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
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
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
    // Handed over first, receiver gone before the main thread gets to it: dropped as well, and what
    // was handed over goes with the receiver (a lock it carries is free at once), as a call queued
    // to the receiver would.
    {
        auto receiver = std::make_unique<QObject>();
        auto carried = std::make_shared<int>(0);
        const std::weak_ptr<int> watch = carried;
        bool ran = false;
        std::thread([back = MainThread::Handoff<std::shared_ptr<int>>(receiver.get(), [&ran](std::shared_ptr<int>) { ran = true; }),
                     carried = std::move(carried)]() mutable { back(std::move(carried)); })
            .join();
        EXPECT_FALSE(watch.expired());
        receiver.reset();
        EXPECT_TRUE(watch.expired());
        deliverPosted();
        EXPECT_FALSE(ran);
    }
}

TEST(MainThread, OffMainHandsEachResultBackInALaterTurnInTheWorkersOrder)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QObject receiver;
    std::vector<std::string> got;
    bool onMain = true;
    const auto note = [&](std::string what) {
        onMain = onMain && MainThread::isMainThread();
        got.push_back(std::move(what));
    };

    // Three jobs queue behind a held first one; a fourth streams progress before its result.
    Gate held;
    MainThread::offMain(pool, &receiver, [&held] { held.pass(); return 1; }, [&](int v) { note(std::to_string(v)); });
    MainThread::offMain(pool, &receiver, [] { return 2; }, [&](int v) { note(std::to_string(v)); });
    MainThread::offMain(pool, &receiver, [] {}, [&] { note("void"); });
    const QPointer<QObject> guard(&receiver);
    MainThread::offMain(pool, &receiver, [guard, &note] {
        for (const char* step : {"p1", "p2"})
            MainThread::post([guard, &note, step] { if (guard) note(step); });
        return 3;
    }, [&](int v) { note(std::to_string(v)); });
    held.open();
    pool.waitForDone();
    EXPECT_TRUE(got.empty()) << "a result waits for the event loop, even when the work is done";
    deliverPosted();
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "void", "p1", "p2", "3"}));
    EXPECT_TRUE(onMain);
}

TEST(MainThread, OffMainDropsTheResultOfAReceiverThatWentWhileItsWorkRan)
{
    QThreadPool pool;
    auto receiver = std::make_unique<QObject>();
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    bool ran = false;
    Gate working, receiverGone;
    MainThread::offMain(pool, receiver.get(), [&] {
        working.open();
        receiverGone.pass();
        return 1;
    }, [&ran, held](int) { ran = true; });
    held.reset();
    working.pass();
    receiver.reset();
    receiverGone.open();
    pool.waitForDone();
    deliverPosted();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());

    // Work that throws hands nothing back, and the process goes on.
    QObject other;
    MainThread::offMain(pool, &other, []() -> int { throw std::runtime_error("unreadable"); }, [&ran](int) { ran = true; });
    pool.waitForDone();
    deliverPosted();
    EXPECT_FALSE(ran);
}

TEST(MainThread, WhenFinishedRunsOnceAfterTheFutureInTheOrderTheyEnd)
{
    QObject receiver;
    std::vector<int> got;
    QPromise<int> first, second;
    QPromise<void> third;
    for (QPromise<int>* p : {&first, &second}) p->start();
    third.start();
    MainThread::whenFinished(first.future(), &receiver, [&](int v) { got.push_back(v); });
    MainThread::whenFinished(second.future(), &receiver, [&](const int& v) { got.push_back(v); });
    MainThread::whenFinished(third.future(), &receiver, [&] { got.push_back(0); });
    deliverPosted();
    EXPECT_TRUE(got.empty());

    second.addResult(2);
    second.finish();
    third.finish();
    EXPECT_TRUE(got.empty()) << "never inside the call that finishes the future";
    first.addResult(1);
    first.finish();
    deliverPosted();
    EXPECT_EQ(got, (std::vector<int>{2, 0, 1}));

    // A future that has already ended answers in a later turn too; each answer comes once.
    MainThread::whenFinished(QtFuture::makeReadyFuture(7), &receiver, [&](int v) { got.push_back(v); });
    EXPECT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) deliverPosted();
    EXPECT_EQ(got, (std::vector<int>{2, 0, 1, 7}));
}

TEST(MainThread, WhenFinishedNeverRunsForAReceiverThatWentOrAFutureLeftUnfinished)
{
    const auto watched = [](std::weak_ptr<int>& watch) {
        auto held = std::make_shared<int>(0);
        watch = held;
        return held;
    };
    bool ran = false;
    std::weak_ptr<int> watch;

    // The receiver goes before the future ends: nothing runs, and what `apply` held is let go.
    {
        QPromise<int> promise;
        promise.start();
        auto receiver = std::make_unique<QObject>();
        MainThread::whenFinished(promise.future(), receiver.get(), [&ran, held = watched(watch)](int) { ran = true; });
        receiver.reset();
        EXPECT_TRUE(watch.expired());
        promise.addResult(1);
        promise.finish();
        deliverPosted();
        EXPECT_FALSE(ran);
    }
    // The receiver goes after the future ended, before the answer was delivered.
    {
        auto receiver = std::make_unique<QObject>();
        MainThread::whenFinished(QtFuture::makeReadyFuture(1), receiver.get(), [&ran](int) { ran = true; });
        receiver.reset();
        deliverPosted();
        EXPECT_FALSE(ran);
    }
    // A promise dropped unfinished (its service went first) cancels its future: no result to hand.
    {
        QObject receiver;
        auto promise = std::make_unique<QPromise<int>>();
        promise->start();
        MainThread::whenFinished(promise->future(), &receiver, [&ran, held = watched(watch)](int) { ran = true; });
        promise.reset();
        deliverPosted();
        EXPECT_FALSE(ran);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(watch.expired()) << "the watcher goes once it has answered";
    }
}

TEST(MainThread, WhenFinishedLetsGoOfAReceiverThatOnlyItsOwnContinuationsKeep)
{
    // A service whose screen went lives on through its continuations alone; the last of them lets it
    // go once it has answered (or its future ended cancelled), and it goes once, whole.
    struct Case {
        const char* what;
        bool cancelled;
        bool secondStep;  // the first answer starts another step on the same receiver
    };
    for (const Case& c : {Case{"one step", false, false}, Case{"a step that starts a second", false, true},
                          Case{"a future left unfinished", true, false}}) {
        SCOPED_TRACE(c.what);
        auto first = std::make_unique<QPromise<int>>();
        QPromise<int> second;
        first->start();
        second.start();
        int destroyedTimes = 0;
        std::vector<int> got;
        {
            auto receiver = std::make_shared<QObject>();
            QObject::connect(receiver.get(), &QObject::destroyed, [&destroyedTimes] { ++destroyedTimes; });
            MainThread::whenFinished(first->future(), receiver.get(), [&, receiver, next = second.future(), c](int v) {
                got.push_back(v);
                if (c.secondStep)
                    MainThread::whenFinished(next, receiver.get(), [&got, receiver](int w) { got.push_back(w); });
            });
        }
        if (c.cancelled) {
            first.reset();
        } else {
            first->addResult(1);
            first->finish();
        }
        deliverPosted();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.secondStep) {
            EXPECT_EQ(destroyedTimes, 0) << "the second step still needs it";
            second.addResult(2);
            second.finish();
            deliverPosted();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const std::vector<int> expected = c.cancelled ? std::vector<int>{} : c.secondStep ? std::vector<int>{1, 2} : std::vector<int>{1};
        EXPECT_EQ(got, expected);
        EXPECT_EQ(destroyedTimes, 1);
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
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestEnvironment::kHangMs);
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
