// Outlines of the kit's surfaces: rounded rectangles with continuous-curvature corners (the corner
// eases into the straight edge instead of meeting it at a circular arc's tangent) and capsules.
#pragma once

#include <QPainterPath>
#include <QRectF>

namespace Shapes {
// A rectangle whose corners of `radius` blend smoothly into the sides. A radius too large for the
// rectangle is reduced the way a capsule's would be.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);
// Fully rounded ends on the shorter side.
QPainterPath capsule(const QRectF& rect);
// The rectangle a stroke of `lineWidth` centred on the outline of `rect` is drawn on, so the
// whole stroke stays inside `rect`.
QRectF strokeRect(const QRectF& rect, double lineWidth);
}  // namespace Shapes
