// Small painting helpers of the screens that draw their own controls (rows, cards, panels): one line of
// plain text, a symbol filled with a gradient, and the pressed look of a plain button.
#pragma once

#include <QColor>
#include <QFont>
#include <QGradient>
#include <QRectF>
#include <QString>
#include <functional>
#include <initializer_list>

class QPainter;

namespace Painting {
// One line of plain text (never rich text: names come from outside), elided at the end.
void text(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight);
double lineHeight(const QFont& font);
double textWidth(const QFont& font, const QString& text);
// A symbol at `pointSize` centred on `center`, filled with `gradient` (in the symbol's square,
// 0…1 coordinates).
void gradientSymbol(QPainter& painter, const QPointF& center, const QString& name, double pointSize,
                    const QGradient& gradient);
// A row's tick box: a square of corner radius 4, filled and outlined in the tint while checked
// (with a 9-point checkmark in it) and in white otherwise, at the given opacities.
struct CheckBoxLook {
    QColor tint;
    double fillChecked, strokeChecked, fillUnchecked, strokeUnchecked;
};
void checkBox(QPainter& painter, const QRectF& box, bool checked, const CheckBoxLook& look);
// The round buttons a hovered row shows at its trailing end: the tint at 10 % behind its symbol at
// 80 %, fading in while growing from 85 % about their centres as `presence` runs 0 … 1.
struct CircleButton {
    QRectF rect;
    QString symbol;
    QColor tint;
};
void hoverButtons(QPainter& painter, std::initializer_list<CircleButton> buttons, double presence, double symbolSize);
// Draws what `draw` paints into a rectangle of `rect`'s size (origin at its top-left) through a
// pixmap kept under `key` with that size, the device pixel ratio and the sub-pixel offset, so a list
// blits its repeated shapes instead of filling anti-aliased paths on every frame (large path fills
// are split over the GUI thread pool, whose wake-ups cost more than the fill). `key` names all that
// `draw` paints (colours included). Drawn directly where the painter rotates, shears or scales
// unevenly.
void cached(QPainter& painter, const QRectF& rect, const QString& key, const std::function<void(QPainter&, const QRectF&)>& draw);
// A capsule or continuous rounded rectangle filled with `color`, through `cached`.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color);
void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color);
// Runs `draw` once per rectangle of what is being repainted (the paint's system clip), clipped to
// that rectangle alone; once, as it is, when the repaint is one rectangle. Under a clip of one
// rectangle the raster engine copies a picture line by line; under a clip of several every draw
// goes through its span path, which splits 96 lines or more over the GUI thread pool.
void perRepaintedRect(QPainter& painter, const std::function<void()>& draw);
// How the platform's plain button style dims its label while pressed.
constexpr double kPressedOpacity = 0.7;
}  // namespace Painting
