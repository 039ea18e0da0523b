/*
 * Painting helpers shared by the dashboard's cards. paintTile fills and outlines a continuous
 * rounded rectangle inside save and restore, so the caller's painter state is unchanged. paintCard
 * is paintTile with the card's radius and colours. drawLine and the metric helpers keep
 * single-line text and card sizing on whole pixels.
 */
#include "dashboard/DashboardStyle.h"

#include "foundation/ColorPalette.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace DashboardStyle {

QColor pageBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.1f); }

void paintTile(QPainter& p, const QRectF& rect, double radius, const QColor& fill, const QColor& stroke)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(Shapes::continuousRoundedRect(rect, radius));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(stroke, 1));
    // The outline follows the rectangle from Shapes::strokeRect for a 1-wide pen, with the radius
    // reduced by half that width.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(rect, 1), radius - 0.5));
    p.restore();
}

void paintCard(QPainter& p, const QRectF& rect)
{
    paintTile(p, rect, kCardRadius, ColorPalette::surface(), SystemColors::opacity(Qt::white, 0.06));
}

void drawLine(QPainter& p, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment)
{
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(color);
    // The 0.5 of slack keeps text that fits to within half a pixel from being cut with an
    // ellipsis.
    p.drawText(rect, int(alignment) | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, rect.width() + 0.5));
}

// Rounded up, so stacked lines land on whole pixels.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }
double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

}  // namespace DashboardStyle
