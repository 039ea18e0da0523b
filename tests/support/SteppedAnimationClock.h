// Qt's animation clock moved by the test: pass() lets time go by, step() lets it go by and ticks
// every running motion as a frame of Qt's own clock would. What a test sees of a motion then
// depends only on the moments it chose, never on how fast the machine runs. Like Qt's own clock it
// counts from its start, so a motion that starts it moves by the steps' time, never by a jump.
#pragma once

#include <QAnimationDriver>

class SteppedAnimationClock final : public QAnimationDriver {
public:
    SteppedAnimationClock()
    {
        connect(this, &QAnimationDriver::started, this, [this] { startedAt_ = ms_; });
        install();
    }
    ~SteppedAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return ms_ - startedAt_; }
    void pass(qint64 ms) { ms_ += ms; }
    void step(qint64 ms)
    {
        pass(ms);
        advance();
    }

private:
    qint64 ms_ = 0;
    qint64 startedAt_ = 0;
};
