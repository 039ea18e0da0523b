#include "quarantine/QuarantineListView.h"

#include "foundation/Clock.h"
#include "kit/SlimScrollBar.h"
#include "quarantine/QuarantineService.h"

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {
Motion hoverMotion() { return Motion::easeInOut(0.12); }
Motion countMotion() { return Motion::spring(0.35, 0.8); }
// The store takes records out inside its own ease-out, which the leaving rows follow.
Motion removalMotion() { return Motion::easeOut(0.25); }
double stride() { return QuarantineRow::height() + QuarantineListView::kRowSpacing; }

}  // namespace

QuarantineListView::QuarantineListView(QuarantineService& service, QWidget* parent)
    : QAbstractScrollArea(parent), service_(service), records_(std::make_shared<const std::vector<QuarantineItem>>()),
      hoverIn_(new AnimatedValue(0.0, this)),
      hoverOut_(new AnimatedValue(0.0, this)), transition_(new AnimatedValue(1.0, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::apply(verticalScrollBar());
    viewport()->setMouseTracking(true);
    // Rows only: the screen is painted beneath the list on every frame.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    auto repaint = [this] { viewport()->update(); };
    connect(hoverIn_, &AnimatedValue::changed, this, repaint);
    connect(hoverOut_, &AnimatedValue::changed, this, [this] {
        if (!hoverOut_->isAnimating()) leaving_.reset();
        viewport()->update();
    });
    connect(transition_, &AnimatedValue::changed, this, [this] {
        if (!transition_->isAnimating()) {
            oldTops_.clear();
            ghosts_.clear();
        }
        viewport()->update();
    });
}

double QuarantineListView::rowTop(int index) const { return kPadV + index * stride(); }

double QuarantineListView::contentHeight() const
{
    const auto n = static_cast<double>(order_.size());
    return n == 0 ? 2 * kPadV : 2 * kPadV + n * QuarantineRow::height() + (n - 1) * kRowSpacing;
}

QRectF QuarantineListView::rowRect(int index) const
{
    const double scroll = verticalScrollBar()->value();
    return {kPadH, rowTop(index) - scroll, std::max(0.0, viewport()->width() - 2 * kPadH), QuarantineRow::height()};
}

int QuarantineListView::rowAt(const QPointF& pos) const
{
    const double y = pos.y() + verticalScrollBar()->value() - kPadV;
    if (y < 0 || pos.x() < kPadH || pos.x() > viewport()->width() - kPadH) return -1;
    const auto index = static_cast<qsizetype>(std::floor(y / stride()));
    if (index >= static_cast<qsizetype>(order_.size())) return -1;
    if (y - static_cast<double>(index) * stride() > QuarantineRow::height()) return -1;  // in the gap
    return static_cast<int>(index);
}

void QuarantineListView::setRows(Records records, std::vector<size_t> order, bool animated)
{
    if (animated && AnimatedValue::animationsEnabled()) {
        // Rows start from where they are drawn now, also when an earlier change is still settling.
        const double t = transition_->value();
        QSet<QUuid> kept;
        kept.reserve(static_cast<qsizetype>(order.size()));
        for (size_t i : order) kept.insert((*records)[i].id);
        QHash<QUuid, double> tops;
        std::vector<Ghost> ghosts;
        for (int i = 0; i < rowCount(); ++i) {
            const QuarantineItem& item = row(i);
            double top = rowTop(i);
            if (auto it = oldTops_.constFind(item.id); it != oldTops_.cend()) top = *it + (top - *it) * t;
            if (kept.contains(item.id)) tops.insert(item.id, top);
            else ghosts.push_back({item, top});
        }
        transition_->jumpTo(0.0);
        const Motion motion = ghosts.empty() ? countMotion() : removalMotion();
        oldTops_ = std::move(tops);
        ghosts_ = std::move(ghosts);
        transition_->animateTo(1.0, motion);
    } else {
        transition_->jumpTo(1.0);
        oldTops_.clear();
        ghosts_.clear();
    }
    records_ = std::move(records);
    order_ = std::move(order);
    updateScrollRange();
    rehover();
    viewport()->update();
}

void QuarantineListView::setSelection(const QSet<QUuid>& selected)
{
    selected_ = selected;
    viewport()->update();
}

void QuarantineListView::setHoveredItem(const std::optional<QUuid>& id)
{
    if (id == hovered_) return;
    if (hovered_) {
        leaving_ = hovered_;
        hoverOut_->jumpTo(hoverIn_->value());
        hoverOut_->animateTo(0.0, hoverMotion());
    }
    hovered_ = id;
    hoverIn_->jumpTo(0.0);
    if (hovered_) hoverIn_->animateTo(1.0, hoverMotion());
    viewport()->update();
}

void QuarantineListView::hoverAt(const QPointF& pos)
{
    const int row = rowAt(pos);
    setHoveredItem(row >= 0 ? std::optional<QUuid>(this->row(row).id) : std::nullopt);
}

void QuarantineListView::rehover()
{
    // Rows moved under a pointer that stayed put.
    if (viewport()->underMouse()) hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void QuarantineListView::updateScrollRange()
{
    const int h = viewport()->height();
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(contentHeight())) - h));
    verticalScrollBar()->setPageStep(h);
    verticalScrollBar()->setSingleStep(static_cast<int>(stride() / 2));
}

void QuarantineListView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollRange();
}

void QuarantineListView::scrollContentsBy(int, int)
{
    viewport()->update();
    rehover();
}

QuarantineRow::Part QuarantineListView::partAt(const QPointF& pos, int* row) const
{
    *row = rowAt(pos);
    if (*row < 0) return QuarantineRow::Part::none;
    const QuarantineItem& item = this->row(*row);
    const bool hovered = hovered_ == item.id;
    return QuarantineRow(item, selected_.contains(item.id), hovered ? 1.0 : 0.0, Clock::shared().now())
        .hitTest(rowRect(*row), pos, hovered);
}

void QuarantineListView::mouseMoveEvent(QMouseEvent* e) { hoverAt(e->position()); }

void QuarantineListView::leaveEvent(QEvent*) { setHoveredItem(std::nullopt); }

void QuarantineListView::mousePressEvent(QMouseEvent* e)
{
    pressedRow_.reset();
    pressedPart_ = QuarantineRow::Part::none;
    if (e->button() != Qt::LeftButton) return;
    int row = -1;
    pressedPart_ = partAt(e->position(), &row);
    if (row >= 0) pressedRow_ = this->row(row).id;
}

void QuarantineListView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressedRow_) return;
    int row = -1;
    const QuarantineRow::Part part = partAt(e->position(), &row);
    const bool same = row >= 0 && this->row(row).id == *pressedRow_ && part == pressedPart_;
    pressedRow_.reset();
    pressedPart_ = QuarantineRow::Part::none;
    if (!same) return;
    const QuarantineItem item = this->row(row);
    switch (part) {
    case QuarantineRow::Part::selectionBox:
    case QuarantineRow::Part::body: emit toggleRequested(item.id); break;
    // The row goes when the store removes the record; the results are the store's to report.
    case QuarantineRow::Part::restoreButton: service_.restore(item); break;
    case QuarantineRow::Part::deleteButton: service_.permanentlyDelete(item); break;
    case QuarantineRow::Part::none: break;
    }
}

bool QuarantineListView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave) {
        setHoveredItem(std::nullopt);
    } else if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        int row = -1;
        const QuarantineRow::Part part = partAt(help->pos(), &row);
        if (part == QuarantineRow::Part::restoreButton)
            QToolTip::showText(help->globalPos(), QuarantineRow::kRestoreToolTip, viewport());
        else if (part == QuarantineRow::Part::deleteButton)
            QToolTip::showText(help->globalPos(), QuarantineRow::kDeleteToolTip, viewport());
        else QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void QuarantineListView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const double scroll = verticalScrollBar()->value();
    const double width = std::max(0.0, viewport()->width() - 2 * kPadH);
    const double h = QuarantineRow::height();
    const QRectF visible(viewport()->rect());
    const Date now = Clock::shared().now();
    const double t = transition_->value();
    const bool settling = !oldTops_.isEmpty() || !ghosts_.empty();

    auto presence = [&](const QUuid& id) {
        if (hovered_ == id) return hoverIn_->value();
        if (leaving_ == id) return hoverOut_->value();
        return 0.0;
    };

    const int n = rowCount();
    int first = 0, last = n - 1;
    if (!settling && n > 0) {
        // Settled rows sit on a fixed stride: only the ones in view are visited.
        first = std::clamp(static_cast<int>(std::floor((scroll - kPadV) / stride())), 0, n - 1);
        last = std::clamp(static_cast<int>(std::ceil((scroll + visible.height()) / stride())), 0, n - 1);
    }
    for (int i = first; i <= last; ++i) {
        const QuarantineItem& item = row(i);
        double top = rowTop(i);
        double opacity = 1.0;
        if (settling) {
            if (auto it = oldTops_.constFind(item.id); it != oldTops_.cend()) top = *it + (top - *it) * t;
            else opacity = std::clamp(t, 0.0, 1.0);  // added: fades in
        }
        const QRectF r(kPadH, top - scroll, width, h);
        if (!r.intersects(visible) || opacity <= 0) continue;
        p.setOpacity(opacity);
        QuarantineRow(item, selected_.contains(item.id), presence(item.id), now).paint(p, r);
    }
    // Removed rows slide out towards the trailing edge while fading.
    for (const Ghost& g : ghosts_) {
        const QRectF r(kPadH + std::clamp(t, 0.0, 1.0) * width, g.y - scroll, width, h);
        const double opacity = std::clamp(1.0 - t, 0.0, 1.0);
        if (!r.intersects(visible) || opacity <= 0) continue;
        p.setOpacity(opacity);
        QuarantineRow(g.item, selected_.contains(g.item.id), 0.0, now).paint(p, r);
    }
}
