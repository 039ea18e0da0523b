// A plain button that draws its own label: an optional symbol and a text on a rounded rectangle (or
// a capsule) with a fill and an optional hairline, dimmed while pressed or disabled. While busy it
// shows the mini spinner and its busy text instead, and ignores clicks. The screen sets its look
// (chips change theirs when chosen); owned by the bar or header that places it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QSizeF>

class AnimatedValue;

class TintedButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;  // empty: the text alone
        double symbolSize = 10;
        QFont font;
        double spacing = 4;  // between symbol and text
        double padH = 0, padV = 0;
        double radius = 0;  // below 0: a capsule
        QColor fill = Qt::transparent;
        QColor outline = Qt::transparent;  // a 1-point line inside the edge
        QColor content;  // symbol and text
        QSizeF fixedSize;  // empty: the content's size with its padding
    };

    TintedButton(const QString& text, const Look& look, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    // Busy: the spinner and `busyText` take the symbol's and the text's places; clicks are ignored.
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return busy_; }
    QString shownText() const { return busy_ ? busyText_ : text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncSpinner();

    Look look_;
    bool busy_ = false;
    QString busyText_;
    AnimatedValue* spin_;
};
