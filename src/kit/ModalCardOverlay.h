// The frame of a confirmation over a screen: a dimmed backdrop over the whole screen (following its
// size and contents margins, so the card can sit in the contents rectangle) and a card with a
// confirm and a cancel button, and an optional second way to confirm. A click on the backdrop or on
// cancel calls onCancel, on confirm onConfirm, on the alternate button its own action; the card
// swallows other clicks. An overlay may fade in and out (painted at its opacity); one that does not
// builds nothing for it. Subclasses lay out and paint the card's content; the screen creates and
// removes the overlay.
#pragma once

#include "kit/Motion.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <utility>

class AnimatedValue;
class QPainter;

class ModalCardOverlay : public QWidget {
    Q_OBJECT
public:
    // Geometry in this widget, for hit tests and pictures.
    virtual QRectF cardRect() const = 0;
    virtual QRectF confirmButtonRect() const = 0;
    virtual QRectF cancelButtonRect() const = 0;
    // Empty unless the card offers a second way to confirm.
    virtual QRectF alternateButtonRect() const { return {}; }

    // Fades out along `motion`, letting clicks through meanwhile, then deletes itself (at once with
    // animations off). Further calls change nothing.
    void fadeOutAndGo(const Motion& motion);
    // The overlay's opacity: 1 unless fading.
    double fadeLevel() const;
    // Shows the moment `seconds` into a running fade (pictures of the motion, tests).
    void seekFade(double seconds);

protected:
    enum class Target { none, backdrop, card, confirm, cancel, alternate };
    struct Frame {
        double radius;
        QColor fill;
        QColor outline;
        QColor shadow;
        double shadowRadius;
        double backdropOpacity = 0.6;  // of the black over the screen
    };

    ModalCardOverlay(std::function<void()> onConfirm, std::function<void()> onCancel, QWidget* parent);
    void setOnAlternate(std::function<void()> onAlternate) { onAlternate_ = std::move(onAlternate); }

    // The button held down, for its pressed look.
    Target pressed() const { return pressed_; }
    // Comes in from transparent along `motion` (from the constructor).
    void fadeIn(const Motion& motion);
    // Paints the backdrop and the card's shadow, fill and hairline, at the overlay's opacity, which
    // stays applied to the painter for the content.
    void paintFrame(QPainter& painter, const Frame& frame) const;
    // The card's two buttons side by side, centred as one row `pad` above its bottom: {left, right}.
    static std::pair<QRectF, QRectF> buttonRow(const QRectF& card, QSizeF left, QSizeF right, double gap, double pad);
    // The card's two buttons as full-width rows inside `pad`, `lower` at the bottom: {lower, upper}.
    static std::pair<QRectF, QRectF> buttonStack(const QRectF& card, double lowerHeight, double upperHeight, double gap,
                                                 double pad);

    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followParent();
    Target targetAt(const QPointF& pos) const;
    AnimatedValue* fade();

    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    std::function<void()> onAlternate_;
    Target pressed_ = Target::none;
    AnimatedValue* fade_ = nullptr;  // made by the first fade
    bool leaving_ = false;
};
