// Angular gradients that run clockwise on screen, as the kit's arcs are described; Qt's
// QConicalGradient runs counter-clockwise, so stops are mirrored here.
#pragma once

#include <QConicalGradient>
#include <QGradientStops>
#include <QPointF>

namespace ConicGradient {
// A gradient around `center` starting at `startDegrees` (clockwise from the 3 o'clock direction)
// whose stop positions 0…1 run once around clockwise.
QConicalGradient clockwise(const QPointF& center, double startDegrees, const QGradientStops& stops);
}
