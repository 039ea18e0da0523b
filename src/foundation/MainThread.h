// Hands work from any thread to the application's main thread: the one road by which results of
// work off the main thread come back. A worker of a pool that nobody waits for (a folder walk, a
// process listing) may finish while the application is being destroyed; what it hands over from
// then on is dropped instead of posted to a dying object.
//
//   MainThread::Handoff<Result> back(this, [this](Result r) { publish(std::move(r)); });  // on the main thread
//   pool.start([back, work] { back(work()); });                                           // any thread
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <tuple>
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
// thread once it has run.
template <class... Args>
class Handoff {
public:
    Handoff() = default;
    Handoff(QObject* receiver, std::function<void(Args...)> apply) : state_(std::make_shared<State>())
    {
        state_->receiver = receiver;
        state_->apply = std::move(apply);
    }

    explicit operator bool() const { return state_ != nullptr; }

    void operator()(Args... args) const
    {
        if (!state_ || state_->sent.exchange(true)) return;
        post([state = state_, values = std::make_tuple(std::move(args)...)]() mutable {
            std::function<void(Args...)> apply = std::move(state->apply);
            if (state->receiver && apply) std::apply(apply, std::move(values));
        });
    }

private:
    struct State {
        QPointer<QObject> receiver;  // read on the main thread only
        std::function<void(Args...)> apply;
        std::atomic<bool> sent{false};
    };
    std::shared_ptr<State> state_;
};
}  // namespace MainThread
