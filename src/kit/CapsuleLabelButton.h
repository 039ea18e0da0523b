// The painted capsule button behind the module header's scan button and CapsuleActionButton: a
// symbol (or, while busy, the mini spinner) and a text on a capsule tinted with the button's
// colour. Disabled while busy; the owner sets every part.
#pragma once

#include "kit/AnimatedValue.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class CapsuleLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        double symbolPointSize;
        QFont idleFont;
        QFont busyFont;
        double idleFill;  // opacity of the colour behind the label
        double busyFill;
    };
    CapsuleLabelButton(const Style& style, QWidget* parent = nullptr);

    void setContent(const QString& idleText, const QString& busyText, const QString& symbol, const QColor& color);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    QColor color() const { return color_; }
    // The capsule's fill colour in the current state.
    QColor fillColor() const;
    // What the label shows now.
    QString shownText() const { return busy_ ? busyText_ : idleText_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void syncSpinner();

    Style style_;
    QString idleText_, busyText_, symbol_;
    QColor color_;
    bool busy_ = false;
    AnimatedValue* spin_;
};
