/*
 * Wraps the kit's painted button: the owner's Face is painted at 0.7 opacity while pressed, and
 * the size hint is the owner's Measure rounded up to whole pixels, taken now and again on each
 * refresh().
 */
#include "smartclean/CleanerPaintedButton.h"

#include <QPainter>
#include <cmath>

namespace {
// Rounds up, so 40.2 × 18.5 becomes 41 × 19 and the face is never cut off.
QSize whole(QSizeF size) { return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))}; }
}  // namespace

CleanerPaintedButton::CleanerPaintedButton(Measure measure, Face face, std::function<void()> action, QWidget* parent)
    : PaintedButton(
          whole(measure()),
          [face = std::move(face)](QPainter& p, const QRectF& r, State state) {
              if (state.pressed) p.setOpacity(0.7);
              face(p, r);
          },
          std::move(action), parent),
      measure_(std::move(measure))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CleanerPaintedButton::refresh() { setHintSize(whole(measure_())); }
