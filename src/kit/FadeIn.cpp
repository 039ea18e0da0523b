/*
 * Fades a widget in through an opacity effect driven by an AnimatedValue from 0 to 1, owned by the
 * effect, and removes the effect once the value settles at full opacity.
 */
#include "kit/FadeIn.h"

#include "kit/AnimatedValue.h"
#include "kit/EffectNesting.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace FadeIn {
void start(QWidget* widget, const Motion& motion)
{
    if (!AnimatedValue::animationsEnabled() || !EffectNesting::clearFor(widget)) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    EffectNesting::markEntrance(effect);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);  // an earlier fade's effect goes with it
    auto* value = new AnimatedValue(0.0, effect);
    QObject::connect(value, &AnimatedValue::changed, effect, [widget, effect, value] {
        // Clamped because a spring may overshoot past 1.
        effect->setOpacity(std::clamp(value->value(), 0.0, 1.0));
        if (value->value() < 0.999) return;
        // Dropped from the widget's side once the motion has come to rest.
        QTimer::singleShot(0, widget, [widget, guard = QPointer<QGraphicsOpacityEffect>(effect), value] {
            if (guard && widget->graphicsEffect() == guard && !value->isAnimating()) widget->setGraphicsEffect(nullptr);
        });
    });
    value->animateTo(1.0, motion);
}
}  // namespace FadeIn
