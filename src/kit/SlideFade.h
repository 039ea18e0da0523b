// Cards and rows that come and go by fading combined with a move from the bottom edge. An entering
// widget is drawn lower and fainter through a graphics effect that is dropped once it rests, so it
// costs nothing afterwards; a leaving widget leaves a picture of itself that sinks and fades while
// the layout already closes the gap. With animations off (tests, screenshots) nothing moves.
#pragma once

#include "kit/Motion.h"
#include "kit/PictureInMotion.h"

#include <QGraphicsEffect>
#include <QPixmap>
#include <QWidget>

class AnimatedValue;

class SlideFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `live` content is drawn afresh at every frame of the motion; `still` content (nothing in it
    // changes while it moves in) is drawn once and its picture moved, which spares a frame the
    // drawing of every entering card; a new size or pixel ratio draws it again.
    enum class Content { live, still };

    // Brings `widget` in from `distance` pixels below its place (above, when negative), transparent
    // at first. Replaces any effect the widget had. Null with animations off or where the effect
    // would nest in another (EffectNesting).
    static SlideFadeEffect* enter(QWidget* widget, const Motion& motion, qreal distance,
                                  Content content = Content::live);

    // 0 where the motion starts, 1 at rest in place.
    double progress() const;
    qreal offset() const;
    // Shows the moment `seconds` after the motion began (pictures of the motion, tests).
    void seek(double seconds);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    SlideFadeEffect(QWidget* widget, const Motion& motion, qreal distance, Content content);
    qreal distance_;
    AnimatedValue* progress_;
    Content content_;
    QPixmap still_;  // in the source's own coordinates, at `stillOffset_`
    QPoint stillOffset_;
};

class LeavingPicture : public PictureInMotion {
    Q_OBJECT
public:
    // Lays a picture of `widget` over its place in its parent, then sinks it `distance` pixels (a
    // negative distance raises it) and fades it out along `motion`; it goes away by itself. The
    // caller hides or deletes `widget` right after. Null with animations off or when `widget` is not
    // shown.
    static LeavingPicture* leave(QWidget* widget, const Motion& motion, qreal distance);
    // The same with `picture`, taken of `widget` before a change emptied it: what leaves is what
    // was shown.
    static LeavingPicture* leave(QWidget* widget, QPixmap picture, const Motion& motion, qreal distance);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    LeavingPicture(QWidget* parent, QPixmap picture, QRect place, const Motion& motion, qreal distance);
    qreal distance_;
};
