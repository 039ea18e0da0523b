/*
 * A self-painted button whose label is a lead item followed by text, centred as one group on a
 * filled and optionally outlined shape. The lead is the symbol, or the mini spinner while busy,
 * and the text is then the busy text. sizeHint and paintEvent measure the lead, gap and text in
 * the same way, so the painted content fits the hinted size; a non-empty fixed size in the look
 * replaces the hint. The spin value loops only while the button is both busy and visible: setBusy
 * and showEvent go through syncSpinner, and hideEvent resets the value. Each change of the spin
 * value triggers a repaint.
 */
#include "kit/TintedButton.h"

#include "kit/AnimatedValue.h"
#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/Symbols.h"

#include <QPainter>
#include <cmath>

namespace {
// How the platform shows a disabled plain button's label.
constexpr double kDisabledOpacity = 0.5;
}  // namespace

TintedButton::TintedButton(const QString& text, const Look& look, QWidget* parent)
    : QAbstractButton(parent), look_(look), spin_(new AnimatedValue(0.0, this))
{
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each step of the spin value repaints the button; qOverload selects the no-argument update()
    // from its overloads.
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void TintedButton::setLook(const Look& look)
{
    look_ = look;
    // The size hint depends on the look's padding, font and fixed size, so the layout is told
    // before the repaint.
    updateGeometry();
    update();
}

void TintedButton::setBusy(bool busy, const QString& busyText)
{
    // The busy text is stored even when the busy state does not change, so the caption of a
    // running spinner can be changed on its own.
    busyText_ = busyText;
    if (busy_ != busy) {
        busy_ = busy;
        syncSpinner();
    }
    // Swapping between the symbol and text and the spinner and busy text can change the width, so
    // the geometry is refreshed on every call.
    updateGeometry();
    update();
}

void TintedButton::syncSpinner()
{
    // The value runs from 0 to 1 once per spinner period, but only while busy and visible. An idle
    // or hidden button rests at 0, so no animation runs while it is off screen.
    if (busy_ && isVisible()) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
    else spin_->jumpTo(0.0);
}

void TintedButton::showEvent(QShowEvent*) { syncSpinner(); }
// Stops the loop at 0 when the button is hidden; showEvent starts it again if the button is still
// busy.
void TintedButton::hideEvent(QHideEvent*) { spin_->jumpTo(0.0); }

QSize TintedButton::sizeHint() const
{
    if (!look_.fixedSize.isEmpty()) return look_.fixedSize.toSize();
    const QString shown = shownText();
    double lead = 0;
    if (busy_) lead = Spinner::side(Spinner::ControlSize::Mini);
    else if (!look_.symbol.isEmpty()) lead = Symbols::size(look_.symbolSize).width();
    const double textW = shown.isEmpty() ? 0 : Painting::textWidth(look_.font, shown);
    // The spacing counts only when there is both a lead and some text, so text alone gets no gap.
    const double gap = lead > 0 && textW > 0 ? look_.spacing : 0;
    // For example, padH 8, a 10-wide symbol, spacing 4 and text 40.3 wide give 8 + 10 + 4 + 40.3 +
    // 8 = 70.3, which rounds up to 71. The height uses whichever is taller, the lead or the font's
    // line.
    const double w = look_.padH + lead + gap + textW + look_.padH;
    const double h = look_.padV + std::max(lead, Painting::lineHeight(look_.font)) + look_.padV;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void TintedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A busy button is never dimmed as disabled. A pressed button uses the shared pressed opacity
    // instead.
    if (!isEnabled() && !busy_) p.setOpacity(kDisabledOpacity);
    else if (isDown()) p.setOpacity(Painting::kPressedOpacity);
    const QRectF r(rect());
    const auto shape = [&](const QRectF& rect, double inset) {
        // A negative radius draws a capsule. Otherwise the inset shrinks the corner radius, so a
        // stroke drawn inside the edge stays concentric with the fill.
        return look_.radius < 0 ? Shapes::capsule(rect) : Shapes::continuousRoundedRect(rect, look_.radius - inset);
    };
    if (look_.fill.alpha() > 0) p.fillPath(shape(r, 0), look_.fill);
    if (look_.outline.alpha() > 0) {
        p.setPen(QPen(look_.outline, 1));
        p.setBrush(Qt::NoBrush);
        // The 1-point pen strokes the rectangle that Shapes::strokeRect gives. Its corners are
        // half a point tighter, so the line lies inside the fill's edge.
        p.drawPath(shape(Shapes::strokeRect(r, 1), 0.5));
    }

    const QString shown = shownText();
    const double textW = shown.isEmpty() ? 0 : Painting::textWidth(look_.font, shown);
    const double cy = r.height() / 2;
    double lead = 0;
    if (busy_) lead = Spinner::side(Spinner::ControlSize::Mini);
    else if (!look_.symbol.isEmpty()) lead = Symbols::size(look_.symbolSize).width();
    const double gap = lead > 0 && textW > 0 ? look_.spacing : 0;
    // The lead, gap and text are centred together, and x is where the lead begins.
    double x = (r.width() - (lead + gap + textW)) / 2;
    // The spinner and the symbol are painted about their centres, half a lead to the right of x.
    if (busy_) Spinner::paint(p, {x + lead / 2, cy}, Spinner::ControlSize::Mini, look_.content, spin_->value());
    else if (lead > 0) Symbols::paint(p, {x + lead / 2, cy}, look_.symbol, look_.symbolSize, look_.content);
    x += lead + gap;
    if (textW > 0) Painting::text(p, QRectF(x, 0, textW + 1, r.height()), shown, look_.font, look_.content);
}
