/*
 * Animates a progress value from 0 to 1 and repaints on each step; once the value stops animating,
 * the widget hides and deletes itself.
 */
#include "kit/PictureInMotion.h"

#include "kit/AnimatedValue.h"

PictureInMotion::PictureInMotion(QWidget* parent, QPixmap picture, QRect place, const Motion& motion)
    : QWidget(parent), picture_(std::move(picture)), progress_(new AnimatedValue(0.0, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(place);
    connect(progress_, &AnimatedValue::changed, this, [this] {
        if (progress_->isAnimating()) {
            update();
            return;
        }
        // Reached on the first change seen with no animation running, which ends the picture.
        end();
    });
    raise();
    show();
    progress_->animateTo(1.0, motion);
}

double PictureInMotion::progress() const { return progress_->value(); }

void PictureInMotion::seek(double seconds) { progress_->seek(seconds); }

void PictureInMotion::end()
{
    hide();
    deleteLater();
}
