// A symbol centred on a tinted rounded square, every measure proportional to the tile's size;
// a dimmed tile marks an inactive item. Owned by the row or card that shows it.
#pragma once

#include <QColor>
#include <QWidget>

class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(const QString& icon, const QColor& color, double size, bool dimmed, QWidget* parent = nullptr);

    void setIcon(const QString& icon);
    void setColor(const QColor& color);
    void setDimmed(bool dimmed);

    double tileSize() const { return size_; }
    double cornerRadius() const { return size_ * 0.24; }
    double symbolPointSize() const { return size_ * 0.42; }
    QColor fillColor() const;
    QColor symbolColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    QColor color_;
    double size_;
    bool dimmed_;
};
