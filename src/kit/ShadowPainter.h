// Draws soft shadows and glows of a shape: the shape's mask is blurred once per (outline, blur,
// pixel ratio), tinted once per colour, and kept in process-wide caches, so many small animated
// glows cost a lookup and one image draw each instead of a graphics effect per widget. A long
// straight edge is blurred over a few lines and repeated. Main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace ShadowPainter {
// Paints the shadow of `shape` (in the painter's coordinates) in `color`, blurred with the
// platform's shadow `radius` (a Gaussian of standard deviation radius / 2) and moved by `offset`.
// A clear colour or zero-size shape draws nothing.
void drawShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, double radius,
                QPointF offset = {});
// How far a shadow of `radius` reaches beyond its shape.
double reach(double radius);
// Number of blurred masks currently cached (tests check reuse); clearCache drops the tints too.
int cachedCount();
void clearCache();
}  // namespace ShadowPainter
