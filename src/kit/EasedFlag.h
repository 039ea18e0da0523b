// An on/off look that eases between its two ends when it changes in sight: a card's emphasis, a
// check box. Nothing is built until the first eased change, so a flag that never changes costs
// nothing. Held by value in the widget that draws it; the motion is a child of that widget.
#pragma once

#include "kit/Motion.h"

#include <QColor>

class AnimatedValue;
class QWidget;

class EasedFlag {
public:
    explicit EasedFlag(bool on) : on_(on) {}

    bool isOn() const { return on_; }
    // Eases `owner`'s look to the new state when `animated`, the owner is shown and animations are
    // on; otherwise the look lands at once. The owner is repainted along the way.
    void set(bool on, QWidget* owner, const Motion& motion, bool animated = true);
    // Where the look is drawn now, from off (0) to on (1).
    double level() const;
    // Shows the moment `seconds` into a running change (pictures of the motion, tests).
    void seek(double seconds);

    // `off` and `on` at `level`, landing exactly on each end.
    static QColor between(const QColor& off, const QColor& on, double level);

private:
    bool on_;
    AnimatedValue* value_ = nullptr;
};
