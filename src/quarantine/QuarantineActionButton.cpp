/*
 * Paints a bezel-less button from its Style: a rounded rectangle filled and outlined in the tint
 * at the style's own opacities, with a symbol and a title centred together as one group. sizeHint
 * and paintEvent measure the same content, symbol width plus spacing plus title advance, so the
 * group fills the hinted size between the paddings. Pressing dims the whole painting at once.
 */
#include "quarantine/QuarantineActionButton.h"

#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kSymbolSize = 10, kSpacing = 4;
// How the platform's plain button style dims its label while pressed.
constexpr double kPressedOpacity = 0.7;
}  // namespace

QuarantineActionButton::QuarantineActionButton(Style style, QWidget* parent)
    : QAbstractButton(parent), style_(std::move(style))
{
    setText(style_.title);
    setFont(AppFonts::font(11, style_.weight));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QuarantineActionButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const double symbol = Symbols::size(kSymbolSize).width();
    // For padH 14, a symbol 10 wide and a title advancing 40.3, the width is 14 + 10 + 4 + 40.3 +
    // 14 = 82.3, rounded up to 83.
    const double w = style_.padH + symbol + kSpacing + fm.horizontalAdvance(style_.title) + style_.padH;
    // The height takes whichever is taller, symbol or text line, between the two vertical
    // paddings.
    const double h = style_.padV + std::max(symbol, fm.height()) + style_.padV;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void QuarantineActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity is set before anything is drawn, so fill, outline, symbol and title all dim
    // together.
    if (isDown()) p.setOpacity(kPressedOpacity);
    const QRectF r(rect());
    p.fillPath(Shapes::continuousRoundedRect(r, style_.radius), SystemColors::opacity(style_.tint, style_.fill));
    p.setPen(QPen(SystemColors::opacity(style_.tint, style_.stroke), 1));
    p.setBrush(Qt::NoBrush);
    // Kept inside the widget, which would cut the outer half of a line centred on the edge.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), style_.radius - 0.5));

    const QFontMetricsF fm(font());
    const double symbol = Symbols::size(kSymbolSize).width();
    const double contentW = symbol + kSpacing + fm.horizontalAdvance(style_.title);
    // The group is centred horizontally; in a narrower widget x turns negative and the group
    // overflows both sides equally.
    const double x = (r.width() - contentW) / 2;
    const double cy = r.height() / 2;
    const QColor content = SystemColors::opacity(style_.tint, style_.content);
    // Symbols are placed by their centre, hence half the symbol width added to x.
    Symbols::paint(p, {x + symbol / 2, cy}, style_.symbol, kSymbolSize, content);
    p.setFont(font());
    p.setPen(content);
    // The baseline centres the text line on cy: its top sits half a line height above, then the
    // ascent reaches the baseline.
    p.drawText(QPointF(x + symbol + kSpacing, cy - fm.height() / 2 + fm.ascent()), style_.title);
}
