// Qt's animation clock moved by the test: pass() lets time go by, step() lets it go by and ticks
// every running motion as a frame of Qt's own clock would. What a test sees of a motion then
// depends only on the moments it chose, never on how fast the machine runs.
#pragma once

#include <QAnimationDriver>

class SteppedAnimationClock final : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return ms_; }
    void pass(qint64 ms) { ms_ += ms; }
    void step(qint64 ms)
    {
        pass(ms);
        advance();
    }

private:
    // Ahead of whatever time the animation timer has already counted in this process.
    qint64 ms_ = 1'000'000;
};
