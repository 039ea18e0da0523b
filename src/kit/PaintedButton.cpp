/*
 * Forwards hover and press state to its painter on each repaint and runs the optional action on
 * every click; it never takes keyboard focus.
 */
#include "kit/PaintedButton.h"

#include <QPainter>

PaintedButton::PaintedButton(QSize size, Painter paint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), size_(size), paint_(std::move(paint))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Without an action, clicks only emit clicked for other listeners.
    if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void PaintedButton::setPainter(Painter paint)
{
    paint_ = std::move(paint);
    update();
}

void PaintedButton::setHintSize(QSize size)
{
    size_ = size;
    updateGeometry();
    update();
}

void PaintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (paint_) paint_(p, QRectF(rect()), State{hovered_, isDown()});
}

// Hover is tracked here rather than read from the style, and each change repaints so the painter
// sees the new state.
void PaintedButton::enterEvent(QEnterEvent* e)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void PaintedButton::leaveEvent(QEvent* e)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}
