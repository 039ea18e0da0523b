/*
 * Turns a Spinner by repeating an AnimatedValue from 0 to 1 while shown, resetting it when hidden,
 * and painting it scaled about its centre. A frozen spinner keeps the chosen phase and ignores
 * both.
 */
#include "kit/SpinnerView.h"

#include "kit/AnimatedValue.h"

#include <QPainter>
#include <cmath>

SpinnerView::SpinnerView(Spinner::ControlSize size, const QColor& color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color), spin_(new AnimatedValue(0.0, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(spin_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

QSize SpinnerView::sizeHint() const
{
    // The scale enters the size hint, so layouts give room to the enlarged spinner; ceil keeps it
    // whole.
    const int side = static_cast<int>(std::ceil(Spinner::side(size_) * scale_));
    return {side, side};
}

void SpinnerView::setScale(double scale)
{
    scale_ = scale;
    updateGeometry();
    update();
}

void SpinnerView::freezeAt(double phase)
{
    frozen_ = true;
    // frozen_ is set before the jump, so later show and hide events leave this phase alone.
    spin_->jumpTo(phase);
}

void SpinnerView::showEvent(QShowEvent*)
{
    // Each show starts the turn at 0.
    if (!frozen_) spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
}

void SpinnerView::hideEvent(QHideEvent*)
{
    if (!frozen_) spin_->jumpTo(0.0);
}

void SpinnerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPointF center = QRectF(rect()).center();
    p.translate(center);
    // Drawn at the origin after translating and scaling, so the scale grows it about the centre.
    p.scale(scale_, scale_);
    Spinner::paint(p, {0, 0}, size_, color_, spin_->value());
}
