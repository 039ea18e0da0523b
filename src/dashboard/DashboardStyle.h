// The look the dashboard's cards share: 20 of padding on a rounded rectangle (radius 14, continuous
// corners) filled with the surface colour and outlined with white at 6 %, plus the small painting
// helpers the cards use. Values and free functions; main thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace DashboardStyle {
constexpr double kCardPadding = 20;
constexpr double kCardRadius = 14;
// The page: 24 around the cards, 20 between them.
constexpr double kPageMargin = 24;
constexpr double kCardSpacing = 20;

QColor pageBackground();
// The card's fill and outline over `rect`.
void paintCard(QPainter& painter, const QRectF& rect);
// A rounded rectangle of `radius` filled with `fill` and outlined 1 wide with `stroke`.
void paintTile(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& stroke);
// One line of plain text in `rect`; too long a text is cut with an ellipsis.
void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// The height a line of `font` takes.
double lineHeight(const QFont& font);
double textWidth(const QFont& font, const QString& text);
}  // namespace DashboardStyle
