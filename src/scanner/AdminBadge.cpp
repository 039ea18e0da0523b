/*
 * Paints the administrator badge and sizes it to fit, using one set of constants for both, so
 * sizeHint and paintEvent lay out padding, shield, gap and caption the same way.
 */
#include "scanner/AdminBadge.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kPadH = 10, kPadV = 4, kSpacing = 5, kSymbolPoints = 10;
QFont textFont() { return AppFonts::font(9, QFont::Bold); }
}  // namespace

AdminBadge::AdminBadge(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

QSize AdminBadge::sizeHint() const
{
    const QFontMetricsF fm(textFont());
    const QSizeF symbol = Symbols::size(kSymbolPoints);
    // Width is 10 + symbol width + 5 + caption advance + 10, rounded up; height is the taller of
    // symbol and text plus 4 above and below. With the fixed size policy this is the badge's exact
    // size.
    return {int(std::ceil(kPadH + symbol.width() + kSpacing + fm.horizontalAdvance(QString::fromLatin1(kText)) + kPadH)),
            int(std::ceil(kPadV + std::max(symbol.height(), fm.height()) + kPadV))};
}

void AdminBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor warning = ColorPalette::warning();
    p.fillPath(Shapes::capsule(r), SystemColors::opacity(warning, 0.12));
    p.setPen(QPen(SystemColors::opacity(warning, 0.3), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(Shapes::capsule(Shapes::strokeRect(r, 1)));
    const double symbol = Symbols::size(kSymbolPoints).width();
    const double cy = r.center().y();
    Symbols::paint(p, {kPadH + symbol / 2.0, cy}, QStringLiteral("lock.shield.fill"), kSymbolPoints, warning);
    const QFontMetricsF fm(textFont());
    p.setFont(textFont());
    p.setPen(warning);
    // The baseline lies one ascent below the top of a text box centred on cy, so the caption is
    // centred vertically like the symbol.
    p.drawText(QPointF(kPadH + symbol + kSpacing, cy - fm.height() / 2.0 + fm.ascent()), QString::fromLatin1(kText));
}
