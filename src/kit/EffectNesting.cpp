/*
 * Tags entrance effects with a dynamic property; before a new entrance, refuses it under any
 * enabled ancestor effect and strips tagged entrance effects from every descendant.
 */
#include "kit/EffectNesting.h"

#include <QGraphicsEffect>
#include <QWidget>

namespace {
constexpr char kEntrance[] = "tarnbyEntrance";

bool hasEffect(const QWidget* widget) { return widget->graphicsEffect() && widget->graphicsEffect()->isEnabled(); }
}  // namespace

namespace EffectNesting {

void markEntrance(QGraphicsEffect* effect) { effect->setProperty(kEntrance, true); }

bool clearFor(QWidget* widget)
{
    // Walks up to the window but not across it; an ancestor whose effect is disabled does not
    // block.
    for (const QWidget* above = widget; !above->isWindow() && above->parentWidget(); above = above->parentWidget())
        if (hasEffect(above->parentWidget())) return false;
    for (QWidget* below : widget->findChildren<QWidget*>())
        if (hasEffect(below) && below->graphicsEffect()->property(kEntrance).toBool()) below->setGraphicsEffect(nullptr);
    return true;
}

}  // namespace EffectNesting
