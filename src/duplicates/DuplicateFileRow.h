// One copy in an open duplicate group card: its tick box, folder and name over the full path, the
// NEWEST badge, its modification date and, while hovered, the reveal button. A painter of values
// with its own geometry and hit testing, not a widget; DuplicateGroupList draws it inside the card.
#pragma once

#include "duplicates/DuplicateFile.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

class DuplicateFileRow {
public:
    enum class Part { none, tickBox, revealButton, body };

    static inline const QString kNewestBadge = QStringLiteral("NEWEST");
    static inline const QString kRevealToolTip = QStringLiteral("Reveal in Finder");

    // `isNewest`: the copy carries the latest date of its group.
    DuplicateFileRow(const DuplicateFile& file, bool ticked, bool isNewest, bool hovered);

    // Every row is this tall: the padding around the two lines of text.
    static double height();
    static constexpr double kPadH = 10, kPadV = 6, kSpacing = 8, kRadius = 6, kBoxSide = 16, kRevealSide = 20;

    QColor backgroundColor() const;
    // The medium date and short time of the copy's modification date, in the user's locale.
    QString dateText() const;

    // Geometry inside `row` (the row's own rectangle in the painter's coordinates).
    QRectF tickBoxRect(const QRectF& row) const;
    QRectF revealButtonRect(const QRectF& row) const;
    // The reveal button answers only while the row is hovered.
    Part hitTest(const QRectF& row, const QPointF& pos) const;

    void paint(QPainter& painter, const QRectF& row) const;

private:
    const DuplicateFile& file_;
    bool ticked_;
    bool newest_;
    bool hovered_;
};
