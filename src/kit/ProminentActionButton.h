// The large call-to-action button: white symbol and text on a rounded gradient of the caller's
// colours, casting a shadow in the first colour (indigo when none). Never disabled by itself.
// Owned by the screen that places it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPainterPath>
#include <functional>

class ProminentActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ProminentActionButton(const QString& label, const QString& icon, const QList<QColor>& colors,
                          std::function<void()> action, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setColors(const QList<QColor>& colors);
    const QList<QColor>& colors() const { return colors_; }
    // First colour at 35 %, or indigo at 35 % when there are no colours.
    QColor shadowColor() const;
    static constexpr double kShadowRadius = 6.0;
    static constexpr double kShadowOffsetY = 2.0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyShadow();
    QPainterPath shadowShape() const;

    QString label_, icon_;
    QList<QColor> colors_;
    std::function<void()> action_;
};
