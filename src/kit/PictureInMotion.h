// A still picture laid over part of a screen while a motion runs: it lets the pointer through and
// goes away by itself when the motion comes to rest. The crossfade of a whole area and the picture
// a leaving card leaves behind are both one; subclasses paint the picture at the motion's progress.
#pragma once

#include "kit/Motion.h"

#include <QPixmap>
#include <QWidget>

class AnimatedValue;

class PictureInMotion : public QWidget {
    Q_OBJECT
public:
    // How far the motion has gone: 0 at its start, 1 at rest.
    double progress() const;
    // Shows the moment `seconds` after the motion began (pictures of the motion, tests).
    void seek(double seconds);
    // Goes at once, wherever the motion is.
    void end();

protected:
    // Shows itself over `place` in `parent`, above its siblings, and starts the motion.
    PictureInMotion(QWidget* parent, QPixmap picture, QRect place, const Motion& motion);
    const QPixmap& picture() const { return picture_; }

private:
    QPixmap picture_;
    AnimatedValue* progress_;
};
