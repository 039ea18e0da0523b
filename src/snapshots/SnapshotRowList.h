// The scrolling list of the snapshots screen: one SnapshotRow per listed snapshot, 4 apart inside 14
// of padding. A row is built only when it first scrolls into view and kept from then on, so a
// listing of thousands opens as fast as one of ten. Owned by SnapshotView, which says how a row is
// built.
#pragma once

#include "scan/SnapshotInfo.h"

#include <QScrollArea>
#include <functional>
#include <vector>

class SnapshotRow;

class SnapshotRowList : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kPadding = 14, kSpacing = 4;

    using BuildRow = std::function<SnapshotRow*(const SnapshotInfo& snapshot, QWidget* parent)>;
    explicit SnapshotRowList(BuildRow buildRow, QWidget* parent = nullptr);

    // Drops every row built so far and builds those of `snapshots` in view.
    void setSnapshots(std::vector<SnapshotInfo> snapshots);
    // The rows built so far, in list order.
    std::vector<SnapshotRow*> builtRows() const;
    // Where row `index` lies in the scrolled content.
    QRect rowRect(size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRowsInView();

    BuildRow buildRow_;
    std::vector<SnapshotInfo> snapshots_;
    std::vector<SnapshotRow*> rows_;  // null until built
    QWidget* content_;
};
