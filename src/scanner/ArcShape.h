// The outline of one sunburst segment: an annular sector. The renderer paints the same shape
// pixel by pixel; this path is the reference it is checked against and what a caller with a
// QPainter may draw. Angles in radians, clockwise on screen from the positive x axis.
#pragma once

#include <QPainterPath>
#include <QPointF>

struct ArcShape {
    QPointF center;
    double innerRadius = 0;
    double outerRadius = 0;
    double startAngle = 0;
    double endAngle = 0;

    // Empty unless innerRadius < outerRadius: the outer arc with the angle increasing, an edge to
    // the inner arc, the inner arc back, and a closing edge.
    QPainterPath path() const;
};
