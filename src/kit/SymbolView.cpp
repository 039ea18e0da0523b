/*
 * Draws one named symbol through Symbols at a fixed point size and colour, centred in the widget.
 * The size hint is the symbol's square rounded up to whole pixels, and the fixed size policy keeps
 * the widget at that size.
 */
#include "kit/SymbolView.h"

#include "kit/Symbols.h"

#include <QPainter>
#include <cmath>

SymbolView::SymbolView(const QString& symbol, double pointSize, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), pointSize_(pointSize), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolView::sizeHint() const
{
    const QSizeF s = Symbols::size(pointSize_);
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbols::paint(p, QRectF(rect()).center(), symbol_, pointSize_, color_);
}
