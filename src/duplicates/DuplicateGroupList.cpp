/*
 * A scroll area that paints the shown duplicate groups as cards and turns pointer input into card
 * actions. relayout rebuilds the tops_ offsets from each card's height at its current openness.
 * cardAt, cardRect, hover and paint all look cards up through tops_, so relayout must run after
 * any change in groups, openness or layout. Expansion state lives in expanded_, and per-group
 * animations live in opening_. Each step of an animation triggers relayout, so the cards below
 * slide as a card opens.
 */
#include "duplicates/DuplicateGroupList.h"

#include "duplicates/DuplicateFileRow.h"
#include "kit/AnimatedValue.h"
#include "kit/PaintedList.h"
#include "platform/FileRevealer.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>

namespace {
Motion openMotion() { return Motion::easeInOut(0.2); }
}  // namespace

DuplicateGroupList::DuplicateGroupList(QWidget* parent) : QAbstractScrollArea(parent)
{
    // relayout runs here so tops_ has its first entry before any paint or hit test reads it.
    PaintedList::setUp(this);
    relayout();
}

void DuplicateGroupList::setGroups(const std::vector<DuplicateGroup>* groups, std::vector<size_t> shown)
{
    groups_ = groups;
    // Passing null groups also clears the shown indices, leaving an empty list.
    shown_ = groups ? std::move(shown) : std::vector<size_t>();
    relayout();
}

void DuplicateGroupList::setSelection(const std::set<std::string>* selection)
{
    selection_ = selection;
    viewport()->update();
}

double DuplicateGroupList::openness(const QUuid& id) const
{
    // A running animation decides the openness. Otherwise the card is fully open or fully closed
    // according to expanded_.
    if (AnimatedValue* value = opening_.value(id)) return std::clamp(value->value(), 0.0, 1.0);
    return expanded_.contains(id) ? 1.0 : 0.0;
}

void DuplicateGroupList::setExpanded(const QUuid& id, bool open, bool animated)
{
    // Does nothing when the group is already headed to the requested state.
    if (open == expanded_.contains(id)) return;
    // Captured before expanded_ changes, so reversing a card mid-animation starts from where it
    // currently is.
    const double from = openness(id);
    if (open) expanded_.insert(id);
    else expanded_.remove(id);
    // A previous animation for this group is taken out of the map and discarded, so only one
    // animation drives each card.
    if (AnimatedValue* running = opening_.take(id)) running->deleteLater();
    if (animated && AnimatedValue::animationsEnabled()) {
        auto* value = new AnimatedValue(from, this);
        opening_.insert(id, value);
        connect(value, &AnimatedValue::changed, this, [this, id, value] {
            // The finished animation removes itself only if it is still the group's current one,
            // so a replaced animation cannot drop its successor.
            if (!value->isAnimating() && opening_.value(id) == value) {
                opening_.remove(id);
                value->deleteLater();
            }
            relayout();
        });
        value->animateTo(open ? 1.0 : 0.0, openMotion());
    }
    // Without animation, the height jumps straight to the new state.
    relayout();
}

void DuplicateGroupList::rowHoverChanged(const QUuid& file, bool inside)
{
    const std::optional<QUuid> hovered = inside ? std::optional<QUuid>(file) : std::nullopt;
    // Skips the repaint when the hovered row has not changed.
    if (hovered == hovered_) return;
    hovered_ = hovered;
    viewport()->update();
}

void DuplicateGroupList::relayout()
{
    // tops_[i + 1] = tops_[i] + card height + kSpacing. With cards 60 and 100 high, tops are
    // kPadV, kPadV + 60 + kSpacing, and kPadV + 160 + 2 × kSpacing.
    tops_.assign(1, kPadV);
    tops_.reserve(shown_.size() + 1);
    for (int i = 0; i < cardCount(); ++i) {
        const DuplicateGroup& g = card(i);
        tops_.push_back(tops_.back() + DuplicateGroupCard::height(g.files.size(), openness(g.id)) + kSpacing);
    }
    updateScrollRange();
    // The cards have moved under a pointer that stayed still, so the hover is tested again.
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
    viewport()->update();
}

// Drops the spacing after the last card and adds the bottom padding in its place.
double DuplicateGroupList::contentHeight() const { return shown_.empty() ? 2 * kPadV : tops_.back() - kSpacing + kPadV; }

void DuplicateGroupList::updateScrollRange()
{
    PaintedList::setContentHeight(this, contentHeight(), DuplicateGroupCard::headerHeight());
}

QRectF DuplicateGroupList::cardRect(int index) const
{
    const auto i = static_cast<size_t>(index);
    const double scroll = verticalScrollBar()->value();
    // The height excludes the spacing after the card, so gaps between cards belong to no card.
    return {kPadH, tops_[i] - scroll, std::max(0.0, viewport()->width() - 2 * kPadH), tops_[i + 1] - kSpacing - tops_[i]};
}

int DuplicateGroupList::cardAt(const QPointF& pos) const
{
    if (shown_.empty()) return -1;
    const double y = pos.y() + verticalScrollBar()->value();
    // The index is clamped to the last card. The containment test then rejects the gaps and the
    // side padding.
    const auto index = static_cast<int>(std::min(PaintedList::indexAt(tops_, y), shown_.size() - 1));
    return cardRect(index).contains(pos) ? index : -1;
}

DuplicateGroupCard DuplicateGroupList::cardPainter(int index) const
{
    const DuplicateGroup& g = card(index);
    // noSelection_ stands in when no selection is set, because the card needs a reference.
    return DuplicateGroupCard(g, selection_ ? *selection_ : noSelection_, expanded_.contains(g.id), openness(g.id), hovered_);
}

DuplicateGroupCard::Hit DuplicateGroupList::hitAt(const QPointF& pos, int* index) const
{
    *index = cardAt(pos);
    if (*index < 0) return {};
    return cardPainter(*index).hitTest(cardRect(*index), pos);
}

void DuplicateGroupList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollRange();
}

void DuplicateGroupList::scrollContentsBy(int, int)
{
    viewport()->update();
    // Scrolling moves content under a still pointer, so the hover is re-tested.
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void DuplicateGroupList::hoverAt(const QPointF& pos)
{
    int index = -1;
    const DuplicateGroupCard::Hit hit = hitAt(pos, &index);
    std::optional<QUuid> row;
    if (hit.file >= 0) row = card(index).files[static_cast<size_t>(hit.file)].id;
    if (row == pointerRow_) return;
    // The row left first, then the one entered.
    if (pointerRow_) rowHoverChanged(*pointerRow_, false);
    pointerRow_ = row;
    if (row) rowHoverChanged(*row, true);
}

void DuplicateGroupList::mouseMoveEvent(QMouseEvent* e) { hoverAt(e->position()); }

void DuplicateGroupList::mousePressEvent(QMouseEvent* e)
{
    pressedCard_ = -1;
    pressedHit_ = {};
    if (e->button() != Qt::LeftButton) return;
    // Records what the left button pressed, for comparison on release.
    pressedHit_ = hitAt(e->position(), &pressedCard_);
}

void DuplicateGroupList::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || pressedCard_ < 0) return;
    int index = -1;
    const DuplicateGroupCard::Hit hit = hitAt(e->position(), &index);
    // Acts only when the release lands on the same card, part and file as the press; dragging off
    // cancels the click.
    const bool same = index == pressedCard_ && hit.part == pressedHit_.part && hit.file == pressedHit_.file;
    pressedCard_ = -1;
    pressedHit_ = {};
    if (same) activate(index, hit);
}

void DuplicateGroupList::activate(int index, const DuplicateGroupCard::Hit& hit)
{
    const DuplicateGroup& g = card(index);
    const QUuid id = g.id;
    const std::string path = hit.file >= 0 ? g.files[static_cast<size_t>(hit.file)].path : std::string();
    switch (hit.part) {
    // Clicks on a row's body and on empty space do nothing.
    case DuplicateGroupCard::Hit::Part::header: toggleExpanded(id); break;
    case DuplicateGroupCard::Hit::Part::keepNewest: emit keepNewestRequested(id); break;
    case DuplicateGroupCard::Hit::Part::tickBox: emit tickRequested(id, path); break;
    case DuplicateGroupCard::Hit::Part::revealButton: FileRevealer::shared().reveal(path); break;
    case DuplicateGroupCard::Hit::Part::row:
    case DuplicateGroupCard::Hit::Part::none: break;
    }
}

bool DuplicateGroupList::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave) {
        // Leaving the viewport clears the pointer row and reports that it was left.
        if (pointerRow_) rowHoverChanged(*std::exchange(pointerRow_, std::nullopt), false);
    } else if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int index = -1;
        const DuplicateGroupCard::Hit hit = hitAt(help->pos(), &index);
        if (hit.part == DuplicateGroupCard::Hit::Part::keepNewest)
            QToolTip::showText(help->globalPos(), DuplicateGroupCard::kKeepNewestToolTip, viewport());
        else if (hit.part == DuplicateGroupCard::Hit::Part::revealButton)
            QToolTip::showText(help->globalPos(), DuplicateFileRow::kRevealToolTip, viewport());
        else QToolTip::hideText();
        // Tooltip events are consumed; hideText runs over any part that has no tooltip.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void DuplicateGroupList::paintEvent(QPaintEvent*)
{
    if (shown_.empty()) return;
    QPainter p(viewport());
    const QRectF visible(viewport()->rect());
    const double scroll = verticalScrollBar()->value();
    // Starts at the card under the scroll offset and stops after the first card that begins below
    // the viewport.
    for (size_t i = PaintedList::indexAt(tops_, scroll); i < shown_.size(); ++i) {
        const QRectF r = cardRect(static_cast<int>(i));
        if (r.top() > visible.bottom()) break;
        if (r.intersects(visible)) cardPainter(static_cast<int>(i)).paint(p, r, visible);
    }
}
