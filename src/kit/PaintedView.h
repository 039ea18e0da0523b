// A picture drawn by a function at a fixed size: badges, dividers and emblems of screens that paint
// their own. It takes no clicks (they go to what lies beneath). Owned by the screen that places it.
#pragma once

#include <QWidget>
#include <functional>

class QPainter;

class PaintedView : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter& painter, const QRectF& rect)>;
    // An empty dimension stretches: a width of 0 takes what the layout offers.
    PaintedView(QSize size, Paint paint, QWidget* parent = nullptr);

    void setPaint(Paint paint);

    // One that lays out children sizes to them.
    QSize sizeHint() const override { return layout() ? QWidget::sizeHint() : size_; }
    QSize minimumSizeHint() const override { return layout() ? QWidget::minimumSizeHint() : size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QSize size_;
    Paint paint_;
};
