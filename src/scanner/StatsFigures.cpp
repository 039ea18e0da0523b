/*
 * Holds a list of items and paints them left to right in one row. itemWidth() gives each item's
 * width, and sizeHint() and paintEvent() walk the same list with the same widths and the same
 * spacing, so the hint matches what is drawn. Items come from four factories. setItems() replaces
 * the whole list and asks for a new layout and a repaint. The size policy is fixed, so the widget
 * takes exactly its hint.
 */
#include "scanner/StatsFigures.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kSeparatorHeight = 16;
}

StatsFigures::Item StatsFigures::Item::pair(const QString& value, const QColor& valueColor, const QString& caption)
{
    Item item;
    item.kind = Kind::pair;
    item.value = value;
    item.valueFont = AppFonts::font(12, QFont::Bold);
    item.valueColor = valueColor;
    item.caption = caption;
    // The caption is drawn at 9 points in the subtle colour, against the value's 12 points in
    // bold.
    item.captionFont = AppFonts::font(9);
    item.captionColor = ColorPalette::subtleText();
    return item;
}

StatsFigures::Item StatsFigures::Item::separator()
{
    Item item;
    item.kind = Kind::separator;
    return item;
}

StatsFigures::Item StatsFigures::Item::text(const QString& text, const QFont& font, const QColor& color)
{
    Item item;
    // The kind keeps its default, text, and the symbol stays empty, so this item is the text
    // alone.
    item.value = text;
    item.valueFont = font;
    item.valueColor = color;
    return item;
}

StatsFigures::Item StatsFigures::Item::symbolText(const QString& symbol, double symbolPointSize, const QString& text,
                                                  const QFont& font, const QColor& color, double gap)
{
    // Built on a plain text item, so the kind stays text; only the symbol, its size and the gap
    // are added.
    Item item = Item::text(text, font, color);
    item.symbol = symbol;
    item.symbolPointSize = symbolPointSize;
    item.gap = gap;
    return item;
}

StatsFigures::StatsFigures(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void StatsFigures::setItems(QList<Item> items)
{
    items_ = std::move(items);
    // The widget's size policy is fixed and its hint depends on the items, so the layout has to be
    // told that the hint changed.
    updateGeometry();
    update();
}

double StatsFigures::itemWidth(const Item& item) const
{
    switch (item.kind) {
    // A separator is one pixel wide.
    case Item::Kind::separator: return 1;
    case Item::Kind::pair:
        return QFontMetricsF(item.valueFont).horizontalAdvance(item.value) + item.gap +
               QFontMetricsF(item.captionFont).horizontalAdvance(item.caption);
    case Item::Kind::text: {
        // The gap counts only when there is a symbol: with none, the width is just the advance of
        // the text.
        const double symbol = item.symbol.isEmpty() ? 0 : Symbols::size(item.symbolPointSize).width() + item.gap;
        return symbol + QFontMetricsF(item.valueFont).horizontalAdvance(item.value);
    }
    }
    return 0;
}

QSize StatsFigures::sizeHint() const
{
    double w = 0, h = kSeparatorHeight;
    for (int i = 0; i < items_.size(); ++i) {
        // Spacing goes only between items: widths of 50, 1 and 40 give 50 + 12 + 1 + 12 + 40 =
        // 115.
        w += itemWidth(items_[i]) + (i ? kSpacing : 0);
        // Every item's value font counts, including the default font of a separator; captions are
        // not measured, and the height never drops below the separator's 16.
        h = std::max(h, QFontMetricsF(items_[i].valueFont).height());
    }
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void StatsFigures::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    auto text = [&](double x, const QString& s, const QFont& font, const QColor& color) {
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(color);
        // Each text is centred vertically on cy, and its advance is returned so the caller can
        // move x along.
        p.drawText(QPointF(x, cy - fm.height() / 2.0 + fm.ascent()), s);
        return fm.horizontalAdvance(s);
    };
    double x = 0;
    for (const Item& item : items_) {
        switch (item.kind) {
        case Item::Kind::separator:
            // A one-pixel line, 16 high and centred, in white at 10% opacity.
            p.fillRect(QRectF(x, cy - kSeparatorHeight / 2.0, 1, kSeparatorHeight), SystemColors::opacity(Qt::white, 0.1));
            x += 1;
            break;
        case Item::Kind::pair:
            x += text(x, item.value, item.valueFont, item.valueColor) + item.gap;
            x += text(x, item.caption, item.captionFont, item.captionColor);
            break;
        case Item::Kind::text:
            if (!item.symbol.isEmpty()) {
                const double side = Symbols::size(item.symbolPointSize).width();
                // The symbol is centred half its width to the right of x and drawn in the value's
                // colour.
                Symbols::paint(p, {x + side / 2.0, cy}, item.symbol, item.symbolPointSize, item.valueColor);
                x += side + item.gap;
            }
            x += text(x, item.value, item.valueFont, item.valueColor);
            break;
        }
        // Added after every item, the last one included; the extra spacing at the end lies beyond
        // the width in the hint and is not drawn.
        x += kSpacing;
    }
}
