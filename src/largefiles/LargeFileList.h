// The scrolling list of the large-files screen: one LargeFileRow per file the search keeps, in the
// chosen order, 1 apart. Rows are painted, not widgets, and only those in view are drawn, so a
// hundred thousand files scroll as smoothly as ten. Every bar is scaled to the largest file of the
// whole result. Reads and writes the screen's model: the hovered row (with a 0.12 s ease-in-out),
// a click anywhere on a row outside its buttons toggles it once, the buttons reveal the file and
// move it to the Trash. Owned by LargeFilesView.
#pragma once

#include <QAbstractScrollArea>
#include <QUuid>
#include <optional>

#include "largefiles/LargeFileRow.h"

class AnimatedValue;
class LargeFilesModel;

class LargeFileList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kPadH = 16, kPadV = 8, kRowSpacing = 1;

    explicit LargeFileList(LargeFilesModel& model, QWidget* parent = nullptr);

    int rowCount() const;
    const LargeFileInfo& row(int index) const;
    // The size that fills the bars: the first (largest) file of the whole result, 1 when none.
    uint64_t maxFileSize() const;
    // A row's rectangle in the viewport's coordinates.
    QRectF rowRect(int index) const;
    // The row under a viewport point; -1 in the gaps and margins.
    int rowAt(const QPointF& pos) const;
    double contentHeight() const;
    // How far the hover has come in on a file's row (0 … 1).
    double hoverPresence(const QUuid& id) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    void rowsChanged();
    void hoverChanged();
    void hoverAt(const QPointF& pos);
    LargeFileRow::Part partAt(const QPointF& pos, int* row) const;

    LargeFilesModel& model_;
    std::optional<QUuid> hovered_;  // as last drawn
    std::optional<QUuid> leaving_;  // the previously hovered row while its hover fades out
    AnimatedValue* hoverIn_;
    AnimatedValue* hoverOut_;
    std::optional<QUuid> pressedRow_;
    LargeFileRow::Part pressedPart_ = LargeFileRow::Part::none;
};
