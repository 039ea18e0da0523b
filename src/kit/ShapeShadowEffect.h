// A drop shadow that falls outside its widget without taking layout space, as the platform's
// shadows do: the shadow of a shape the widget names (its background, usually), blurred through
// the ShadowPainter cache, under the widget drawn as it is (sharp at any pixel ratio, unlike
// QGraphicsDropShadowEffect, which shadows a pixmap of the widget). Owned by its widget.
#pragma once

#include <QColor>
#include <QGraphicsEffect>
#include <QPainterPath>
#include <functional>

class ShapeShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `shape` gives the outline to shadow in the widget's coordinates.
    ShapeShadowEffect(std::function<QPainterPath()> shape, QObject* parent = nullptr);

    void setShadow(const QColor& color, double radius, QPointF offset);
    QColor color() const { return color_; }
    double radius() const { return radius_; }
    QPointF offset() const { return offset_; }

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    std::function<QPainterPath()> shape_;
    QColor color_;
    double radius_ = 0;
    QPointF offset_;
};
