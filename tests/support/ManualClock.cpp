#include "support/ManualClock.h"

#include <algorithm>
#include <memory>

ManualClock::~ManualClock()
{
    // A fixture's clock goes before the end of its test lets queued work run (a refresh that reads
    // the time as it finishes): that work reads the system clock, not a clock already gone.
    if (&Clock::shared() == this) Clock::setShared(nullptr);
}

ScheduledToken ManualClock::schedule(double seconds, QObject* context, std::function<void()> action)
{
    ScheduledToken token(std::make_shared<std::atomic<bool>>(false));
    pending_.push_back({monotonic_ + std::max(0.0, seconds), nextOrder_++, QPointer<QObject>(context),
                        context != nullptr, token, std::move(action)});
    return token;
}

void ManualClock::advance(double seconds)
{
    const double target = monotonic_ + seconds;
    for (;;) {
        auto next = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == pending_.end() || next->due > target) break;
        Pending p = std::move(*next);
        pending_.erase(next);
        now_ = now_.addingSeconds(p.due - monotonic_);
        monotonic_ = p.due;
        if (p.token.isCancelled() || (p.hadContext && !p.context)) continue;
        p.action();
    }
    now_ = now_.addingSeconds(target - monotonic_);
    monotonic_ = target;
}

size_t ManualClock::pendingCount() const
{
    return static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) {
        return !p.token.isCancelled() && (!p.hadContext || p.context);
    }));
}
