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
    // A picture still leaving the area finishes its own motion over the change, and stays out of
    // the fade's picture: caught in it, it would stay there while it went on moving beside its
    // copy. Ended instead, a leaving picture not yet painted would never be seen.
    const QList<PictureInMotion*> leaving = leavingOver(area);
    for (PictureInMotion* moving : leaving) moving->hide();
    QPixmap picture = area->grab();
    for (PictureInMotion* moving : leaving) moving->show();
    qDeleteAll(area->findChildren<CrossfadeOverlay*>(QString(), Qt::FindDirectChildrenOnly));
    change();
    (new CrossfadeOverlay(area, std::move(picture), motion))->stayUnderLeaving();
}

QList<PictureInMotion*> CrossfadeOverlay::leavingOver(const QWidget* area)
{
    QList<PictureInMotion*> leaving;
    for (PictureInMotion* moving : area->findChildren<PictureInMotion*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<CrossfadeOverlay*>(moving) && moving->isVisible()) leaving.append(moving);
    return leaving;
}

void CrossfadeOverlay::stayUnderLeaving()
{
    // Above the new content, below what still leaves.
    raise();
    for (PictureInMotion* moving : leavingOver(parentWidget())) moving->raise();
}

CrossfadeOverlay* CrossfadeOverlay::over(const QWidget* area)
{
    for (CrossfadeOverlay* fade : area->findChildren<CrossfadeOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        if (fade->isVisible()) return fade;
    return nullptr;
}

CrossfadeOverlay::CrossfadeOverlay(QWidget* area, QPixmap picture, const Motion& motion)
    : PictureInMotion(area, std::move(picture), area->rect(), motion)
{
    area->installEventFilter(this);
}

void CrossfadeOverlay::paintEvent(QPaintEvent*)
{
    // A spring may overshoot: the picture is never drawn at more than full or less than no opacity.
    QPainter p(this);
    p.setOpacity(std::clamp(1.0 - progress(), 0.0, 1.0));
    p.drawPixmap(rect(), picture());
}

bool CrossfadeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The picture no longer fits an area of another size; new children go under the fade.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            hide();
            deleteLater();
        }
        else if (event->type() == QEvent::ChildAdded) stayUnderLeaving();
    }
    return QWidget::eventFilter(watched, event);
}
