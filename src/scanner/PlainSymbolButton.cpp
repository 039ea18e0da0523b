/*
 * Paints a button as an optional filled and stroked shape, with a symbol and text centred as one
 * unit. Every measure comes from the Look: font, point size, padding, spacing, colours and corner
 * radius. sizeHint and paintEvent measure the content the same way, as symbol + spacing + text, so
 * the hinted size fits what is drawn. The stored action runs on each clicked signal.
 */
#include "scanner/PlainSymbolButton.h"

#include "kit/Shapes.h"
#include "kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

PlainSymbolButton::PlainSymbolButton(const QString& symbol, const QString& text, const Look& look,
                                     std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), look_(look), action_(std::move(action))
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty action is allowed and makes a click do nothing.
        if (action_) action_();
    });
}

void PlainSymbolButton::setContent(const QString& symbol, const QString& text)
{
    // Unchanged content skips the relayout. Otherwise updateGeometry makes the layout ask again,
    // because the text width may differ.
    if (symbol == symbol_ && text == this->text()) return;
    symbol_ = symbol;
    setText(text);
    updateGeometry();
    update();
}

void PlainSymbolButton::setLook(const Look& look)
{
    look_ = look;
    updateGeometry();
    update();
}

QSize PlainSymbolButton::sizeHint() const
{
    const QFontMetricsF fm(look_.font);
    const double symbol = Symbols::size(look_.symbolPointSize).width();
    const double w = look_.padH + symbol + look_.spacing + fm.horizontalAdvance(text()) + look_.padH;
    // Example with padH 8, a 12-wide symbol, spacing 4 and 40 of text: the width is 8+12+4+40+8 =
    // 72. The height is padV on both sides of the taller of the font line and the symbol's width.
    const double h = look_.padV + std::max(fm.height(), symbol) + look_.padV;
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void PlainSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    auto shape = [&](const QRectF& area) {
        // A negative corner radius selects a capsule instead of a rounded rectangle.
        return look_.cornerRadius < 0 ? Shapes::capsule(area) : Shapes::continuousRoundedRect(area, look_.cornerRadius);
    };
    // A fully transparent fill or stroke colour, or a zero stroke width, skips that layer.
    if (look_.fill.alpha() > 0) p.fillPath(shape(r), look_.fill);
    if (look_.stroke.alpha() > 0 && look_.strokeWidth > 0) {
        p.setPen(QPen(look_.stroke, look_.strokeWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape(Shapes::strokeRect(r, look_.strokeWidth)));
    }
    const QFontMetricsF fm(look_.font);
    const double symbol = Symbols::size(look_.symbolPointSize).width();
    // The content block is centred in whatever width the layout gives, which can differ from
    // sizeHint.
    const double x = r.left() + (r.width() - (symbol + look_.spacing + fm.horizontalAdvance(text()))) / 2.0;
    const double cy = r.center().y();
    Symbols::paint(p, {x + symbol / 2.0, cy}, symbol_, look_.symbolPointSize, look_.content);
    p.setFont(look_.font);
    p.setPen(look_.content);
    p.drawText(QPointF(x + symbol + look_.spacing, cy - fm.height() / 2.0 + fm.ascent()), text());
}
