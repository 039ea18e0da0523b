/*
 * Handles hit tests, click dispatch, fading and frame painting for a confirmation overlay whose
 * subclasses supply the card and button rectangles. The constructor sizes the overlay to its
 * parent and watches the parent's resize and contents-rectangle events to keep following it. A
 * left press records the target under the pointer. The release calls a callback only when it lands
 * on that same target, so sliding off a button drops the click. The fade value is built by the
 * first fadeIn or fadeOutAndGo; its change signal repaints and, once leaving and transparent,
 * schedules deletion.
 */
#include "kit/ModalCardOverlay.h"

#include "kit/AnimatedValue.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

ModalCardOverlay::ModalCardOverlay(std::function<void()> onConfirm, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), onConfirm_(std::move(onConfirm)), onCancel_(std::move(onCancel))
{
    // The backdrop covers the whole screen, under the window's title strip too; the card sits in
    // the middle of what lies below the strip (the screen's contents rectangle).
    if (parent) {
        // Matches the parent's geometry at once; the filter installed next only catches later
        // changes.
        followParent();
        parent->installEventFilter(this);
    }
}

void ModalCardOverlay::followParent()
{
    setGeometry(parentWidget()->rect());
    setContentsMargins(parentWidget()->contentsMargins());
}

bool ModalCardOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts only to the parent's size or contents-rectangle changes, and still hands every event
    // to the base filter rather than consuming it.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange))
        followParent();
    return QWidget::eventFilter(watched, event);
}

// Order matters: the buttons lie inside the card, so they are tested first, and the card before
// the backdrop; with no alternate button its empty rectangle contains no point.
ModalCardOverlay::Target ModalCardOverlay::targetAt(const QPointF& pos) const
{
    if (confirmButtonRect().contains(pos)) return Target::confirm;
    if (cancelButtonRect().contains(pos)) return Target::cancel;
    if (alternateButtonRect().contains(pos)) return Target::alternate;
    if (cardRect().contains(pos)) return Target::card;
    return rect().contains(pos.toPoint()) ? Target::backdrop : Target::none;
}

void ModalCardOverlay::mousePressEvent(QMouseEvent* e)
{
    // Only a left press records a target, so a right press followed by a release never matches a
    // button.
    pressed_ = e->button() == Qt::LeftButton ? targetAt(e->position()) : Target::none;
    update();
}

void ModalCardOverlay::mouseReleaseEvent(QMouseEvent* e)
{
    const Target target = targetAt(e->position());
    // A press on confirm released over the card gives no callback; a matching card release also
    // calls nothing.
    const bool same = e->button() == Qt::LeftButton && target == pressed_;
    pressed_ = Target::none;
    update();
    // While fading out, clicks are ignored even if one reaches the overlay.
    if (!same || leaving_) return;
    // The callbacks may delete this overlay: nothing touches it after them.
    if (target == Target::confirm) onConfirm_();
    else if (target == Target::cancel || target == Target::backdrop) onCancel_();
    else if (target == Target::alternate && onAlternate_) onAlternate_();
}

AnimatedValue* ModalCardOverlay::fade()
{
    // Starts opaque at 1, so an overlay that never fades reads as fully shown.
    if (!fade_) {
        fade_ = new AnimatedValue(1, this);
        connect(fade_, &AnimatedValue::changed, this, [this] {
            update();
            // Deletion waits until the value reaches 0 while leaving.
            if (leaving_ && fade_->value() <= 0) deleteLater();
        });
    }
    return fade_;
}

void ModalCardOverlay::fadeIn(const Motion& motion)
{
    // Jumps to transparent first, so the fade always starts from 0 whatever the previous level.
    fade()->jumpTo(0);
    fade_->animateTo(1, motion);
}

void ModalCardOverlay::fadeOutAndGo(const Motion& motion)
{
    if (leaving_) return;
    leaving_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    fade()->animateTo(0, motion);
    // Checked here as well as in the change handler, so a fade that is already at 0 still deletes
    // the overlay.
    if (fade_->value() <= 0) deleteLater();
}

double ModalCardOverlay::fadeLevel() const { return fade_ ? fade_->value() : 1.0; }

void ModalCardOverlay::seekFade(double seconds)
{
    if (fade_) fade_->seek(seconds);
}

void ModalCardOverlay::paintFrame(QPainter& p, const Frame& frame) const
{
    // Multiplies into the painter's current opacity, so a caller's own opacity and the fade
    // compose.
    p.setOpacity(p.opacity() * fadeLevel());
    p.fillRect(rect(), SystemColors::opacity(Qt::black, frame.backdropOpacity));
    const QRectF card = cardRect();
    const QPainterPath shape = Shapes::continuousRoundedRect(card, frame.radius);
    ShadowPainter::drawShadow(p, shape, frame.shadow, frame.shadowRadius);
    p.fillPath(shape, frame.fill);
    p.save();
    p.setPen(QPen(frame.outline, 1));
    p.setBrush(Qt::NoBrush);
    // The 1-pixel stroke is drawn on an inset rectangle with the radius reduced by half a pixel,
    // so the hairline stays inside the card's edge.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(card, 1), frame.radius - 0.5));
    p.restore();
}

std::pair<QRectF, QRectF> ModalCardOverlay::buttonRow(const QRectF& card, QSizeF left, QSizeF right, double gap, double pad)
{
    const double rowWidth = left.width() + gap + right.width();
    // With a card centred at x 200, buttons 80 and 100 wide and gap 10, the row is 190 wide and
    // spans 105 to 295; both share the left button's top.
    const QRectF first(card.center().x() - rowWidth / 2, card.bottom() - pad - left.height(), left.width(), left.height());
    return {first, QRectF(first.right() + gap, first.top(), right.width(), right.height())};
}

std::pair<QRectF, QRectF> ModalCardOverlay::buttonStack(const QRectF& card, double lowerHeight, double upperHeight,
                                                        double gap, double pad)
{
    // With a card at x 0, 300 wide and pad 20, both rows run from x 20 and are 260 wide; the upper
    // sits gap above the lower's top.
    const QRectF lower(card.left() + pad, card.bottom() - pad - lowerHeight, card.width() - 2 * pad, lowerHeight);
    return {lower, QRectF(lower.left(), lower.top() - gap - upperHeight, lower.width(), upperHeight)};
}
