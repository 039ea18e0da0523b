/*
 * Draws a small dot that scales and fades with a presence value, with halo, core and glow strength
 * following a pulse value from 0 to 1. The pulse is an AnimatedValue that starts repeating from 0
 * to 1 and back the first time the widget is shown, unless freezeAt has already pinned it. Each
 * change of the pulse repaints the widget.
 */
#include "kit/PulsingDot.h"

#include "kit/ShadowPainter.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kHalf = 1.0;  // seconds from one end to the other
double lerp(double a, double b, double t) { return a + (b - a) * t; }
}  // namespace

PulsingDot::PulsingDot(const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color), pulse_(new AnimatedValue(0.0, this))
{
    setFixedSize(kSize, kSize);
    // Mouse events pass through to whatever lies beneath the dot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(pulse_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void PulsingDot::showEvent(QShowEvent*)
{
    // Set once, when first shown; never set back.
    if (isPulsing_ || frozen_) return;
    isPulsing_ = true;
    pulse_->repeatForever(0.0, 1.0, Motion::easeInOut(kHalf), true);
}

void PulsingDot::freezeAt(double seconds)
{
    frozen_ = true;
    // Maps elapsed time onto the back-and-forth cycle. For 2.3 s, whole is 2 (even, rising), so t
    // is 0.3. For 1.3 s, whole is 1 (odd, falling), so t is 1 - 0.3 = 0.7. The eased value is then
    // set at once, and the frozen flag keeps showEvent from starting the repeat.
    const double cycles = seconds / kHalf;
    const double whole = std::floor(cycles);
    double t = cycles - whole;
    if (static_cast<long long>(whole) % 2 == 1) t = 1.0 - t;
    pulse_->jumpTo(Motion::easeInOut(kHalf).curve().valueForProgress(t));
}

double PulsingDot::haloOpacity() const { return lerp(0.05, 0.25, pulse()); }
double PulsingDot::coreOpacity() const { return lerp(0.4, 0.9, pulse()); }
double PulsingDot::glowOpacity() const { return lerp(0.1, 0.6, pulse()); }
double PulsingDot::glowRadius() const { return lerp(1.0, 4.0, pulse()); }

void PulsingDot::setPresence(double presence)
{
    // Negative values clamp to 0; values above 1 are kept and draw the dot larger, while the
    // opacity stays capped at 1.
    presence_ = std::max(0.0, presence);
    update();
}

void PulsingDot::paintEvent(QPaintEvent*)
{
    if (presence_ <= 0.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    // Scaling about the centre makes the dot grow from its middle.
    p.translate(c);
    p.scale(presence_, presence_);
    p.translate(-c);
    p.setOpacity(std::min(1.0, presence_));
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(color_, haloOpacity()));
    p.drawEllipse(c, 6.0, 6.0);
    QPainterPath core;
    core.addEllipse(c, 3.0, 3.0);
    // Radii rounded to quarter points keep the glow cache at a handful of masks.
    const double radius = std::round(glowRadius() * 4.0) / 4.0;
    // The glow is drawn before the core fill, so the core sits on top of it.
    ShadowPainter::drawShadow(p, core, SystemColors::opacity(color_, glowOpacity()), radius);
    p.fillPath(core, SystemColors::opacity(color_, coreOpacity()));
}
