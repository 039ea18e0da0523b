/*
 * Paints a fixed-size push button with a rounded background in the caller's colours and a white
 * symbol and label centred on it. One colour gives a solid fill, several give a left-to-right
 * gradient, and an empty list gives no background. The shadow comes from a ShapeShadowEffect that
 * asks shadowShape() for its outline on demand, so it follows the background, or the symbol and
 * text when there is no background. sizeHint, shadowShape and paintEvent lay out the content with
 * the same padding, spacing and symbol-size constants, so a change to one layout needs the others
 * changed with it. Clicks run the stored action when one is set.
 */
#include "kit/ProminentActionButton.h"

#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/ShapeShadowEffect.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
// Horizontal and vertical padding, the gap between symbol and label, the corner radius and the
// symbol point size, shared by sizing, painting and the shadow outline.
constexpr double kPadH = 16, kPadV = 9, kSpacing = 6, kRadius = 10, kSymbolSize = 12;
QFont labelFont() { return AppFonts::font(12, QFont::DemiBold); }
}  // namespace

ProminentActionButton::ProminentActionButton(const QString& label, const QString& icon, const QList<QColor>& colors,
                                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), label_(label), icon_(icon), colors_(colors), action_(std::move(action))
{
    // The button never takes keyboard focus, and the fixed size policy makes layouts use sizeHint
    // exactly.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The shadow falls outside the button without taking layout space, as the platform's does.
    applyShadow();
    // An empty std::function is skipped, so a button built without an action ignores clicks.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

void ProminentActionButton::setLabel(const QString& label)
{
    label_ = label;
    // The label width drives sizeHint, so the layout is told to ask for the size again.
    updateGeometry();
    update();
}

void ProminentActionButton::setColors(const QList<QColor>& colors)
{
    colors_ = colors;
    // The shadow colour comes from the first colour, and an empty list switches the shadow from
    // the background to the label, so the effect is refreshed.
    applyShadow();
    update();
}

QColor ProminentActionButton::shadowColor() const
{
    return SystemColors::opacity(colors_.isEmpty() ? SystemColors::indigo() : colors_.first(), 0.35);
}

void ProminentActionButton::applyShadow()
{
    // Reuses an effect that is already installed, so repeated calls from setColors only update
    // colour, radius and offset instead of stacking effects.
    auto* effect = qobject_cast<ShapeShadowEffect*>(graphicsEffect());
    if (!effect) {
        effect = new ShapeShadowEffect([this] { return shadowShape(); }, this);
        setGraphicsEffect(effect);
    }
    effect->setShadow(shadowColor(), kShadowRadius, {0, kShadowOffsetY});
}

QPainterPath ProminentActionButton::shadowShape() const
{
    // The whole label casts the shadow: the background where there is one, else symbol and text.
    const QRectF r(rect());
    if (!colors_.isEmpty()) return Shapes::continuousRoundedRect(r, kRadius);
    const QFontMetricsF fm(labelFont());
    const double symbol = Symbols::size(kSymbolSize).width();
    // Centres symbol, gap and text as one run, e.g. width 120, symbol 12, spacing 6 and text 60
    // give x = (120 - 78) / 2 = 21.
    const double x = r.left() + (r.width() - symbol - kSpacing - fm.horizontalAdvance(label_)) / 2.0;
    const double cy = r.center().y();
    QPainterPath p;
    // The symbol casts its shadow as a circle inset by 2 on each side, not as its exact glyph.
    p.addEllipse(QRectF(x, cy - symbol / 2.0, symbol, symbol).adjusted(2, 2, -2, -2));
    // The baseline centres the font's line box on cy: the line's top is cy - height/2, and adding
    // the ascent gives the baseline.
    p.addText(QPointF(x + symbol + kSpacing, cy - fm.height() / 2.0 + fm.ascent()), labelFont(), label_);
    return p;
}

QSize ProminentActionButton::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    const double symbol = Symbols::size(kSymbolSize).width();
    // Example: symbol 12 and text 60 wide with a line height of 16 give 16+12+6+60+16 = 110 by
    // 9+16+9 = 34; ceil rounds fractional metrics up.
    const double w = kPadH + symbol + kSpacing + fm.horizontalAdvance(label_) + kPadH;
    const double h = kPadV + std::max(fm.height(), symbol) + kPadV;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void ProminentActionButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath shape = Shapes::continuousRoundedRect(r, kRadius);
    // A single colour fills solid; with two or more the stops are spaced at i/(n-1), so three
    // colours sit at 0, 0.5 and 1. An empty list paints no background.
    if (colors_.size() == 1) {
        p.fillPath(shape, colors_.first());
    } else if (!colors_.isEmpty()) {
        QLinearGradient g(r.topLeft(), r.topRight());
        for (int i = 0; i < colors_.size(); ++i) g.setColorAt(static_cast<double>(i) / (colors_.size() - 1), colors_[i]);
        p.fillPath(shape, g);
    }
    const QFontMetricsF fm(labelFont());
    const double symbol = Symbols::size(kSymbolSize).width();
    const double contentWidth = symbol + kSpacing + fm.horizontalAdvance(label_);
    const double x = r.left() + (r.width() - contentWidth) / 2.0;
    const double cy = r.center().y();
    // Symbols::paint takes the symbol's centre, hence x + symbol/2.
    Symbols::paint(p, {x + symbol / 2.0, cy}, icon_, kSymbolSize, Qt::white);
    p.setFont(labelFont());
    p.setPen(Qt::white);
    p.drawText(QPointF(x + symbol + kSpacing, cy - fm.height() / 2.0 + fm.ascent()), label_);
}
