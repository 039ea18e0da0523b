/*
 * Draws a fixed-size tile whose corner radius (0.24) and symbol size (0.42) follow its size. The
 * square is filled with the colour at 0.12 opacity (0.05 when dimmed), and the symbol is drawn in
 * full colour (0.35 opacity when dimmed).
 */
#include "kit/IconTile.h"

#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <cmath>

IconTile::IconTile(const QString& icon, const QColor& color, double size, bool dimmed, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color), size_(size), dimmed_(dimmed)
{
    // Fractional sizes round up: a 27.5 tile gets a 28 × 28 widget, while paintEvent still draws
    // the square at 27.5.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
}

void IconTile::setIcon(const QString& icon) { icon_ = icon; update(); }
void IconTile::setColor(const QColor& color) { color_ = color; update(); }
void IconTile::setDimmed(bool dimmed) { dimmed_ = dimmed; update(); }

QColor IconTile::fillColor() const { return SystemColors::opacity(color_, dimmed_ ? 0.05 : 0.12); }
QColor IconTile::symbolColor() const { return dimmed_ ? SystemColors::opacity(color_, 0.35) : color_; }

QSize IconTile::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void IconTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size_, size_);
    p.fillPath(Shapes::continuousRoundedRect(r, cornerRadius()), fillColor());
    Symbols::paint(p, r.center(), icon_, symbolPointSize(), symbolColor());
}
