// Keeps the kit's entrances (FadeIn, SlideFadeEffect) from nesting in one another: Qt cannot draw
// a graphics effect inside an effect that draws its widget straight onto the window (an entrance
// at rest, or fully opaque); the inner effect's painter fails to begin and its widget is not drawn.
#pragma once

class QGraphicsEffect;
class QWidget;

namespace EffectNesting {
// Marks `effect` as an entrance: one that may land at once when an entrance starts around it.
void markEntrance(QGraphicsEffect* effect);
// Whether an entrance may give `widget` an effect: not while an ancestor has one (the ancestor's
// motion carries the widget). When it may, the entrances below `widget` land first (their effects
// go). Lasting effects below (shadows, hover styles) stay: they draw inside an entrance. The
// widget's own effect does not count: the entrance replaces it.
bool clearFor(QWidget* widget);
}  // namespace EffectNesting
