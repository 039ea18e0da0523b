// The scrolling list of the large-files screen: one LargeFileRow per file the search keeps, in the
// chosen order, 1 apart. Rows are painted, not widgets, and only those in view are drawn, so a
// hundred thousand files scroll as smoothly as ten. Every bar is scaled to the largest file of the
// whole result. Reads and writes the screen's model: the hovered row (with a 0.12 s ease-in-out),
// a click anywhere on a row outside its buttons toggles it once, the buttons reveal the file and
// move it to the Trash. Owned by LargeFilesView.
#pragma once

#include "kit/UniformRowList.h"
#include "largefiles/LargeFileRow.h"

class LargeFilesModel;

class LargeFileList : public UniformRowList {
    Q_OBJECT
public:
    static constexpr double kPadH = 16, kPadV = 8, kRowSpacing = 1;

    explicit LargeFileList(LargeFilesModel& model, QWidget* parent = nullptr);

    int rowCount() const override;
    const LargeFileInfo& row(int index) const;
    // The size that fills the bars: the first (largest) file of the whole result, 1 when none.
    uint64_t maxFileSize() const;

protected:
    void paintEvent(QPaintEvent*) override;
    QUuid rowId(int index) const override { return row(index).id; }
    int partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const override;
    void partClicked(int index, int part) override;
    // The hover is the model's.
    void pointerOver(const std::optional<QUuid>& id) override;

private:
    LargeFilesModel& model_;
};
