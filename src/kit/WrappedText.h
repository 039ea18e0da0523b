// Centred, wrapped text with extra space between lines, as the confirmation cards and empty states
// set their sentences. Plain text only: line feeds break lines, nothing else in the text is
// interpreted.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace WrappedText {
// The size the text takes when wrapped to at most `maxWidth`.
QSizeF size(const QString& text, const QFont& font, double maxWidth, double extraLineSpacing);
// Paints the text wrapped to `rect`'s width, each line centred, from `rect`'s top.
void paint(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
           double extraLineSpacing);
}  // namespace WrappedText
