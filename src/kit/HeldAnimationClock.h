// Holds Qt's animation clock still while it lives: every motion started meanwhile stays at its
// first moment until it is sought (AnimatedValue::seek, SlideFadeEffect::seek), so what a test
// checks or a picture shows of a motion never depends on how fast the machine runs.
#pragma once

#include <QAnimationDriver>

class HeldAnimationClock final : public QAnimationDriver {
public:
    HeldAnimationClock() { install(); }
    ~HeldAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return 0; }
};
