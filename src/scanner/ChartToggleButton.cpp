/*
 * Gives a toggle button a look that blends between inactive and active. An AnimatedValue holds the
 * activeness from 0 to 1, and each change of it rebuilds the look through lookAt and hands it to
 * PlainSymbolButton. setActive either animates that value or jumps it.
 */
#include "scanner/ChartToggleButton.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

#include <algorithm>

namespace {
QColor mix(const QColor& from, const QColor& to, double t)
{
    // Each channel, alpha included, is blended linearly in float RGB: t 0.5 lands halfway between
    // from and to.
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
}  // namespace

ChartToggleButton::ChartToggleButton(const QString& icon, const QString& label, bool isActive,
                                     std::function<void()> action, QWidget* parent)
    : PlainSymbolButton(icon, label, lookFor(isActive), std::move(action), parent), isActive_(isActive),
      activeness_(new AnimatedValue(isActive ? 1.0 : 0.0, this))
{
    connect(activeness_, &AnimatedValue::changed, this, [this] { setLook(lookAt(activeness_->value())); });
}

void ChartToggleButton::setActive(bool isActive, const std::optional<Motion>& motion)
{
    // Asking for the state already held does nothing, so the value is not set again.
    if (isActive == isActive_) return;
    isActive_ = isActive;
    if (motion) activeness_->animateTo(isActive ? 1.0 : 0.0, *motion);
    else activeness_->jumpTo(isActive ? 1.0 : 0.0);
}

PlainSymbolButton::Look ChartToggleButton::lookFor(bool isActive) { return lookAt(isActive ? 1.0 : 0.0); }

PlainSymbolButton::Look ChartToggleButton::lookAt(double activeness)
{
    // Clamping keeps a spring's overshoot from pushing colours or opacities past either look.
    const double t = std::clamp(activeness, 0.0, 1.0);
    const QColor accent = ColorPalette::accent();
    Look look;
    look.symbolPointSize = 9;
    look.font = AppFonts::font(10, QFont::Medium);
    look.spacing = 4;
    look.padH = 10;
    look.padV = 4;
    look.content = mix(ColorPalette::subtleText(), accent, t);
    // At t 0 fill and stroke are fully transparent, leaving a grey caption; at t 1 they reach 12%
    // and 30% of the accent.
    look.fill = SystemColors::opacity(accent, 0.12 * t);
    look.stroke = SystemColors::opacity(accent, 0.3 * t);
    look.strokeWidth = 1;
    return look;
}
