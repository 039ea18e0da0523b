// The symbols the screens name (the platform's symbol names, "trash.fill") drawn from the
// committed icon set: one table from name to SVG, compiled in as resources. An unknown name draws
// a visible fallback so a missing mapping shows in pictures and the symbol test. Main thread only.
#pragma once

#include <QColor>
#include <QGradient>
#include <QIcon>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace Symbols {
// Whether `name` has an icon.
bool has(const QString& name);
// The resource path of the icon for `name` (":/icons/trash-fill.svg"); empty when unknown.
QString resourcePath(const QString& name);
// Every mapped name, sorted.
QStringList names();

// The square a symbol set in a font of `pointSize` takes: its glyph is about `pointSize` tall.
QSizeF size(double pointSize);
// Paints the symbol centred on `center`, tinted `color`.
void paint(QPainter& painter, const QPointF& center, const QString& name, double pointSize,
           const QColor& color);
// Paints the symbol centred on `center`, filled with `gradient` given in the symbol's square
// (0…1 coordinates; a linear gradient's ends are scaled to the square).
void paintGradient(QPainter& painter, const QPointF& center, const QString& name, double pointSize,
                   const QGradient& gradient);
// The tinted symbol at a device pixel ratio (cached).
QPixmap pixmap(const QString& name, double pointSize, const QColor& color, double ratio = 1.0);
// A scalable icon for Qt's own controls.
QIcon icon(const QString& name, const QColor& color = QColor(Qt::white));
// The same with a 1-px `outline` around the glyph, so it reads on a background of any colour.
QIcon outlinedIcon(const QString& name, const QColor& color, const QColor& outline);
}  // namespace Symbols
