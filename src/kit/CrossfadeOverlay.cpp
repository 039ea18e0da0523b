#include "kit/CrossfadeOverlay.h"

#include "kit/AnimatedValue.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

void CrossfadeOverlay::crossfade(QWidget* area, const Motion& motion, const std::function<void()>& change)
{
    if (!AnimatedValue::animationsEnabled() || !area->isVisible()) {
        change();
        return;
    }
    QPixmap picture = area->grab();
    qDeleteAll(area->findChildren<CrossfadeOverlay*>(QString(), Qt::FindDirectChildrenOnly));
    change();
    new CrossfadeOverlay(area, std::move(picture), motion);
}

CrossfadeOverlay* CrossfadeOverlay::over(const QWidget* area)
{
    for (CrossfadeOverlay* fade : area->findChildren<CrossfadeOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        if (fade->isVisible()) return fade;
    return nullptr;
}

CrossfadeOverlay::CrossfadeOverlay(QWidget* area, QPixmap picture, const Motion& motion)
    : QWidget(area), picture_(std::move(picture)), progress_(new AnimatedValue(0.0, this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(area->rect());
    area->installEventFilter(this);
    connect(progress_, &AnimatedValue::changed, this, [this] {
        if (progress_->isAnimating()) {
            update();
            return;
        }
        hide();
        deleteLater();
    });
    raise();
    show();
    progress_->animateTo(1.0, motion);
}

double CrossfadeOverlay::progress() const { return progress_->value(); }

void CrossfadeOverlay::seek(double seconds) { progress_->seek(seconds); }

void CrossfadeOverlay::paintEvent(QPaintEvent*)
{
    // A spring may overshoot: the picture is never drawn at more than full or less than no opacity.
    QPainter p(this);
    p.setOpacity(std::clamp(1.0 - progress_->value(), 0.0, 1.0));
    p.drawPixmap(rect(), picture_);
}

bool CrossfadeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The picture no longer fits an area of another size; new children go under the fade.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            hide();
            deleteLater();
        }
        else if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}
