// Widgets painted in one flat colour, for tests that read pixels of what a motion or an overlay
// draws over them.
#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QWidget>

inline void fillSolid(QWidget& widget, const QColor& color)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

// A shown child of `parent` over `place`, filled with `color`.
inline QWidget* solidChild(QWidget& parent, const QColor& color, const QRect& place)
{
    auto* child = new QWidget(&parent);
    fillSolid(*child, color);
    child->setGeometry(place);
    child->show();
    return child;
}
