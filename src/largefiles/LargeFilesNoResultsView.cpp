/*
 * Paints a centred column: a half-transparent green symbol, the title naming the threshold, and
 * the hint. Each paint recomputes the layout from the font line heights, so the block stays
 * centred at any size. setThresholdText stores the text and schedules a repaint.
 */
#include "largefiles/LargeFilesNoResultsView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Painting.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>

namespace D = Painting;

namespace {
QFont titleFont() { return AppFonts::font(14, QFont::Medium); }
QFont hintFont() { return AppFonts::font(11); }
}  // namespace

LargeFilesNoResultsView::LargeFilesNoResultsView(QWidget* parent) : QWidget(parent) {}

void LargeFilesNoResultsView::setThresholdText(const QString& text)
{
    threshold_ = text;
    update();
}

void LargeFilesNoResultsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double symbolH = Symbols::size(kSymbolSize).height();
    const double total = symbolH + kSpacing + D::lineHeight(titleFont()) + kSpacing + D::lineHeight(hintFont());
    double y = (height() - total) / 2;
    Symbols::paint(p, {width() / 2.0, y + symbolH / 2}, kSymbol, kSymbolSize, SystemColors::opacity(SystemColors::green(), 0.5));
    y += symbolH + kSpacing;
    D::text(p, QRectF(0, y, width(), D::lineHeight(titleFont())), title(), titleFont(), ColorPalette::secondaryText(),
            Qt::AlignCenter);
    y += D::lineHeight(titleFont()) + kSpacing;
    D::text(p, QRectF(0, y, width(), D::lineHeight(hintFont())), kHint, hintFont(), ColorPalette::subtleText(), Qt::AlignCenter);
}
