// One line of the quarantine list: selection box, file-type tile, name with category chip and
// original path, days left (red when under two), size and, while hovered, restore and delete
// buttons. A painter of values with its own geometry and hit testing, not a widget, so a store of
// thousands of records costs nothing beyond the rows on screen; QuarantineListView draws it and
// owns the selection, hover and button actions.
#pragma once

#include "quarantine/QuarantineItem.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

class QuarantineRow {
public:
    enum class Part { none, selectionBox, body, restoreButton, deleteButton };

    static inline const QString kRestoreToolTip = QStringLiteral("Restore to original location");
    static inline const QString kDeleteToolTip = QStringLiteral("Delete permanently");

    // `hoverPresence` runs 0…1 as the hover buttons and background come in (0 when not hovered).
    QuarantineRow(const QuarantineItem& item, bool selected, double hoverPresence, Date now);

    // Every row is this tall: the padding around the name and its second line.
    static double height();
    static constexpr double kPadH = 12, kPadV = 7, kSpacing = 10, kCornerRadius = 8;
    static constexpr double kBoxSide = 18, kButtonSide = 22, kButtonSpacing = 4, kSizeWidth = 60;

    int64_t daysRemaining() const { return daysRemaining_; }
    // Fewer than two days left.
    bool isUrgent() const { return daysRemaining_ < 2; }
    // "12d".
    static QString daysText(int64_t days);
    static QString sizeText(uint64_t bytes);

    QColor backgroundColor() const;
    QColor daysDotColor() const;
    QColor daysTextColor() const;

    // Geometry inside `row` (the row's own rectangle in the painter's coordinates).
    QRectF selectionBoxRect(const QRectF& row) const;
    QRectF restoreButtonRect(const QRectF& row) const;
    QRectF deleteButtonRect(const QRectF& row) const;
    // The buttons answer only while the row is hovered.
    Part hitTest(const QRectF& row, const QPointF& pos, bool hovered) const;

    void paint(QPainter& painter, const QRectF& row) const;

private:
    // Room the hover buttons take at the trailing end, growing with their presence.
    double buttonsReserve() const;

    const QuarantineItem& item_;
    bool selected_;
    double hover_;
    int64_t daysRemaining_;
};
