// The spinner on its own, turning while shown: the small indicator of a busy header and the large
// one that fills an empty screen during its first load. Owned by the screen that places it.
#pragma once

#include "kit/Spinner.h"

#include <QColor>
#include <QWidget>

class AnimatedValue;

class SpinnerView : public QWidget {
    Q_OBJECT
public:
    explicit SpinnerView(Spinner::ControlSize size, const QColor& color = QColor(255, 255, 255, 150),
                         QWidget* parent = nullptr);

    Spinner::ControlSize controlSize() const { return size_; }
    // Draws the spinner scaled about its centre (the duplicates screen shows a large one at 1.5).
    void setScale(double scale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Shows a chosen moment of the turn (screenshots).
    void freezeAt(double phase);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    Spinner::ControlSize size_;
    QColor color_;
    double scale_ = 1.0;
    AnimatedValue* spin_;
    bool frozen_ = false;
};
