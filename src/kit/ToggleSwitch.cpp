/*
 * A switch drawn as a capsule track with a round knob. The knob's place is an animated value, 0
 * when off and 1 when on. A click never changes the state: the clicked signal becomes
 * toggleRequested with the opposite of on_, and only setOn changes on_ and moves the knob, either
 * by spring or at once. Painting reads the same value both to place the knob and to blend the
 * track from the faint off colour to the tint, so the colour follows the slide.
 */
#include "kit/ToggleSwitch.h"

#include "kit/AnimatedValue.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
// The off track of the dark appearance, and the whole control while disabled.
constexpr double kOffTrackOpacity = 0.16;
constexpr double kDisabledOpacity = 0.5;
// The knob sits this far inside the track on every side.
constexpr double kKnobInset = 1.5;
const Motion& knobMotion()
{
    // Built once on first use and shared by every switch.
    static const Motion m = Motion::spring(0.3, 0.85);
    return m;
}
}  // namespace

ToggleSwitch::ToggleSwitch(ControlSize size, const QColor& tint, bool on, QWidget* parent)
    : QAbstractButton(parent), size_(size), tint_(tint), on_(on), knob_(new AnimatedValue(on ? 1.0 : 0.0, this))
{
    // Not checkable, so QAbstractButton never flips a checked state of its own on a click; on_ is
    // the only state.
    setCheckable(false);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(knob_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    // A click only asks for the opposite state. The owner answers with setOn, or leaves the switch
    // as it is.
    connect(this, &QAbstractButton::clicked, this, [this] { emit toggleRequested(!on_); });
}

void ToggleSwitch::setOn(bool on, bool animated)
{
    // Calling again with the current state leaves any slide in progress untouched.
    if (on_ == on) return;
    on_ = on;
    if (animated) knob_->animateTo(on ? 1.0 : 0.0, knobMotion());
    else knob_->jumpTo(on ? 1.0 : 0.0);
    update();
}

void ToggleSwitch::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

QSizeF ToggleSwitch::trackSize(ControlSize size)
{
    // Mini is 26 by 15 points and regular is 38 by 22.
    return size == ControlSize::Mini ? QSizeF(26, 15) : QSizeF(38, 22);
}

QColor ToggleSwitch::trackColor() const
{
    return on_ ? tint_ : SystemColors::opacity(Qt::white, kOffTrackOpacity);
}

double ToggleSwitch::knobPosition() const { return knob_->value(); }

QSize ToggleSwitch::sizeHint() const
{
    const QSizeF s = trackSize(size_);
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(kDisabledOpacity);
    const QSizeF s = trackSize(size_);
    // The track is centred in the widget, so a larger widget gives margin around the track rather
    // than stretching it.
    const QRectF track(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), s);
    // The fill blends with the slide, so a change never flashes the other colour.
    const double t = std::clamp(knob_->value(), 0.0, 1.0);
    const QColor off = SystemColors::opacity(Qt::white, kOffTrackOpacity);
    QColor fill = t <= 0.0 ? off : tint_;
    // Between the two ends each channel is a linear mix. At t = 0.5, every channel, alpha
    // included, lies halfway between the faint white and the tint.
    if (t > 0.0 && t < 1.0)
        fill = QColor::fromRgbF(off.redF() + (tint_.redF() - off.redF()) * t,
                                off.greenF() + (tint_.greenF() - off.greenF()) * t,
                                off.blueF() + (tint_.blueF() - off.blueF()) * t,
                                off.alphaF() + (tint_.alphaF() - off.alphaF()) * t);
    p.fillPath(Shapes::capsule(track), fill);

    // The knob's diameter is the track height less the inset on both sides. For the regular size
    // that is 22 − 3 = 19.
    const double d = s.height() - 2 * kKnobInset;
    // The knob travels the track width less both insets and its own diameter: 38 − 3 − 19 = 16
    // points for regular. At 0.5 its left edge is 1.5 + 8 = 9.5 points past the track's left edge.
    const double x = track.left() + kKnobInset + (s.width() - 2 * kKnobInset - d) * knob_->value();
    QPainterPath knob;
    knob.addEllipse(QRectF(x, track.top() + kKnobInset, d, d));
    // The shadow is drawn first, so the white knob is painted over it.
    ShadowPainter::drawShadow(p, knob, QColor(0, 0, 0, 70), 2.0, QPointF(0, 0.5));
    p.fillPath(knob, QColor(Qt::white));
}
