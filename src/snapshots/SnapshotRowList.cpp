/*
 * Places rows by index arithmetic inside a content widget whose minimum height covers every
 * snapshot, while only rows that have entered the view exist as widgets. setSnapshots resets all
 * slots to null. Scrolling, resizing the viewport and resizing the content each call
 * buildRowsInView, which fills the visible empty slots through the builder given at construction.
 */
#include "snapshots/SnapshotRowList.h"

#include "snapshots/SnapshotRow.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

SnapshotRowList::SnapshotRowList(BuildRow buildRow, QWidget* parent)
    : QScrollArea(parent), buildRow_(std::move(buildRow)), content_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
    setWidget(content_);
}

void SnapshotRowList::setSnapshots(std::vector<SnapshotInfo> snapshots)
{
    // Built rows are children of content_; deleting them here keeps old listings from piling up.
    for (SnapshotRow* row : rows_) delete row;
    snapshots_ = std::move(snapshots);
    rows_.assign(snapshots_.size(), nullptr);
    const size_t n = snapshots_.size();
    // n rows, n − 1 gaps and padding top and bottom: 3 rows of 52 give 28 + 156 + 8 = 192; an
    // empty list gives 0.
    const int height = n == 0 ? 0 : 2 * kPadding + static_cast<int>(n) * SnapshotRow::rowHeight() + static_cast<int>(n - 1) * kSpacing;
    content_->setMinimumHeight(height);
    buildRowsInView();
}

std::vector<SnapshotRow*> SnapshotRowList::builtRows() const
{
    std::vector<SnapshotRow*> built;
    for (SnapshotRow* row : rows_)
        if (row) built.push_back(row);
    return built;
}

QRect SnapshotRowList::rowRect(size_t index) const
{
    const int top = kPadding + static_cast<int>(index) * (SnapshotRow::rowHeight() + kSpacing);
    return {kPadding, top, std::max(0, content_->width() - 2 * kPadding), SnapshotRow::rowHeight()};
}

void SnapshotRowList::buildRowsInView()
{
    if (rows_.empty()) return;
    const int step = SnapshotRow::rowHeight() + kSpacing;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // First index that can reach the view: with a step of 56, scrolled to 200, (200 − 14) / 56 =
    // 3; clamped to 0 while the view is in the top padding.
    const auto first = static_cast<size_t>(std::max(0, (top - kPadding) / step));
    for (size_t i = first; i < rows_.size(); ++i) {
        const QRect r = rowRect(i);
        if (r.top() >= bottom) break;
        // Built rows are kept and rows ending above the view are skipped; the loop stops at the
        // first row starting below it.
        if (rows_[i] || r.bottom() < top) continue;
        rows_[i] = buildRow_(snapshots_[i], content_);
        rows_[i]->setGeometry(r);
        rows_[i]->show();
    }
}

void SnapshotRowList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    buildRowsInView();  // a taller view shows more rows, also when the content keeps its height
}

void SnapshotRowList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    buildRowsInView();
}

bool SnapshotRowList::eventFilter(QObject* watched, QEvent* event)
{
    // A width change stretches every row, so each built row is re-placed before the unseen ones
    // are filled.
    if (watched == content_ && event->type() == QEvent::Resize) {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]) rows_[i]->setGeometry(rowRect(i));
        buildRowsInView();
    }
    return QScrollArea::eventFilter(watched, event);
}
