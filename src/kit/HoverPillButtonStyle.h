// The hover and press feedback of the dashboard's cards, rows and pills and of the health check's
// tip buttons: under the pointer the button's label grows to 1.03 and brightens by 0.08, while
// pressed it shrinks to 0.96 (pressing wins), easing out over 0.15 s (hover) and 0.1 s (press).
// It draws nothing of its own and leaves the button's clicks alone.
//
// For buttons that paint their own label: the style installs itself as the button's graphics
// effect and draws the label through `paintLabel`, so the enlarged label may spill past the
// button's rectangle without taking layout space; the button's own paintEvent is not called (and
// the button should have no child widgets). Owned by its button.
#pragma once

#include "kit/Motion.h"

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>
#include <functional>

class AnimatedValue;
class QAbstractButton;
class QImage;

class HoverPillButtonStyle : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double kHoveredScale = 1.03;
    static constexpr double kPressedScale = 0.96;
    static constexpr double kHoveredBrightness = 0.08;
    static Motion hoverMotion() { return Motion::easeOut(0.15); }
    static Motion pressMotion() { return Motion::easeOut(0.1); }

    // `paintLabel` draws the label in the button's coordinates.
    HoverPillButtonStyle(QAbstractButton* button, std::function<void(QPainter&)> paintLabel);
    ~HoverPillButtonStyle() override;

    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    // The scale and brightness drawn now (they travel towards their targets).
    double scale() const;
    double brightness() const;
    // Where the scale goes for a state.
    static double scaleFor(bool pressed, bool hovered);

    // Room the label itself draws beyond the button's rectangle (a shadow), besides its growth.
    void setLabelOverflow(double overflow);

    QRectF boundingRectFor(const QRectF& rect) const override;

    // Adds `amount` of white light to every pixel of a premultiplied image, as a brightness
    // adjustment does (transparent pixels stay transparent).
    static void brighten(QImage& image, double amount);

protected:
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHovered(bool hovered);
    void syncPressed();
    void retarget(const Motion& motion);

    // A QWidget: the style outlives the button's QAbstractButton part (~QWidget deletes it), so it
    // is taken as a button only in the slots its press signals call.
    QPointer<QWidget> button_;
    std::function<void(QPainter&)> paintLabel_;
    bool hovered_ = false;
    bool pressed_ = false;
    double overflow_ = 0;
    double drawnScale_ = 1.0;  // the scale of the last frame drawn
    AnimatedValue* scale_;
    AnimatedValue* brightness_;
};
