// The scrolling body of the card screens: no frame, no scroll bars, a transparent viewport, and the
// content laid out by a moduleContentColumn of the given width. Owned by its screen.
#pragma once

#include <QScrollArea>

class QVBoxLayout;

class CardScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // The column's items stand `spacing` apart.
    CardScrollArea(double maxWidth, int spacing, QWidget* parent = nullptr);

    // The vertical stack the screen fills.
    QVBoxLayout* column() const { return column_; }
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* column_;
};
