// A small capsule button of the privacy screen ("Select All", "None", the overlay's buttons use
// their own): an optional symbol and a text on a fill, painted without system chrome; dimmed while
// disabled. Owned by the bar that shows it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class PrivacyPillButton : public QAbstractButton {
    Q_OBJECT
public:
    PrivacyPillButton(const QString& symbol, const QString& text, const QColor& textColor, const QColor& fill,
                      QWidget* parent = nullptr);
    QColor fill() const { return fill_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    QColor textColor_;
    QColor fill_;
};
