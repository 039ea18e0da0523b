// A number that travels to its target along a Motion, stepped by Qt's animation clock; widgets
// own one per animated property and repaint on changed(). Retargeting a running spring keeps its
// velocity and its clock, as the platform's springs do. With animations off (tests, screenshots)
// every change lands at once.
#pragma once

#include "kit/Motion.h"

#include <QAbstractAnimation>
#include <QObject>

class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(double initial, QObject* parent = nullptr);
    ~AnimatedValue() override;

    double value() const { return value_; }
    double target() const { return target_; }
    bool isAnimating() const;

    // Starts moving towards `target`; a value equal to the current target changes nothing. A spring
    // already under way turns towards the new target on its running clock.
    void animateTo(double target, const Motion& motion);
    // Sets the value at once, stopping any motion.
    void jumpTo(double value);
    // Runs from `from` to `to` and starts again from `from` (or back, when `autoReverse`),
    // forever, until jumpTo() or animateTo() is called. Only timed curves repeat.
    void repeatForever(double from, double to, const Motion& motion, bool autoReverse);
    // Moves a running animation to `seconds` after its start (screenshots show a chosen moment).
    void seek(double seconds);
    // A slow motion (a pulse) needs fewer frames than the animation clock gives: the value changes
    // at most once per `seconds` while it moves, still landing on its target and on a sought moment.
    // 0, the default, follows every tick of the clock. Takes effect from the next start.
    void setMinimumFrameInterval(double seconds) { minimumFrameInterval_ = seconds; }

    // Process-wide switch: when off, animateTo lands on its target at once and repeatForever
    // rests at its start value.
    static void setAnimationsEnabled(bool enabled);
    static bool animationsEnabled();

    // Process-wide: Qt's animation clock ticks only as often as the running motions need, at the
    // shortest frame interval among them, and every 16 ms, as Qt's own does, while one follows
    // every tick (or only motions of Qt's own run). A slow pulse alone then wakes the thread at its
    // own rate. The application turns it on at start; tests and pictures keep Qt's clock or hold it.
    static void paceAnimationClock(bool on);
    // How often, in seconds, the paced clock ticks now; 0 while it is off or stopped.
    static double animationClockInterval();

signals:
    void changed();

private:
    class Driver;
    // Starts the clock of a new motion from its first moment.
    void restartClock();
    void tick(double seconds);
    // Whether the tick at `seconds` comes too soon after the last change shown.
    bool skipsFrame(double seconds);
    void setValue(double v);

    double value_;
    double target_;
    double velocity_ = 0.0;
    double from_ = 0.0;
    double lastTime_ = 0.0;
    double minimumFrameInterval_ = 0.0;
    double lastFrame_ = -1.0;  // clock time of the last change shown; negative: none since the start
    bool seeking_ = false;
    bool repeating_ = false;
    bool autoReverse_ = false;
    Motion motion_ = Motion::linear(0);
    Driver* driver_;
};
