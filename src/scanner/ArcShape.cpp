/*
 * Builds the sector outline from Qt's arc calls, converting radians into degrees.
 */
#include "scanner/ArcShape.h"

#include <numbers>

QPainterPath ArcShape::path() const
{
    QPainterPath path;
    if (!(innerRadius < outerRadius)) return path;
    // Qt's angles run counter-clockwise on screen, in degrees.
    const double start = -startAngle * 180.0 / std::numbers::pi;
    // Example: startAngle 0 and endAngle π/2 give start 0° and sweep -90°, a quarter turn
    // clockwise on screen.
    const double sweep = -(endAngle - startAngle) * 180.0 / std::numbers::pi;
    const QRectF outer(center.x() - outerRadius, center.y() - outerRadius, 2 * outerRadius, 2 * outerRadius);
    const QRectF inner(center.x() - innerRadius, center.y() - innerRadius, 2 * innerRadius, 2 * innerRadius);
    path.arcMoveTo(outer, start);
    path.arcTo(outer, start, sweep);
    // The inner arc runs back from the sweep's end so the outline never crosses itself.
    path.arcTo(inner, start + sweep, -sweep);
    path.closeSubpath();
    return path;
}
