// A button whose whole look is painted by its owner from shapes, texts and symbols: the plain
// buttons of screens that draw their own (no platform chrome). It reports hover and press to the
// painter and calls its action on a click. Owned by the screen that places it.
#pragma once

#include <QAbstractButton>
#include <functional>

class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    struct State {
        bool hovered = false;
        bool pressed = false;
    };
    using Painter = std::function<void(QPainter& painter, const QRectF& rect, State state)>;

    // `size` is the button's size hint; a painter may draw past nothing of its rectangle.
    PaintedButton(QSize size, Painter paint, std::function<void()> action, QWidget* parent = nullptr);

    void setPainter(Painter paint);
    void setHintSize(QSize size);
    bool isHovered() const { return hovered_; }

    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QSize size_;
    Painter paint_;
    bool hovered_ = false;
};
