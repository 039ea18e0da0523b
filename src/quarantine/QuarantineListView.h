// The scrolling list of the quarantine screen: one QuarantineRow per record of the screen's
// filtered, sorted list, 4 apart. Rows are painted, not widgets, and only those on screen (or,
// while a change settles, about to be) are drawn or followed, so a million records scroll and
// change as smoothly as ten. The list keeps the hovered record;
// the selection is the screen's (a click asks the screen to toggle it); the hover buttons call the
// store directly. Owned by QuarantineView.
#pragma once

#include "kit/AnimatedValue.h"
#include "kit/UniformRowList.h"
#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"
#include "quarantine/QuarantineRow.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class QuarantineService;

class QuarantineListView : public UniformRowList {
    Q_OBJECT
public:
    explicit QuarantineListView(QuarantineService& service, QWidget* parent = nullptr);

    static constexpr double kRowSpacing = 4, kPadH = 16, kPadV = 8;

    // The rows: `order` holds indices into `records` in list order (a new filter or order only
    // changes the indices). `animated`: the store's record count changed, so added rows fade in
    // (a spring) and removed ones, `removed`, slide out towards the trailing edge (the store's
    // 0.25 s ease-out); otherwise the rows land at once.
    void setRows(QuarantineItemList records, std::vector<size_t> order, bool animated, const QSet<QUuid>& removed = {});
    int rowCount() const override { return static_cast<int>(order_.size()); }
    const QuarantineItem& row(int index) const { return records_[order_[static_cast<size_t>(index)]]; }
    // The rows a settling change follows beyond those in view, on each side.
    int settlingMargin() const;
    void setSelection(const QSet<QUuid>& selected);

    // Shows the moment `seconds` into a change of the record count (pictures of the motion).
    void seekTransition(double seconds) { transition_->seek(seconds); }

signals:
    // A click on a row's box or body (not on its hover buttons).
    void toggleRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent*) override;
    QUuid rowId(int index) const override { return row(index).id; }
    int partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const override;
    void partClicked(int index, int part) override;

private:
    struct Ghost {
        QuarantineItem item;
        double y;  // content coordinates where it was
    };

    QuarantineService& service_;
    QuarantineItemList records_;
    std::vector<size_t> order_;
    QSet<QUuid> selected_;
    // 0 → 1 while a change of the record count settles; rows move from their old places.
    AnimatedValue* transition_;
    QHash<QUuid, double> oldTops_;
    std::vector<Ghost> ghosts_;
};
