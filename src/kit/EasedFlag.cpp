/*
 * Keeps the state in on_ and builds an AnimatedValue, parented to the owner, only on the first
 * animated change; level() reads it when present, else the bare state.
 */
#include "kit/EasedFlag.h"

#include "kit/AnimatedValue.h"
#include "kit/SystemColors.h"

#include <QWidget>

void EasedFlag::set(bool on, QWidget* owner, const Motion& motion, bool animated)
{
    if (on == on_) return;
    on_ = on;
    const double target = on ? 1.0 : 0.0;
    if (animated && owner->isVisible() && AnimatedValue::animationsEnabled()) {
        if (!value_) {
            // Starts at the old end, 1 - target, so the first ease runs from where the look stood.
            value_ = new AnimatedValue(1.0 - target, owner);
            QObject::connect(value_, &AnimatedValue::changed, owner, qOverload<>(&QWidget::update));
        }
        value_->animateTo(target, motion);
    } else if (value_) {
        // Once the value exists, a non-eased change must move it too, or level() would report its
        // old position.
        value_->jumpTo(target);
    }
    owner->update();
}

double EasedFlag::level() const
{
    if (value_) return value_->value();
    return on_ ? 1.0 : 0.0;
}

void EasedFlag::seek(double seconds)
{
    if (value_) value_->seek(seconds);
}

QColor EasedFlag::between(const QColor& off, const QColor& on, double level)
{
    if (level <= 0) return off;
    if (level >= 1) return on;
    return SystemColors::mix(off, on, level);
}
