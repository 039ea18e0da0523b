/*
 * Sets up a frameless, bar-less, transparent scroll area whose widget is a moduleContentColumn
 * wrapping content_, which holds the vertical layout the screen fills.
 */
#include "kit/CardScrollArea.h"

#include "kit/ModuleContentColumn.h"

#include <QVBoxLayout>

CardScrollArea::CardScrollArea(double maxWidth, int spacing, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The holder is resized with the viewport, so the content is laid out to the visible width.
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    content_ = new QWidget;
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    QWidget* holder = moduleContentColumn(content_, maxWidth);
    setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turns it on; the screen's colour shows through
}
