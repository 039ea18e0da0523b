// A clock that moves only when a test says so; scheduled actions run, in time order, as advance()
// passes them.
#pragma once

#include "foundation/Clock.h"

#include <QPointer>
#include <vector>

class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = Date::fromSecondsSinceReferenceDate(800000000.0)) : now_(start) {}
    // Puts the system clock back when this one is the shared clock.
    ~ManualClock() override;

    Date now() const override { return now_; }
    double monotonicSeconds() const override { return monotonic_; }
    ScheduledToken schedule(double seconds, QObject* context, std::function<void()> action) override;

    void advance(double seconds);
    void setNow(Date date) { now_ = date; }
    size_t pendingCount() const;

private:
    struct Pending {
        double due;
        uint64_t order;
        QPointer<QObject> context;
        bool hadContext;
        ScheduledToken token;
        std::function<void()> action;
    };
    Date now_;
    double monotonic_ = 1000.0;
    uint64_t nextOrder_ = 0;
    std::vector<Pending> pending_;
};
