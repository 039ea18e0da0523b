// The four sort options of the quarantine list ("Newest", "Oldest", "Largest", "Name") as small
// pills in a faint track; exactly one is highlighted. A click reports the chosen order; the
// screen keeps it and sets it back. Owned by the filter bar.
#pragma once

#include "quarantine/QuarantineView.h"

#include <QWidget>

class QuarantineSortSelector : public QWidget {
    Q_OBJECT
public:
    explicit QuarantineSortSelector(QuarantineView::SortOrder current, QWidget* parent = nullptr);

    QuarantineView::SortOrder current() const { return current_; }
    void setCurrent(QuarantineView::SortOrder order);
    // An option's rectangle in this widget (index in declaration order).
    QRectF optionRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void chosen(QuarantineView::SortOrder order);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    double optionWidth(int index) const;
    int optionAt(const QPointF& pos) const;

    QuarantineView::SortOrder current_;
    int pressed_ = -1;
};
