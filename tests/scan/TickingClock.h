// A clock for scan tests that moves on by a fixed step every time it is read, so the walk's
// half-second reports come after a known number of entries without any waiting.
#pragma once

#include "foundation/Clock.h"

#include <atomic>

class TickingClock final : public Clock {
public:
    explicit TickingClock(double step) : step_(step) {}
    Date now() const override { return Date::fromSecondsSinceReferenceDate(700000000.0); }
    double monotonicSeconds() const override { return seconds_.fetch_add(step_) + step_; }
    ScheduledToken schedule(double, QObject*, std::function<void()>) override { return {}; }

private:
    double step_;
    mutable std::atomic<double> seconds_{0};
};
