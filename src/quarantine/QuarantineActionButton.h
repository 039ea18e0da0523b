// The tinted buttons of the quarantine screen's bars ("Restore All", "Purge All", "Restore",
// "Delete"): a symbol and a title on a rounded rectangle filled and outlined in the tint, drawn
// without a bezel. Never disabled. Owned by its bar.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class QuarantineActionButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QString symbol;
        QString title;
        QFont::Weight weight;
        double padH, padV, radius;
        QColor tint;
        double fill, stroke, content;  // opacities of the tint
    };
    explicit QuarantineActionButton(Style style, QWidget* parent = nullptr);

    const Style& buttonStyle() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Style style_;
};
