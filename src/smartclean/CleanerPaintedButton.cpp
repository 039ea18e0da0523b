#include "smartclean/CleanerPaintedButton.h"

#include <QPainter>
#include <cmath>

CleanerPaintedButton::CleanerPaintedButton(Measure measure, Face face, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), measure_(std::move(measure)), face_(std::move(face))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void CleanerPaintedButton::refresh()
{
    updateGeometry();
    update();
}

QSize CleanerPaintedButton::sizeHint() const
{
    const QSizeF s = measure_();
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void CleanerPaintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.setOpacity(0.7);
    face_(p, QRectF(rect()));
}
