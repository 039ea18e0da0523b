// The scrolling list of the quarantine screen: one QuarantineRow per record of the screen's
// filtered, sorted list, 4 apart. Rows are painted, not widgets, and only those on screen are
// drawn, so thousands of records scroll as smoothly as ten. The list keeps the hovered record;
// the selection is the screen's (a click asks the screen to toggle it); the hover buttons call the
// store directly. Owned by QuarantineView.
#pragma once

#include "kit/AnimatedValue.h"
#include "quarantine/QuarantineItem.h"
#include "quarantine/QuarantineRow.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class QuarantineService;

class QuarantineListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit QuarantineListView(QuarantineService& service, QWidget* parent = nullptr);

    static constexpr double kRowSpacing = 4, kPadH = 16, kPadV = 8;

    using Records = std::shared_ptr<const std::vector<QuarantineItem>>;
    // The rows: `order` holds indices into `records` in list order (a new filter or order only
    // changes the indices). `animated`: the store's record count changed, so added rows fade in
    // (a spring) and removed ones slide out towards the trailing edge (the store's 0.25 s
    // ease-out); otherwise the rows land at once.
    void setRows(Records records, std::vector<size_t> order, bool animated);
    int rowCount() const { return static_cast<int>(order_.size()); }
    const QuarantineItem& row(int index) const { return (*records_)[order_[static_cast<size_t>(index)]]; }
    void setSelection(const QSet<QUuid>& selected);

    const std::optional<QUuid>& hoveredItem() const { return hovered_; }
    // What the pointer does; also used to show a hovered row in pictures.
    void setHoveredItem(const std::optional<QUuid>& id);

    // A row's rectangle in the viewport's coordinates, where it rests.
    QRectF rowRect(int index) const;
    // The row under a viewport point; -1 in the gaps and margins.
    int rowAt(const QPointF& pos) const;
    double contentHeight() const;
    // Shows the moment `seconds` into a change of the record count (pictures of the motion).
    void seekTransition(double seconds) { transition_->seek(seconds); }

signals:
    // A click on a row's box or body (not on its hover buttons).
    void toggleRequested(const QUuid& id);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    struct Ghost {
        QuarantineItem item;
        double y;  // content coordinates where it was
    };
    double rowTop(int index) const;  // content coordinates
    void updateScrollRange();
    void hoverAt(const QPointF& pos);
    void rehover();
    QuarantineRow::Part partAt(const QPointF& pos, int* row) const;

    QuarantineService& service_;
    Records records_;
    std::vector<size_t> order_;
    QSet<QUuid> selected_;
    std::optional<QUuid> hovered_;
    std::optional<QUuid> leaving_;  // the previously hovered row while its hover fades out
    AnimatedValue* hoverIn_;
    AnimatedValue* hoverOut_;
    // 0 → 1 while a change of the record count settles; rows move from their old places.
    AnimatedValue* transition_;
    QHash<QUuid, double> oldTops_;
    std::vector<Ghost> ghosts_;
    // The press that a release completes.
    std::optional<QUuid> pressedRow_;
    QuarantineRow::Part pressedPart_ = QuarantineRow::Part::none;
};
