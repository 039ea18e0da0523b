/*
 * A hand-painted horizontal slider that reads and writes its value through get/set callbacks
 * instead of storing one. trackRect insets the track by half a knob on each side. fraction maps
 * the stored value onto the track for painting, and valueAt maps a pointer x back to a snapped
 * step value. Mouse presses, drags and arrow keys all go through write, which skips unchanged
 * values.
 */
#include "settings/StepSlider.h"

#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kKnob = 18;
constexpr double kTrack = 4;
}  // namespace

StepSlider::StepSlider(double minimum, double maximum, double step, const QColor& tint, std::function<double()> get,
                       std::function<void(double)> set, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), step_(step), tint_(tint), get_(std::move(get)),
      set_(std::move(set))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StepSlider::sizeHint() const { return {200, int(kKnob) + 4}; }
QSize StepSlider::minimumSizeHint() const { return {60, int(kKnob) + 4}; }

QRectF StepSlider::trackRect() const
{
    // The width is floored at 0 so a widget narrower than the knob gets an empty track instead of
    // a negative one.
    return {kKnob / 2, height() / 2.0 - kTrack / 2, std::max(0.0, width() - kKnob), kTrack};
}

double StepSlider::fraction() const
{
    const double value = get_();
    // Not a number rests at the start; the knob never leaves the track.
    if (!std::isfinite(value) || maximum_ <= minimum_) return std::isinf(value) && value > 0 ? 1.0 : 0.0;
    return std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
}

QPointF StepSlider::knobCenter() const
{
    const QRectF track = trackRect();
    return {track.left() + fraction() * track.width(), height() / 2.0};
}

double StepSlider::valueAt(double x) const
{
    const QRectF track = trackRect();
    const double f = track.width() > 0 ? std::clamp((x - track.left()) / track.width(), 0.0, 1.0) : 0.0;
    // For example, with min 0, max 10, step 2, a track from 9 that is 182 wide, and x = 100: f =
    // 0.5, steps = round(2.5) = 3, value 6.
    const double steps = std::round(f * (maximum_ - minimum_) / step_);
    // This caps a rounded-up last step when the range is not a whole number of steps. With min 0,
    // max 5, step 2 and f = 1: steps = 3, giving 6, capped to 5.
    return std::min(maximum_, minimum_ + steps * step_);
}

void StepSlider::write(double value)
{
    // An unchanged value writes nothing, so a drag within one step does not call set_ again.
    if (value == get_()) return;
    set_(value);
    update();
}

void StepSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) write(valueAt(event->position().x()));
}

void StepSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) write(valueAt(event->position().x()));
}

void StepSlider::keyPressEvent(QKeyEvent* event)
{
    const double value = get_();
    // Keys start from the stored value rounded to a whole number and clamped, with non-finite
    // values treated as minimum. For example, 3.6 with step 1 and Right writes 5.
    const double here = std::isfinite(value) ? std::clamp(std::round(value), minimum_, maximum_) : minimum_;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) write(std::max(minimum_, here - step_));
    else if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) write(std::min(maximum_, here + step_));
    else QWidget::keyPressEvent(event);
}

void StepSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    const QPointF knob = knobCenter();
    p.fillPath(Shapes::capsule(track), SystemColors::opacity(Qt::white, 0.15));
    // The tinted part runs from the track start to the knob's centre.
    p.fillPath(Shapes::capsule(QRectF(track.left(), track.top(), knob.x() - track.left(), track.height())), tint_);
    const QRectF knobRect(knob.x() - kKnob / 2, knob.y() - kKnob / 2, kKnob, kKnob);
    p.setPen(Qt::NoPen);
    p.setBrush(SystemColors::opacity(Qt::black, 0.25));
    // The shadow is the knob ellipse moved down 0.5 and grown 0.5 on each side, painted before the
    // knob so it shows only at the edge.
    p.drawEllipse(knobRect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(QColor(236, 236, 240));
    p.drawEllipse(knobRect);
}
