/*
 * Shows CleanerItem rows in a scroll area by recycling a small pool of CleanerItemRow widgets
 * instead of making one widget per item. setItems, resizes and scrolling recompute the scroll
 * range from the row count and then call placeRows. placeRows maps the scroll offset to the first
 * visible index and gives each visible item the pool slot at its index modulo the pool size. Lock
 * state and colour are pushed to the pooled rows so reused rows match the list.
 */
#include "smartclean/CleanerItemList.h"

#include "kit/SlimScrollBar.h"
#include "smartclean/CleanerItemRow.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

CleanerItemList::CleanerItemList(std::function<void()> onToggle, QWidget* parent)
    : QAbstractScrollArea(parent), onToggle_(std::move(onToggle))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::apply(verticalScrollBar());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

double CleanerItemList::contentHeight() const
{
    const size_t n = items_.size();
    if (n == 0) return 0;
    // Two paddings, n row heights and n - 1 gaps: for 3 rows that is padding + 3 heights + 2
    // spacings + padding.
    return kPadV + double(n) * CleanerItemRow::height() + double(n - 1) * kSpacing + kPadV;
}

void CleanerItemList::setItems(std::vector<CleanerItemPtr> items, QColor color, uint64_t maxSize, bool toTop)
{
    items_ = std::move(items);
    color_ = color;
    maxSize_ = maxSize;
    updateRange();
    // The scroll value is reset before placeRows, so rows are placed from offset 0.
    if (toTop) verticalScrollBar()->setValue(0);
    placeRows();
}

void CleanerItemList::updateRange()
{
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(static_cast<int>(CleanerItemRow::height()));
    // The maximum is content height minus the page, clamped to 0 when everything fits.
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight())) - page));
}

void CleanerItemList::placeRows()
{
    const double step = CleanerItemRow::height() + kSpacing;
    // Enough widgets for a viewport's worth of rows with a partly shown one at each end.
    const size_t needed = static_cast<size_t>(std::ceil(viewport()->height() / step)) + 1;
    while (pool_.size() < needed) {
        // The pool only grows; each new row starts with no item, parented to the viewport, and
        // takes the current lock state.
        auto* row = new CleanerItemRow(nullptr, color_, maxSize_, onToggle_, viewport());
        row->setLocked(locked_);
        row->hide();
        pool_.push_back(row);
    }

    const double offset = verticalScrollBar()->value();
    // For example offset 130, padding 10 and step 50 give 2.4, so index 2 is the first row drawn.
    const size_t first = static_cast<size_t>(std::max(0.0, (offset - kPadV) / step));
    const size_t last = std::min(items_.size(), first + pool_.size());
    std::vector<bool> used(pool_.size(), false);
    const int width = std::max(0, viewport()->width() - 2 * static_cast<int>(kPadH));
    for (size_t i = first; i < last; ++i) {
        const double top = kPadV + double(i) * step - offset;
        // Rows starting below the viewport are not placed, leaving their pool slots for the hide
        // pass.
        if (top > viewport()->height()) break;
        // Since at most pool-size indices are placed, consecutive indices land in distinct slots,
        // and a row that stays visible keeps its widget as the list scrolls.
        CleanerItemRow* row = pool_[i % pool_.size()];
        used[i % pool_.size()] = true;
        row->setItem(items_[i], color_, maxSize_);
        row->setGeometry(static_cast<int>(kPadH), static_cast<int>(std::floor(top)), width,
                         static_cast<int>(CleanerItemRow::height()));
        row->show();
    }
    for (size_t k = 0; k < pool_.size(); ++k) {
        if (used[k]) continue;
        pool_[k]->hide();
        pool_[k]->setItem(nullptr, color_, maxSize_);  // lets go of items that left the list
    }
}

void CleanerItemList::setLocked(bool locked)
{
    locked_ = locked;
    for (CleanerItemRow* row : pool_) row->setLocked(locked);
}

std::vector<CleanerItemRow*> CleanerItemList::visibleRows() const
{
    std::vector<CleanerItemRow*> rows;
    for (CleanerItemRow* row : pool_)
        if (row->isVisibleTo(viewport())) rows.push_back(row);
    // Pool order follows index modulo pool size and not screen order, so rows are sorted by their
    // y position.
    std::sort(rows.begin(), rows.end(), [](const CleanerItemRow* a, const CleanerItemRow* b) { return a->y() < b->y(); });
    return rows;
}

void CleanerItemList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateRange();
    placeRows();
}

// The scroll deltas are ignored; placeRows repositions every row from the scroll bar's current
// value.
void CleanerItemList::scrollContentsBy(int, int) { placeRows(); }
