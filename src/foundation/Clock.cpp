/*
 * Provides the process clock and the system clock behind it. shared() returns a clock installed by
 * setShared, or else the function-local SystemClock. SystemClock reads wall time from system_clock
 * and monotonic time from steady_clock, and schedules work as QTimer single shots.
 */
#include "foundation/Clock.h"

#include <QTimer>
#include <chrono>
#include <cmath>

namespace {
std::atomic<Clock*> g_shared{nullptr};
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock& Clock::shared()
{
    Clock* c = g_shared.load();
    return c ? *c : system();
}

void Clock::setShared(Clock* clock) { g_shared.store(clock); }

Date SystemClock::now() const
{
    using namespace std::chrono;
    const auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return Date::fromSecondsSince1970(static_cast<double>(us) / 1e6);
}

double SystemClock::monotonicSeconds() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ScheduledToken SystemClock::schedule(double seconds, QObject* context, std::function<void()> action)
{
    ScheduledToken token(std::make_shared<std::atomic<bool>>(false));
    // A delay of zero or less fires at once. The delay is capped at 2e6 seconds before it is
    // turned into milliseconds, so the 2e9 ms at most still fits in an int; for example, 1.5 s
    // becomes 1500 ms.
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::lround(std::min(seconds, 2.0e6) * 1000.0));
    QTimer::singleShot(ms, context, [token, action = std::move(action)] {
        // The lambda holds a copy of the token that shares its flag, so calling cancel() on the
        // returned token after scheduling still stops the action.
        if (!token.isCancelled()) action();
    });
    return token;
}
