// The scrolling list of the duplicates screen: one DuplicateGroupCard per shown group, 6 apart. The
// cards are painted, not widgets; their heights differ (open cards show their copies), so the list
// places them by running sums and draws only those in view, whatever the number of groups. It keeps
// which cards are open and which copy is hovered, opens and closes cards (0.2 s ease-in-out) and
// reveals copies itself, and asks the screen, which owns the selection, for ticks and Keep Newest.
// Owned by DuplicateView.
#pragma once

#include "duplicates/DuplicateGroup.h"
#include "duplicates/DuplicateGroupCard.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AnimatedValue;

class DuplicateGroupList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kPadH = 16, kPadV = 8, kSpacing = 6;

    explicit DuplicateGroupList(QWidget* parent = nullptr);

    // The cards: `shown` holds indices into `groups` in list order. `groups` and `selection` stay
    // the screen's (the service's list and the screen's set); the screen calls again after either
    // changes.
    void setGroups(const std::vector<DuplicateGroup>* groups, std::vector<size_t> shown);
    void setSelection(const std::set<std::string>* selection);
    int cardCount() const { return static_cast<int>(shown_.size()); }
    const DuplicateGroup& card(int index) const { return (*groups_)[shown_[static_cast<size_t>(index)]]; }

    // Open cards, by group id. `animated`: the 0.2 s ease-in-out of a click on a header.
    const QSet<QUuid>& expandedGroups() const { return expanded_; }
    void setExpanded(const QUuid& id, bool open, bool animated);
    void toggleExpanded(const QUuid& id) { setExpanded(id, !expanded_.contains(id), true); }
    // How far a card is open now (0 … 1).
    double openness(const QUuid& id) const;

    const std::optional<QUuid>& hoveredFile() const { return hovered_; }
    // The pointer entered (`inside`) or left a copy's row: entering makes it the hovered row,
    // leaving clears the hovered row, whichever row set it last.
    void rowHoverChanged(const QUuid& file, bool inside);

    // A card's rectangle in the viewport's coordinates.
    QRectF cardRect(int index) const;
    // The card under a viewport point; -1 in the gaps and margins.
    int cardAt(const QPointF& pos) const;
    double contentHeight() const;

signals:
    // A click on a copy's tick box.
    void tickRequested(const QUuid& group, const std::string& path);
    void keepNewestRequested(const QUuid& group);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    // Heights and running tops of the shown cards, from their openness.
    void relayout();
    void updateScrollRange();
    DuplicateGroupCard cardPainter(int index) const;
    DuplicateGroupCard::Hit hitAt(const QPointF& pos, int* index) const;
    void hoverAt(const QPointF& pos);
    void activate(int index, const DuplicateGroupCard::Hit& hit);

    const std::vector<DuplicateGroup>* groups_ = nullptr;
    std::vector<size_t> shown_;
    const std::set<std::string>* selection_ = nullptr;
    std::set<std::string> noSelection_;
    std::vector<double> tops_;  // content coordinates; one more than cards, the last is the end
    QSet<QUuid> expanded_;
    QHash<QUuid, AnimatedValue*> opening_;
    std::optional<QUuid> hovered_;
    std::optional<QUuid> pointerRow_;  // the row the pointer is over, whatever the hover says
    // The press that a release completes.
    int pressedCard_ = -1;
    DuplicateGroupCard::Hit pressedHit_;
};
