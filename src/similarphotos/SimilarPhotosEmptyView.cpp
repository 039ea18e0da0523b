/*
 * Paints a fixed, centred block: a symbol, a one-line title and the two-line detail text. The
 * block's total height is measured first, so the three parts are centred vertically as one unit.
 */
#include "similarphotos/SimilarPhotosEmptyView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr double kSpacing = 12, kSymbolSize = 40;
QFont titleFont() { return AppFonts::font(14, QFont::Medium); }
QFont detailFont() { return AppFonts::font(11); }
}  // namespace

SimilarPhotosEmptyView::SimilarPhotosEmptyView(QWidget* parent) : QWidget(parent) {}

void SimilarPhotosEmptyView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double symbolH = Symbols::size(kSymbolSize).height();
    const double titleH = QFontMetricsF(titleFont()).height();
    // Measured with the same alignment the detail is drawn with; the 1000-high box only bounds the
    // measurement, and the line break in kDetail gives two lines.
    const QRectF detailBox = QFontMetricsF(detailFont()).boundingRect(QRectF(0, 0, width(), 1000), Qt::AlignHCenter, kDetail);
    // y starts half the leftover height below the top; when the view is shorter than the block, y
    // is negative and the top of the block is clipped.
    double y = (height() - (symbolH + kSpacing + titleH + kSpacing + detailBox.height())) / 2;
    Symbols::paint(p, QPointF(width() / 2.0, y + symbolH / 2), kSymbol, kSymbolSize, SystemColors::opacity(SystemColors::green(), 0.5));
    y += symbolH + kSpacing;
    p.setFont(titleFont());
    p.setPen(ColorPalette::secondaryText());
    p.drawText(QRectF(0, y, width(), titleH), Qt::AlignHCenter | Qt::AlignTop, kTitle);
    y += titleH + kSpacing;
    p.setFont(detailFont());
    p.setPen(ColorPalette::subtleText());
    p.drawText(QRectF(0, y, width(), detailBox.height()), Qt::AlignHCenter | Qt::AlignTop, kDetail);
}
