#include "kit/Shapes.h"

#include <algorithm>

namespace Shapes {

namespace {
// How far along each edge a continuous corner reaches, as a multiple of its radius; the control
// points below are fractions of the radius measured from the corner.
constexpr double kReach = 1.52866483;

struct Corner {
    QPointF origin;  // the rectangle's corner
    double dx, dy;   // unit directions from the corner into the rectangle
    bool horizontalFirst;
};

QPointF at(const Corner& c, double r, double along, double across, bool swap)
{
    // `along` runs on the edge the path arrives on; `across` away from it.
    const double x = swap ? across : along;
    const double y = swap ? along : across;
    return {c.origin.x() + c.dx * x * r, c.origin.y() + c.dy * y * r};
}

void addCorner(QPainterPath& p, const Corner& c, double r)
{
    // The path reaches the corner along one edge and leaves along the other; the point table is
    // written for arriving along the horizontal edge, and mirrored otherwise.
    const bool swap = !c.horizontalFirst;
    p.lineTo(at(c, r, kReach, 0.0, swap));
    p.cubicTo(at(c, r, 1.08849323, 0.0, swap), at(c, r, 0.86840689, 0.0, swap),
              at(c, r, 0.66993427, 0.06549600, swap));
    p.lineTo(at(c, r, 0.63149399, 0.07491100, swap));
    p.cubicTo(at(c, r, 0.37282392, 0.16905899, swap), at(c, r, 0.16906013, 0.37282401, swap),
              at(c, r, 0.07491176, 0.63149399, swap));
    p.cubicTo(at(c, r, 0.0, 0.86840701, swap), at(c, r, 0.0, 1.08849299, swap),
              at(c, r, 0.0, kReach, swap));
}
}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath p;
    if (rect.isEmpty()) return p;
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    radius = std::max(0.0, radius);
    if (radius <= 0.0) {
        p.addRect(rect);
        return p;
    }
    if (radius * kReach > half) {
        // Too little room for the smooth blend: plain circular corners, at most a capsule.
        p.addRoundedRect(rect, std::min(radius, half), std::min(radius, half));
        return p;
    }
    const double r = radius;
    p.moveTo(rect.left() + kReach * r, rect.top());
    addCorner(p, {rect.topRight(), -1, 1, true}, r);
    addCorner(p, {rect.bottomRight(), -1, -1, false}, r);
    addCorner(p, {rect.bottomLeft(), 1, -1, true}, r);
    addCorner(p, {rect.topLeft(), 1, 1, false}, r);
    p.closeSubpath();
    return p;
}

QPainterPath capsule(const QRectF& rect)
{
    QPainterPath p;
    if (rect.isEmpty()) return p;
    const double r = std::min(rect.width(), rect.height()) / 2.0;
    p.addRoundedRect(rect, r, r);
    return p;
}

QRectF strokeRect(const QRectF& rect, double lineWidth)
{
    const double h = lineWidth / 2.0;
    return rect.adjusted(h, h, -h, -h);
}

}  // namespace Shapes
