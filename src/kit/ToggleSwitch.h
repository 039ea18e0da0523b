// The platform's switch-style toggle in two control sizes (mini for list rows, regular for
// settings): a capsule track, tinted when on, with a round knob that slides between the ends.
// The switch never flips itself: a click or Space asks for the other state through
// toggleRequested(), and the owner shows the state it settles on with setOn() (at once, for a plain
// two-way binding, or once its service has published the change). Owned by the row that shows it.
#pragma once

#include <QAbstractButton>
#include <QColor>

class AnimatedValue;

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    enum class ControlSize { Mini, Regular };

    explicit ToggleSwitch(ControlSize size, const QColor& tint, bool on = false, QWidget* parent = nullptr);

    // Shows `on`; the knob slides there (lands at once with animations off), or jumps when not
    // `animated` (a reused row that now shows another item).
    void setOn(bool on, bool animated = true);
    bool isOn() const { return on_; }
    void setTint(const QColor& tint);
    const QColor& tint() const { return tint_; }
    ControlSize controlSize() const { return size_; }

    // The track's size for a control size.
    static QSizeF trackSize(ControlSize size);
    // What the track is filled with now: the tint when on, a faint white when off.
    QColor trackColor() const;
    // 0 with the knob at the leading end, 1 at the trailing end.
    double knobPosition() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user asked for `on` (always the opposite of isOn() at that moment).
    void toggleRequested(bool on);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ControlSize size_;
    QColor tint_;
    bool on_;
    AnimatedValue* knob_;
};
