/*
 * A QGraphicsEffect that paints a ShadowPainter shadow of an outline supplied by the caller
 * beneath the source's own drawing. The outline function is called on every draw, so it can follow
 * the widget's current size.
 */
#include "kit/ShapeShadowEffect.h"

#include "kit/ShadowPainter.h"

#include <QPainter>
#include <cmath>

ShapeShadowEffect::ShapeShadowEffect(std::function<QPainterPath()> shape, QObject* parent)
    : QGraphicsEffect(parent), shape_(std::move(shape))
{
}

void ShapeShadowEffect::setShadow(const QColor& color, double radius, QPointF offset)
{
    color_ = color;
    radius_ = radius;
    offset_ = offset;
    // Offset and radius change how far the effect reaches, so the bounding rect must be recomputed
    // before the repaint.
    updateBoundingRect();
    update();
}

QRectF ShapeShadowEffect::boundingRectFor(const QRectF& rect) const
{
    const double r = ShadowPainter::reach(radius_);
    // The source rect is widened to take in the shifted shadow plus its blur reach, so that area
    // is repainted too.
    return rect.united(rect.translated(offset_).adjusted(-r, -r, r, r));
}

void ShapeShadowEffect::draw(QPainter* painter)
{
    if (shape_ && color_.alpha() > 0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        ShadowPainter::drawShadow(*painter, shape_(), color_, radius_, offset_);
        painter->restore();
    }
    drawSource(painter);
}
