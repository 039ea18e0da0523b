#include "kit/AnimatedValue.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace {
bool gAnimationsEnabled = true;

// Qt's own animation clock ticks this often.
constexpr int kEveryTickMs = 16;

// The running motions, counted by the minimum frame interval each asked for (0: every tick). Never
// destroyed: a motion may stop while the process ends.
std::map<double, int>& runningByInterval()
{
    static auto* running = new std::map<double, int>;
    return *running;
}

// Qt's animation clock, ticking at the shortest interval the running motions ask for.
class PacedClock final : public QAnimationDriver {
public:
    PacedClock()
    {
        connect(this, &QAnimationDriver::started, this, [this] { repace(); });
        connect(this, &QAnimationDriver::stopped, this, [this] {
            timer_.stop();
            ms_ = 0;
        });
    }
    int intervalMs() const { return ms_; }

    // Follows a change of the running motions at once: a motion that needs every tick must not
    // wait for the slow tick of a pulse.
    void repace()
    {
        if (!isRunning()) return;
        const int ms = wantedMs();
        if (ms == ms_ && timer_.isActive()) return;
        ms_ = ms;
        timer_.start(ms, this);
    }

protected:
    void timerEvent(QTimerEvent* event) override
    {
        if (event->timerId() == timer_.timerId()) advance();
        else QAnimationDriver::timerEvent(event);
    }

private:
    static int wantedMs()
    {
        const auto& running = runningByInterval();
        if (running.empty() || running.begin()->first <= 0) return kEveryTickMs;
        return std::max(1, static_cast<int>(std::lround(running.begin()->first * 1000.0)));
    }

    QBasicTimer timer_;
    int ms_ = 0;
};

PacedClock* gPacedClock = nullptr;
}  // namespace

// Forwards Qt's animation-clock time (milliseconds since start) to its value, and tells the paced
// clock how often its motion needs a tick while it runs.
class AnimatedValue::Driver : public QAbstractAnimation {
public:
    explicit Driver(AnimatedValue* owner) : QAbstractAnimation(owner), owner_(owner) {}
    ~Driver() override { leave(); }
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int ms) override { owner_->tick(ms / 1000.0); }
    void updateState(State newState, State) override
    {
        if (newState == Running && !interval_) {
            interval_ = owner_->minimumFrameInterval_;
            ++runningByInterval()[*interval_];
            if (gPacedClock) gPacedClock->repace();
        } else if (newState != Running) {
            leave();
        }
    }

private:
    void leave()
    {
        if (!interval_) return;
        auto& running = runningByInterval();
        if (const auto it = running.find(*interval_); it != running.end() && --it->second <= 0) running.erase(it);
        interval_.reset();
        if (gPacedClock) gPacedClock->repace();
    }

    AnimatedValue* owner_;
    std::optional<double> interval_;  // while running: the interval it counts under
};

AnimatedValue::AnimatedValue(double initial, QObject* parent)
    : QObject(parent), value_(initial), target_(initial), driver_(new Driver(this))
{
}

AnimatedValue::~AnimatedValue() = default;

void AnimatedValue::setAnimationsEnabled(bool enabled) { gAnimationsEnabled = enabled; }
bool AnimatedValue::animationsEnabled() { return gAnimationsEnabled; }

void AnimatedValue::paceAnimationClock(bool on)
{
    if (on == (gPacedClock != nullptr)) return;
    if (on) {
        gPacedClock = new PacedClock;
        gPacedClock->install();
    } else {
        gPacedClock->uninstall();
        delete std::exchange(gPacedClock, nullptr);
    }
}

double AnimatedValue::animationClockInterval() { return gPacedClock ? gPacedClock->intervalMs() / 1000.0 : 0.0; }

bool AnimatedValue::isAnimating() const { return driver_->state() == QAbstractAnimation::Running; }

void AnimatedValue::setValue(double v)
{
    if (v == value_) return;
    value_ = v;
    emit changed();
}

void AnimatedValue::jumpTo(double value)
{
    driver_->stop();
    repeating_ = false;
    velocity_ = 0.0;
    target_ = value;
    setValue(value);
}

void AnimatedValue::animateTo(double target, const Motion& motion)
{
    if (target == target_ && !repeating_) return;
    if (!gAnimationsEnabled || (motion.kind() == Motion::Kind::Curve && motion.duration() <= 0)) {
        jumpTo(target);
        return;
    }
    // A spring under way keeps its clock: restarted at every new target, one retargeted more often
    // than the clock ticks would lose the time between its ticks and fall behind.
    const bool turns = !repeating_ && isAnimating() && motion.kind() == Motion::Kind::Spring &&
                       motion_.kind() == Motion::Kind::Spring;
    if (repeating_ || motion.kind() == Motion::Kind::Curve) velocity_ = 0.0;
    repeating_ = false;
    motion_ = motion;
    from_ = value_;
    target_ = target;
    if (!turns) restartClock();
}

void AnimatedValue::restartClock()
{
    lastTime_ = 0.0;
    lastFrame_ = -1.0;
    driver_->stop();
    driver_->start();
}

void AnimatedValue::repeatForever(double from, double to, const Motion& motion, bool autoReverse)
{
    if (!gAnimationsEnabled || motion.kind() != Motion::Kind::Curve || motion.duration() <= 0) {
        // Without animations an endless motion rests at its start.
        jumpTo(from);
        return;
    }
    motion_ = motion;
    from_ = from;
    target_ = to;
    repeating_ = true;
    autoReverse_ = autoReverse;
    velocity_ = 0.0;
    setValue(from);
    restartClock();
}

void AnimatedValue::seek(double seconds)
{
    if (driver_->state() != QAbstractAnimation::Running) return;
    seeking_ = true;
    driver_->setCurrentTime(static_cast<int>(seconds * 1000.0));
    seeking_ = false;
}

bool AnimatedValue::skipsFrame(double seconds)
{
    if (minimumFrameInterval_ <= 0 || seeking_) return false;
    // The clock ticks at its own rate: a tick a little early still counts, or a 1/30 s interval
    // would take every third tick of a 60 Hz clock.
    const double early = 0.15 * minimumFrameInterval_;
    if (lastFrame_ >= 0 && seconds >= lastFrame_ && seconds - lastFrame_ < minimumFrameInterval_ - early) return true;
    lastFrame_ = seconds;
    return false;
}

void AnimatedValue::tick(double seconds)
{
    if (motion_.kind() == Motion::Kind::Spring) {
        if (skipsFrame(seconds)) return;  // the spring steps over the whole time at the next one
        double dt = seconds - lastTime_;
        lastTime_ = seconds;
        if (dt < 0) dt = 0;
        double x = value_;
        motion_.stepSpring(target_, dt, x, velocity_);
        const double scale = std::max(1e-3, std::abs(target_ - from_));
        if (std::abs(x - target_) < scale * 1e-4 && std::abs(velocity_) < scale * 1e-3) {
            driver_->stop();
            velocity_ = 0.0;
            x = target_;
        }
        setValue(x);
        return;
    }
    const double d = motion_.duration();
    if (repeating_) {
        if (skipsFrame(seconds)) return;
        const double cycles = seconds / d;
        const double whole = std::floor(cycles);
        double t = cycles - whole;
        if (autoReverse_ && static_cast<long long>(whole) % 2 == 1) t = 1.0 - t;
        setValue(from_ + (target_ - from_) * motion_.curve().valueForProgress(t));
        return;
    }
    if (seconds >= d) {
        driver_->stop();
        setValue(target_);
        return;
    }
    if (skipsFrame(seconds)) return;
    setValue(from_ + (target_ - from_) * motion_.curve().valueForProgress(seconds / d));
}
