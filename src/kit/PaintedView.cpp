/*
 * Calls its paint function over its whole rectangle on each repaint and lets clicks pass through.
 */
#include "kit/PaintedView.h"

#include <QPainter>

PaintedView::PaintedView(QSize size, Paint paint, QWidget* parent) : QWidget(parent), size_(size), paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A positive dimension is fixed at that size; 0 or less lets the layout stretch it.
    setSizePolicy(size.width() > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  size.height() > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void PaintedView::setPaint(Paint paint)
{
    paint_ = std::move(paint);
    update();
}

void PaintedView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (paint_) paint_(p, QRectF(rect()));
}
