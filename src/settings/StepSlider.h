// The settings' slider: a track from a minimum to a maximum in whole steps, tinted up to its knob.
// A click or a drag writes each new step value through the binding; a stored value outside the
// range or between steps is shown at its place on the track (clamped) and never written back.
// Owned by the tab that places it.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class StepSlider : public QWidget {
    Q_OBJECT
public:
    StepSlider(double minimum, double maximum, double step, const QColor& tint, std::function<double()> get,
               std::function<void(double)> set, QWidget* parent = nullptr);

    // The step value under `x` (this widget's coordinates), within the range.
    double valueAt(double x) const;
    // The knob's centre for the stored value.
    QPointF knobCenter() const;
    QRectF trackRect() const;
    // Re-reads the stored value.
    void refresh() { update(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void write(double value);
    double fraction() const;

    double minimum_, maximum_, step_;
    QColor tint_;
    std::function<double()> get_;
    std::function<void(double)> set_;
};
