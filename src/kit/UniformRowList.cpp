/*
 * Geometry, hover and click handling shared by lists of equal-height rows; subclasses supply the
 * rows through rowCount, rowId, partAt and partClicked. Row positions follow from the metrics
 * alone: row i's top in content is padV + i × stride, and the scroll bar's value shifts it into
 * the viewport. Hover is tracked by row id with two animated values, one easing the new row in and
 * one easing the previous row out, so both can show at once. Viewport events arrive through
 * viewportEvent. A move updates the hover and a press records the row and part. A release calls
 * partClicked only if it lands on that same row and part.
 */
#include "kit/UniformRowList.h"

#include "kit/AnimatedValue.h"
#include "kit/PaintedList.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
// One motion, 0.12 s ease-in-out, for both the hover-in and the hover-out animation.
Motion hoverMotion() { return Motion::easeInOut(0.12); }
}  // namespace

UniformRowList::UniformRowList(const Metrics& metrics, std::map<int, QString> toolTips, QWidget* parent)
    : QAbstractScrollArea(parent), metrics_(metrics), toolTips_(std::move(toolTips)), hoverIn_(new AnimatedValue(0.0, this)),
      hoverOut_(new AnimatedValue(0.0, this))
{
    connect(hoverIn_, &AnimatedValue::changed, viewport(), qOverload<>(&QWidget::update));
    // Once the fade-out ends, the leaving row is forgotten, so hoverPresence falls back to 0 for
    // it.
    connect(hoverOut_, &AnimatedValue::changed, this, [this] {
        if (!hoverOut_->isAnimating()) leaving_.reset();
        viewport()->update();
    });
}

double UniformRowList::contentHeight() const
{
    const auto n = static_cast<double>(rowCount());
    const Metrics& m = metrics_;
    // Padding at both ends, n rows and n − 1 gaps. For example, padV 8 with 3 rows of 40 and
    // spacing 1 gives 16 + 120 + 2 = 138. With no rows only the padding remains.
    return n == 0 ? 2 * m.padV : 2 * m.padV + n * m.rowHeight + (n - 1) * m.rowSpacing;
}

QRectF UniformRowList::rowRect(int index) const
{
    // The width is the viewport's less the side padding, and it never goes below 0 on a very
    // narrow viewport.
    return {metrics_.padH, rowTop(index) - verticalScrollBar()->value(), std::max(0.0, viewport()->width() - 2 * metrics_.padH),
            metrics_.rowHeight};
}

int UniformRowList::rowAt(const QPointF& pos) const
{
    const double y = pos.y() + verticalScrollBar()->value() - metrics_.padV;
    // Points above the first row or inside the side padding hit no row.
    if (y < 0 || pos.x() < metrics_.padH || pos.x() > viewport()->width() - metrics_.padH) return -1;
    const auto index = static_cast<qsizetype>(std::floor(y / stride()));
    if (index >= rowCount()) return -1;
    // For example, with rowHeight 40 and spacing 1, y = 40.5 floors to index 0. The offset 40.5 is
    // more than 40, so the point is in the gap and gets -1.
    if (y - static_cast<double>(index) * stride() > metrics_.rowHeight) return -1;  // in the gap
    return static_cast<int>(index);
}

std::pair<int, int> UniformRowList::rowsInView() const
{
    const int n = rowCount();
    // {0, -1} makes first greater than last, which callers check before painting.
    if (n == 0) return {0, -1};
    const double scroll = verticalScrollBar()->value();
    // Both ends are clamped to 0 … n − 1, so the range never names a row that does not exist.
    const int first = std::clamp(static_cast<int>(std::floor((scroll - metrics_.padV) / stride())), 0, n - 1);
    const int last = std::clamp(static_cast<int>(std::ceil((scroll + viewport()->height()) / stride())), 0, n - 1);
    return {first, last};
}

double UniformRowList::hoverPresence(const QUuid& id) const
{
    // The current row follows hoverIn and the fading row follows hoverOut; any other row has no
    // hover.
    if (hovered_ == id) return hoverIn_->value();
    if (leaving_ == id) return hoverOut_->value();
    return 0.0;
}

void UniformRowList::setHoveredItem(const std::optional<QUuid>& id)
{
    if (id == hovered_) return;
    if (hovered_) {
        // The outgoing row fades from whatever its fade-in had reached, so a quick pass does not
        // jump to full and back.
        leaving_ = hovered_;
        hoverOut_->jumpTo(hoverIn_->value());
        hoverOut_->animateTo(0.0, hoverMotion());
    }
    hovered_ = id;
    // The incoming value always restarts at 0, even when nothing is hovered, so the next hover
    // eases in from nothing.
    hoverIn_->jumpTo(0.0);
    if (hovered_) hoverIn_->animateTo(1.0, hoverMotion());
    viewport()->update();
}

void UniformRowList::hoverAt(const QPointF& pos)
{
    const int index = rowAt(pos);
    // Goes through pointerOver, so a subclass can keep the hover somewhere else.
    pointerOver(index >= 0 ? std::optional<QUuid>(rowId(index)) : std::nullopt);
}

// Runs only while the pointer is over the viewport. It maps the cursor's global position because
// no mouse event carries one here.
void UniformRowList::rehover()
{
    // Rows moved under a pointer that stayed put.
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void UniformRowList::updateScrollRange() { PaintedList::setContentHeight(this, contentHeight(), metrics_.scrollStep); }

void UniformRowList::rowsChanged()
{
    updateScrollRange();
    rehover();
    viewport()->update();
}

void UniformRowList::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A new viewport height changes how far the content can scroll.
    updateScrollRange();
}

// Rows are placed from the scroll value at paint time, so a scroll only needs a repaint and a new
// hover check.
void UniformRowList::scrollContentsBy(int, int)
{
    viewport()->update();
    rehover();
}

// Also returns the row index through `index`, so callers can act on the row without a second hit
// test. Off any row the part is 0.
int UniformRowList::partUnder(const QPointF& pos, int* index) const
{
    *index = rowAt(pos);
    if (*index < 0) return 0;
    // The hovered flag lets the subclass hit-test parts that exist only on the hovered row.
    return partAt(*index, rowRect(*index), pos, hovered_ == rowId(*index));
}

void UniformRowList::press(const QMouseEvent& e)
{
    // Every press clears the one before. A right press between a left press and its release
    // therefore cancels the click.
    pressedRow_.reset();
    pressedPart_ = 0;
    if (e.button() != Qt::LeftButton) return;
    int index = -1;
    pressedPart_ = partUnder(e.position(), &index);
    if (index >= 0) pressedRow_ = rowId(index);
}

void UniformRowList::release(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton || !pressedRow_) return;
    int index = -1;
    const int part = partUnder(e.position(), &index);
    // Both the row id and the part must match. Matching by id rather than index means a click does
    // not land on another row if the rows shifted between press and release.
    const bool same = index >= 0 && rowId(index) == *pressedRow_ && part == pressedPart_;
    pressedRow_.reset();
    pressedPart_ = 0;
    // The pending press is cleared before partClicked runs, so a handler that changes the rows
    // never meets a stale press.
    if (same) partClicked(index, part);
}

bool UniformRowList::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    // Mouse events are consumed here and never reach the base class.
    case QEvent::MouseMove: hoverAt(static_cast<QMouseEvent*>(e)->position()); return true;
    // A double click's second press counts as a press of its own, as a widget's default handling has it.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: press(*static_cast<QMouseEvent*>(e)); return true;
    case QEvent::MouseButtonRelease: release(*static_cast<QMouseEvent*>(e)); return true;
    // Leaving clears the hover, and the event then still goes on to the base handler.
    case QEvent::Leave: pointerOver(std::nullopt); break;
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(e);
        int index = -1;
        // Tooltips are keyed by part, not by row. A part with no entry hides any tip already
        // showing.
        const auto tip = toolTips_.find(partUnder(help->pos(), &index));
        if (tip == toolTips_.end()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip->second, viewport());
        return true;
    }
    default: break;
    }
    return QAbstractScrollArea::viewportEvent(e);
}
