/*
 * Lays a symbol in a fixed column at the left, with a wrapping TextBlock child to its right, one
 * spacing apart. Height follows width: the text's height at the width that remains, but never less
 * than the symbol's height. resizeEvent places the text in that remaining width, centred
 * vertically, while paintEvent draws only the symbol.
 */
#include "kit/SymbolLine.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "kit/TextBlock.h"

#include <QPainter>
#include <cmath>

SymbolLine::SymbolLine(const QString& symbol, double symbolPointSize, const QString& text, const QFont& font,
                       const QColor& color, double spacing, int maxLines, QWidget* parent)
    : QWidget(parent), symbol_(symbol), symbolPointSize_(symbolPointSize), color_(color), spacing_(spacing),
      text_(new TextBlock(text, font, color, maxLines, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets layouts ask how tall the wrapped text needs the line to be.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SymbolLine::set(const QString& symbol, const QString& text, const QColor& color, int maxLines)
{
    symbol_ = symbol;
    color_ = color;
    text_->setText(text);
    text_->setColor(color);
    text_->setMaxLines(maxLines);
    updateGeometry();
    update();
}

double SymbolLine::symbolWidth() const { return Symbols::size(symbolPointSize_).width(); }

int SymbolLine::heightForWidth(int width) const
{
    // Example: width 200, symbol 12, spacing 6 leaves 182 for the text. The max keeps the text
    // width at 1 or more.
    const int textWidth = std::max(1, width - static_cast<int>(std::ceil(symbolWidth() + spacing_)));
    return std::max(text_->heightForWidth(textWidth), static_cast<int>(std::ceil(Symbols::size(symbolPointSize_).height())));
}

QSize SymbolLine::sizeHint() const
{
    const QSize text = text_->sizeHint();
    const int w = static_cast<int>(std::ceil(symbolWidth() + spacing_)) + text.width();
    return {w, heightForWidth(w)};
}

// Only the symbol's width is kept as a minimum, with the height the line would have at 200 px.
QSize SymbolLine::minimumSizeHint() const { return {static_cast<int>(std::ceil(symbolWidth())), heightForWidth(200)}; }

void SymbolLine::resizeEvent(QResizeEvent*)
{
    const int x = static_cast<int>(std::ceil(symbolWidth() + spacing_));
    const int w = std::max(1, width() - x);
    const int h = text_->heightForWidth(w);
    // Centres the text block against a symbol taller than it.
    text_->setGeometry(x, (height() - h) / 2, w, h);
}

void SymbolLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol is centred in its own column, vertically centred in the line.
    Symbols::paint(p, QPointF(symbolWidth() / 2, height() / 2.0), symbol_, symbolPointSize_, color_);
}

SymbolLine* footerNote(const QString& symbol, const QString& text)
{
    const QColor color = SystemColors::opacity(ColorPalette::subtleText(), 0.5);
    // Returned without a parent: the caller places it and owns it.
    return new SymbolLine(symbol, 10, text, AppFonts::font(10), color, 6);
}
