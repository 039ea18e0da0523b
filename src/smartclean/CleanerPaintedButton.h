// A plain button of the Smart Clean screens whose face its owner paints (a capsule chip, a
// gradient Remove button, a symbol alone) and whose size follows what the face shows: the owner
// measures and paints, the kit's painted button adds the click; pressed, the face dims. Owned by
// the view that places it.
#pragma once

#include "kit/PaintedButton.h"

#include <QSizeF>
#include <functional>

class CleanerPaintedButton : public PaintedButton {
    Q_OBJECT
public:
    // Paints the face in the button's rectangle.
    using Face = std::function<void(QPainter&, const QRectF&)>;
    // The face's size; asked again whenever the owner calls refresh().
    using Measure = std::function<QSizeF()>;

    CleanerPaintedButton(Measure measure, Face face, std::function<void()> action, QWidget* parent = nullptr);

    // Follows a change of what the face shows (its text, its state).
    void refresh();

private:
    Measure measure_;
};
