// Where code that waits or compares against "now" takes its time from, so tests can move time by
// hand instead of sleeping. Clock::shared() is the process clock (the system clock unless a test
// installed another).
#pragma once

#include "foundation/Date.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

// Cancels a scheduled action; copies share one flag. An empty token cancels nothing.
class ScheduledToken {
public:
    ScheduledToken() = default;
    explicit ScheduledToken(std::shared_ptr<std::atomic<bool>> flag) : cancelled_(std::move(flag)) {}
    void cancel() const { if (cancelled_) cancelled_->store(true); }
    bool isCancelled() const { return cancelled_ && cancelled_->load(); }
    bool isValid() const { return cancelled_ != nullptr; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Clock {
public:
    virtual ~Clock() = default;

    // Wall-clock time.
    virtual Date now() const = 0;
    // Seconds on a clock that never goes back; only differences mean anything.
    virtual double monotonicSeconds() const = 0;
    // Runs `action` on the main thread after `seconds`, unless `context` is gone or the token was
    // cancelled by then.
    virtual ScheduledToken schedule(double seconds, QObject* context, std::function<void()> action) = 0;

    static Clock& system();
    static Clock& shared();
    // Tests install a manual clock here; nullptr puts the system clock back.
    static void setShared(Clock* clock);
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    double monotonicSeconds() const override;
    ScheduledToken schedule(double seconds, QObject* context, std::function<void()> action) override;
};
