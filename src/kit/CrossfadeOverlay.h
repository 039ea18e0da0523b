// A picture of an area as it looked before a change, laid over it and faded out along a motion
// while the area already shows its new content: the change reads as a cross-dissolve, and the new
// content draws at full speed with no opacity effect on it. Passes the pointer through and goes
// away when the motion settles or the area is resized. Used for the module switch and the
// scanner's chart swap; owned by the area.
#pragma once

#include "kit/PictureInMotion.h"

#include <functional>

class CrossfadeOverlay : public PictureInMotion {
    Q_OBJECT
public:
    // Takes the picture of `area`, runs `change`, then fades the picture out along `motion`. A fade
    // already running over `area` is part of the new picture; any other picture in motion over it
    // (a leaving one) is left out of it and goes on moving above the fade. With animations off only
    // `change` runs.
    static void crossfade(QWidget* area, const Motion& motion, const std::function<void()>& change);
    // The fade running over `area`, if any.
    static CrossfadeOverlay* over(const QWidget* area);

    // progress(): 0 the old picture alone, 1 the new content alone.

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CrossfadeOverlay(QWidget* area, QPixmap picture, const Motion& motion);
    // The pictures in motion over `area` other than fades.
    static QList<PictureInMotion*> leavingOver(const QWidget* area);
    void stayUnderLeaving();
};
