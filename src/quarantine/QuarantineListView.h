// The scrolling list of the quarantine screen: one QuarantineRow per record of the screen's
// filtered, sorted list, 4 apart. Rows are painted, not widgets, and only those on screen are
// drawn; a change follows only the rows it added and removed, so a million records scroll and
// change as smoothly as ten. The list keeps the hovered record;
// the selection is the screen's (a click asks the screen to toggle it); the hover buttons call the
// store directly. Owned by QuarantineView.
#pragma once

#include "kit/AnimatedValue.h"
#include "kit/UniformRowList.h"
#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineItemList.h"
#include "quarantine/QuarantineRow.h"

#include <QRectF>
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
    // The store takes records out inside its own ease-out of this length.
    static constexpr double kRemovalSeconds = 0.25;
    // The room still closing (in rows) up to which a removed row's place closes along that whole
    // ease-out.
    static constexpr double kCalmClosingRows = 2;

    // How the rows changed from the last ones: the places, in the list before, of the rows that
    // went and, in the list after, of those that came (both ascending); every other row kept its
    // order.
    struct RowChange {
        std::vector<int> removed;
        std::vector<int> added;
    };
    // The rows: `order` holds indices into `records` in list order (a new filter or order only
    // changes the indices). They land at once.
    void setRows(QuarantineItemList records, std::vector<size_t> order);
    // The same after the store's record count changed: each removed row slides out towards the
    // trailing edge while fading (the store's ease-out) and its place closes, the rows below moving
    // up over what is left of it; each added row fades in while its place opens (a spring). A
    // change that comes while others still move starts from where the rows are drawn; every row
    // ends at its place. A change that does not account for `order` lands at once.
    void changeRows(QuarantineItemList records, std::vector<size_t> order, const RowChange& change);
    int rowCount() const override { return static_cast<int>(order_.size()); }
    const QuarantineItem& row(int index) const { return records_[order_[static_cast<size_t>(index)]]; }
    void setSelection(const QSet<QUuid>& selected);

    // Whether rows are still moving after a change.
    bool isSettling() const { return !waves_.empty(); }
    // Shows the moment `seconds` into the moving changes (pictures of the motion).
    void seekTransition(double seconds);
    // The seconds the places of `rows` removed rows take to close while `closing` rows' height is
    // still closing: the store's whole ease-out while the two together stay within
    // kCalmClosingRows, shorter beyond, so that the places a long batch leaves behind close about
    // as fast as they open. The rows themselves always slide out along the whole ease-out.
    static double removalSeconds(double closing, size_t rows);

    // What the last paint drew, top to bottom: each row's id, the part of it shown (in the
    // viewport's coordinates) and its opacity; `leaving` for a removed row sliding out.
    struct DrawnRow {
        QUuid id;
        QRectF rect;
        double opacity;
        bool leaving;
    };
    const std::vector<DrawnRow>& drawnRows() const { return drawn_; }

signals:
    // A click on a row's box or body (not on its hover buttons).
    void toggleRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent*) override;
    QUuid rowId(int index) const override { return row(index).id; }
    int partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const override;
    void partClicked(int index, int part) override;

private:
    // One change's motion: the places of the rows it removed close (`place` 0 → 1) while those
    // rows slide out and fade (`leave`), or the places of the rows it added open while they fade in.
    struct Wave {
        AnimatedValue* place;
        AnimatedValue* leave;  // closing only
        bool closing;
    };
    // A place that opens or closes. A closing one holds a removed row and lies above the row
    // `before` (rowCount(): below the last); an opening one is the added row `before` itself.
    struct Place {
        int before;
        std::shared_ptr<Wave> wave;
        double from = 0;         // closing: the height it closes from
        double fromOpacity = 1;  // closing: the row's opacity when it was removed
        std::optional<QuarantineItem> item;  // closing: the row that leaves
        double height(double stride) const;
        double opacity() const;
        bool opensRow() const { return !wave->closing; }
    };

    std::shared_ptr<Wave> startWave(bool closing, const Motion& placeMotion);
    void waveMoved(const Wave* wave);
    void retire(const Wave& wave);
    void dropSettledWaves();
    void land();
    // The top of what lies at `boundary` (its closing places, then row `boundary`), as drawn.
    double drawnTopAt(int boundary, const std::vector<double>& offsets) const;
    size_t firstPlaceAt(int boundary) const;

    QuarantineService& service_;
    QuarantineItemList records_;
    std::vector<size_t> order_;
    QSet<QUuid> selected_;
    std::vector<std::shared_ptr<Wave>> waves_;
    // In list order; the few rows that move, however long the list.
    std::vector<Place> places_;
    std::vector<DrawnRow> drawn_;
};
