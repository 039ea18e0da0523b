// A plain button of the Smart Clean screens whose face its owner paints (a capsule chip, a
// gradient Remove button, a symbol alone): the owner gives the size and the painting, the button
// adds the click and the pressed look. Owned by the view that places it.
#pragma once

#include <QAbstractButton>
#include <QSizeF>
#include <functional>

class CleanerPaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    // Paints the face in the button's rectangle.
    using Face = std::function<void(QPainter&, const QRectF&)>;
    // The face's size; asked again whenever the owner calls refresh().
    using Measure = std::function<QSizeF()>;

    CleanerPaintedButton(Measure measure, Face face, std::function<void()> action, QWidget* parent = nullptr);

    // Follows a change of what the face shows (its text, its state).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Measure measure_;
    Face face_;
};
