/*
 * Runs both halves of the slide-and-fade. An entering widget gets a SlideFadeEffect whose
 * AnimatedValue runs from 0 to 1; each step moves the drawn widget by offset() and fades it, and
 * once the value stops moving, a queued call takes the effect off the widget. A leaving widget is
 * replaced by a LeavingPicture laid over a room enlarged by the travel distance. That picture
 * paints its pixmap moving and fading as its progress runs.
 */
#include "kit/SlideFade.h"

#include "kit/AnimatedValue.h"
#include "kit/EffectNesting.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

SlideFadeEffect* SlideFadeEffect::enter(QWidget* widget, const Motion& motion, qreal distance, Content content)
{
    // Bailing out before construction leaves the widget without an effect, so it draws at rest;
    // callers must accept null.
    if (!AnimatedValue::animationsEnabled() || !EffectNesting::clearFor(widget)) return nullptr;
    auto* effect = new SlideFadeEffect(widget, motion, distance, content);
    EffectNesting::markEntrance(effect);
    widget->setGraphicsEffect(effect);  // an earlier motion's effect goes with it
    return effect;
}

// The widget is the QObject parent, so the effect lives with it. The progress starts at 0, which
// makes the first frame fully transparent and a full `distance` away from the place.
SlideFadeEffect::SlideFadeEffect(QWidget* widget, const Motion& motion, qreal distance, Content content)
    : QGraphicsEffect(widget), distance_(distance), progress_(new AnimatedValue(0.0, this)), content_(content)
{
    // Every step changes offset(), so the bounding rect must be recomputed before the repaint, or
    // the old area would not be cleared.
    connect(progress_, &AnimatedValue::changed, this, [this, widget] {
        updateBoundingRect();
        update();
        // Only the step on which the motion has stopped goes on to schedule the removal.
        if (progress_->isAnimating()) return;
        // Dropped from the widget's side: deleting an effect inside its own signal is not safe.
        QTimer::singleShot(0, widget, [widget, guard = QPointer<SlideFadeEffect>(this)] {
            // Each check guards a case: the effect may be gone, replaced by a later enter(), or
            // set moving again before the queued call runs.
            if (guard && widget->graphicsEffect() == guard && !guard->progress_->isAnimating())
                widget->setGraphicsEffect(nullptr);
        });
    });
    // Started after the connection, so the first change already reaches the handler.
    progress_->animateTo(1.0, motion);
}

double SlideFadeEffect::progress() const { return progress_->value(); }

// Example: distance 20 at progress 0.25 gives 15 px below the place. A progress past 1 gives an
// offset of the opposite sign.
qreal SlideFadeEffect::offset() const { return distance_ * (1.0 - progress_->value()); }

void SlideFadeEffect::seek(double seconds) { progress_->seek(seconds); }

QRectF SlideFadeEffect::boundingRectFor(const QRectF& rect) const
{
    // Covers both the resting place and the shifted drawing. Example: rect (0,0,100×40) with
    // offset 15 gives (0,0,100×55).
    return rect.united(rect.translated(0, offset()));
}

void SlideFadeEffect::draw(QPainter* painter)
{
    // The animated value may leave 0…1, while opacity must not.
    const double opacity = std::clamp(progress_->value(), 0.0, 1.0);
    const qreal dy = offset();
    // At rest the widget is drawn directly, with no pixmap at all.
    if (opacity >= 1.0 && dy == 0) {
        drawSource(painter);
        return;
    }
    if (opacity <= 0.0) return;
    if (content_ == Content::still) {
        // Drawn whole in its own coordinates, so a card still partly below the window is not cut.
        const qreal ratio = painter->device()->devicePixelRatio();
        // The cached picture is redrawn only when missing, when the pixel ratio changed, or when
        // the source size changed.
        if (still_.isNull() || still_.devicePixelRatio() != ratio ||
            QSizeF(still_.deviceIndependentSize()) != sourceBoundingRect(Qt::LogicalCoordinates).size())
            still_ = sourcePixmap(Qt::LogicalCoordinates, &stillOffset_, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * opacity);
        // Drawn in logical coordinates, so the painter's transform applies to both the picture and
        // the move.
        painter->drawPixmap(QPointF(stillOffset_) + QPointF(0, dy), still_);
        painter->restore();
        return;
    }
    QPoint origin;
    // Live content is taken afresh at every frame.
    const QPixmap picture = sourcePixmap(Qt::DeviceCoordinates, &origin, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    // The picture is in device coordinates: the move goes through the painter's own scale.
    const QTransform world = painter->worldTransform();
    // Mapping two points turns the logical move into a device move through the painter's scale.
    // Example: a scale of 2 turns dy 10 into 20 device pixels.
    const QPointF shift = world.map(QPointF(0, dy)) - world.map(QPointF(0, 0));
    painter->save();
    // The pixmap and `origin` are already in device pixels, so the identity transform keeps them
    // from being scaled twice.
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * opacity);
    painter->drawPixmap(QPointF(origin) + shift, picture);
    painter->restore();
}

LeavingPicture* LeavingPicture::leave(QWidget* widget, const Motion& motion, qreal distance)
{
    QWidget* parent = widget->parentWidget();
    // The picture needs a parent to be laid into and a shown widget to copy.
    if (!AnimatedValue::animationsEnabled() || !parent || !widget->isVisible()) return nullptr;
    return new LeavingPicture(parent, widget->grab(), widget->geometry(), motion, distance);
}

LeavingPicture* LeavingPicture::leave(QWidget* widget, QPixmap picture, const Motion& motion, qreal distance)
{
    QWidget* parent = widget->parentWidget();
    if (!AnimatedValue::animationsEnabled() || !parent || !widget->isVisible() || picture.isNull()) return nullptr;
    return new LeavingPicture(parent, std::move(picture), widget->geometry(), motion, distance);
}

// The room grows on the side the picture travels to. Example: place y 100, height 40, distance 12
// gives y 100 with height 52; distance −12 gives y 88 with height 52.
LeavingPicture::LeavingPicture(QWidget* parent, QPixmap picture, QRect place, const Motion& motion, qreal distance)
    : PictureInMotion(parent, std::move(picture),
                      place.adjusted(0, int(std::floor(std::min<qreal>(distance, 0))), 0,
                                     int(std::ceil(std::max<qreal>(distance, 0)))),
                      motion),
      distance_(distance)
{
}

void LeavingPicture::paintEvent(QPaintEvent*)
{
    // Clamped so that an overshooting progress neither brightens the picture nor drives it past
    // its room.
    const double t = std::clamp(progress(), 0.0, 1.0);
    QPainter p(this);
    p.setOpacity(1.0 - t);
    // A rising picture starts at the foot of its room above the place.
    const qreal start = std::ceil(std::max<qreal>(-distance_, 0));
    // Example: distance −12 starts at y 12 (the original place) and reaches y 0 at t = 1.
    p.drawPixmap(QPointF(0, start + distance_ * t), picture());
}
