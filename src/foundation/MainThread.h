// Hands work from any thread to the application's main thread: the one road by which results of
// work off the main thread come back. A worker of a pool that nobody waits for (a folder walk, a
// process listing) may finish while the application is being destroyed; what it hands over from
// then on is dropped instead of posted to a dying object.
//
//   MainThread::Handoff<Result> back(this, [this](Result r) { publish(std::move(r)); });  // on the main thread
//   pool.start([back, work] { back(work()); });                                           // any thread
//
// Which form where:
// - a job's one result: offMain(pool, receiver, work, apply), or a Handoff the job calls;
// - a stream from a worker (progress, one category after another): post() of a closure that checks
//   a QPointer made on the main thread; everything one thread posts arrives in the order posted;
// - the end of a QFuture one of our services returns (they finish on the main thread):
//   whenFinished(future, receiver, apply).
// QFuture::then is not used: a continuation attached while its QtConcurrent task was finishing
// crashed inside Qt 6.4 (QFutureInterfaceBase::reportStarted) under load.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace MainThread {
// Queues `work` on the application's thread; does nothing when there is no application, or once
// it has begun to go away.
void post(std::function<void()> work);

// Whether the caller runs on the application's thread.
bool isMainThread();

// A result's way back to `receiver`, made on the main thread where the receiver lives and then
// copied to any thread. The first call queues `apply` on the main thread; later calls (of any copy)
// do nothing. `apply` does not run when the receiver is gone by then, and it is released on the main
// thread once it has run. What was handed over goes with the receiver, as a call queued to it
// would: a result that carries a lock or a large list does not outlive it until the next turn.
template <class... Args>
class Handoff {
public:
    Handoff() = default;
    Handoff(QObject* receiver, std::function<void(Args...)> apply) : state_(std::make_shared<State>())
    {
        state_->receiver = receiver;
        state_->apply = std::move(apply);
        if (receiver)
            state_->watch = QObject::connect(receiver, &QObject::destroyed, [weak = std::weak_ptr<State>(state_)] {
                if (const std::shared_ptr<State> state = weak.lock()) state->drop();
            });
    }

    explicit operator bool() const { return state_ != nullptr; }

    void operator()(Args... args) const
    {
        if (!state_ || state_->sent.exchange(true)) return;
        {
            const std::lock_guard lock(state_->mutex);
            if (state_->dropped) return;
            state_->values.emplace(std::move(args)...);
        }
        post([state = state_] { state->deliver(); });
    }

private:
    struct State {
        ~State() { QObject::disconnect(watch); }

        // What was handed over, taken once: a later call finds it dropped.
        std::pair<std::function<void(Args...)>, std::optional<std::tuple<Args...>>> take()
        {
            const std::lock_guard lock(mutex);
            dropped = true;
            return {std::move(apply), std::move(values)};
        }
        // On the main thread, as the receiver goes: what it took goes here, outside the lock.
        void drop() { take(); }
        // On the main thread, in the turn the call was queued for.
        void deliver()
        {
            QObject::disconnect(watch);
            auto [run, handed] = take();
            if (receiver && run && handed) std::apply(run, std::move(*handed));
        }

        QPointer<QObject> receiver;  // read on the main thread only
        QMetaObject::Connection watch;
        std::mutex mutex;
        std::function<void(Args...)> apply;
        std::optional<std::tuple<Args...>> values;
        bool dropped = false;
        std::atomic<bool> sent{false};
    };
    std::shared_ptr<State> state_;
};

// Logs the exception in flight of a job whose result is dropped for it.
void jobThrew() noexcept;

// Runs `work` on `pool`, then `apply` with what it returned (nothing for void) on the main thread
// through a Handoff to `receiver`: always in a later turn of the event loop, never when the
// receiver is gone by then. Work that throws hands nothing back (and is logged), as its future
// would have kept the exception from a continuation; a pool would end the process instead.
template <class Work, class Apply>
void offMain(QThreadPool& pool, QObject* receiver, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        pool.start([work = std::move(work), back = Handoff<>(receiver, std::move(apply))]() mutable {
            try {
                work();
            } catch (...) {
                return jobThrew();
            }
            back();
        });
    } else {
        pool.start([work = std::move(work), back = Handoff<Result>(receiver, std::move(apply))]() mutable {
            std::optional<Result> result;
            try {
                result.emplace(work());
            } catch (...) {
                return jobThrew();
            }
            back(std::move(*result));
        });
    }
}

// Runs `apply` with `future`'s result (nothing for QFuture<void>) on the main thread once the
// future has finished: at most once, always in a later turn of the event loop, and not at all when
// `receiver` goes first or the future ends cancelled (a promise dropped unfinished). The watcher is
// the receiver's child while it waits, so it goes with it. Once the future has ended it leaves the
// receiver and goes in a later turn: what `apply` holds may be all that keeps the receiver (a
// service whose screen went), and the receiver then goes without a child in the middle of going.
// Called on the main thread, where the receiver lives.
template <class T, class Apply>
void whenFinished(const QFuture<T>& future, QObject* receiver, Apply apply)
{
    auto* watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, apply = std::move(apply)]() mutable {
        watcher->setParent(nullptr);
        watcher->deleteLater();
        if (watcher->isCanceled()) return;
        if constexpr (std::is_void_v<T>) apply();
        else apply(watcher->result());
    });
    watcher->setFuture(future);
}
}  // namespace MainThread
