// One file of the large-files list: selection box, type tile, name over its folder, a bar of its
// size against the largest file found, the size, the age and, while hovered, "Show in Finder" and
// "Move to Trash". A painter of values with its own geometry and hit testing, not a widget:
// LargeFileList draws only the rows in view and owns the hover and the actions.
#pragma once

#include "largefiles/LargeFileInfo.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

class LargeFileRow {
public:
    enum class Part { none, selectionBox, body, revealButton, trashButton };

    static inline const QString kRevealToolTip = QStringLiteral("Show in Finder");
    static inline const QString kTrashToolTip = QStringLiteral("Move to Trash");

    // `maxFileSize` fills the bar (0 counts as 1); `hoverPresence` runs 0…1 as the hover buttons and
    // background come in (0 when not hovered). `now` dates the age.
    LargeFileRow(const LargeFileInfo& file, uint64_t maxFileSize, bool selected, double hoverPresence, Date now);

    // Every row is this tall: the padding around the name and its folder.
    static double height();
    static constexpr double kPadH = 12, kPadV = 8, kSpacing = 10, kRadius = 8, kBoxSide = 18, kButtonSide = 22;
    static constexpr double kButtonSpacing = 4, kTrackWidth = 60, kTrackHeight = 6, kSizeWidth = 70, kAgeWidth = 50;
    static constexpr double kMinBarWidth = 4;

    // max(4, 60 × size ÷ maxFileSize) points.
    double barWidth() const;
    QColor sizeColor() const;
    QString sizeText() const;
    QString ageText() const { return age_; }
    QColor backgroundColor() const;

    // Geometry inside `row` (the row's own rectangle in the painter's coordinates).
    QRectF selectionBoxRect(const QRectF& row) const;
    QRectF revealButtonRect(const QRectF& row) const;
    QRectF trashButtonRect(const QRectF& row) const;
    QRectF barRect(const QRectF& row) const;
    // The buttons answer only while the row is hovered.
    Part hitTest(const QRectF& row, const QPointF& pos, bool hovered) const;

    void paint(QPainter& painter, const QRectF& row) const;

private:
    double buttonsReserve() const;

    const LargeFileInfo& file_;
    uint64_t maxFileSize_;
    bool selected_;
    double hover_;
    QString age_;
};
