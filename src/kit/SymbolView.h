// A symbol on its own, drawn at a point size in one colour, in a square of the symbol's size (or a
// fixed frame): headings, badges and empty states of the screens.
#pragma once

#include <QColor>
#include <QWidget>

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, double pointSize, const QColor& color, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    double pointSize_;
    QColor color_;
};
