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
    // A picture still leaving the area ends first: caught in the new picture, it would stay there
    // while it went on moving beside its copy.
    for (PictureInMotion* moving : area->findChildren<PictureInMotion*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<CrossfadeOverlay*>(moving)) moving->end();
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
        else if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}
