// The scrolling list of the Smart Clean detail pane: one CleanerItemRow per item it is given, 2
// apart. Only the rows in view exist: a small set of row widgets is handed the items that scroll
// into view, so a category of twenty thousand items opens and scrolls as fast as one of twenty.
// Owned by CleanerDetailView.
#pragma once

#include "smartclean/CleanerItem.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <functional>
#include <vector>

class CleanerItemRow;

class CleanerItemList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kSpacing = 2, kPadV = 8, kPadH = 12;

    explicit CleanerItemList(std::function<void()> onToggle, QWidget* parent = nullptr);

    // The items in list order, drawn in `color` with bars against `maxSize`. `toTop` scrolls back to
    // the first item; otherwise the list keeps its place as far as the new list reaches.
    void setItems(std::vector<CleanerItemPtr> items, QColor color, uint64_t maxSize, bool toTop);
    const std::vector<CleanerItemPtr>& items() const { return items_; }

    // While locked, the rows ignore clicks.
    void setLocked(bool locked);

    // The rows that exist now, top to bottom (those in view).
    std::vector<CleanerItemRow*> visibleRows() const;
    double contentHeight() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRange();
    void placeRows();

    std::function<void()> onToggle_;
    std::vector<CleanerItemPtr> items_;
    QColor color_;
    uint64_t maxSize_ = 1;
    bool locked_ = false;
    // Row i of the list is shown by pool_[i % pool_.size()], so a row keeps its widget while in view.
    std::vector<CleanerItemRow*> pool_;
};
