// The bar above the quarantine list: the filter field (every keystroke filters at once) and, at
// the right end, the sort selector. Owned by QuarantineView, which keeps the filter text and the
// order.
#pragma once

#include "quarantine/QuarantineView.h"

#include <QWidget>

class QLineEdit;
class QuarantineSortSelector;

class QuarantineFilterBar : public QWidget {
    Q_OBJECT
public:
    static inline const QString kPlaceholder = QStringLiteral("Filter...");

    explicit QuarantineFilterBar(QuarantineView::SortOrder order, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QuarantineSortSelector* sortSelector() const { return sort_; }
    // The filter field's rounded box in this widget.
    QRectF fieldBox() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void filterChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;

private:
    void layOut();

    QLineEdit* field_;
    QuarantineSortSelector* sort_;
};
