#include "quarantine/QuarantineListView.h"

#include "foundation/Clock.h"
#include "kit/SlimScrollBar.h"
#include "quarantine/QuarantineService.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
Motion countMotion() { return Motion::spring(0.35, 0.8); }
// The store takes records out inside its own ease-out, which the leaving rows follow.
Motion removalMotion() { return Motion::easeOut(0.25); }
}  // namespace

QuarantineListView::QuarantineListView(QuarantineService& service, QWidget* parent)
    : UniformRowList({QuarantineRow::height(), kRowSpacing, kPadH, kPadV, (QuarantineRow::height() + kRowSpacing) / 2},
                     {{int(QuarantineRow::Part::restoreButton), QuarantineRow::kRestoreToolTip},
                      {int(QuarantineRow::Part::deleteButton), QuarantineRow::kDeleteToolTip}},
                     parent),
      service_(service), transition_(new AnimatedValue(1.0, this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::apply(verticalScrollBar());
    viewport()->setMouseTracking(true);
    // Rows only: the screen is painted beneath the list on every frame.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
    connect(transition_, &AnimatedValue::changed, this, [this] {
        if (!transition_->isAnimating()) {
            oldTops_.clear();
            ghosts_.clear();
        }
        viewport()->update();
    });
}

int QuarantineListView::settlingMargin() const
{
    // A screenful: rows that move by up to that much into view are followed from where they were.
    return std::max(1, static_cast<int>(viewport()->height() / std::max(1.0, stride())) + 1);
}

void QuarantineListView::setRows(QuarantineItemList records, std::vector<size_t> order, bool animated, const QSet<QUuid>& removed)
{
    if (animated && AnimatedValue::animationsEnabled()) {
        // Rows start from where they are drawn now, also when an earlier change is still settling;
        // only those in view or near it are followed.
        const double t = transition_->value();
        const auto [first, last] = rowsInView();
        const int margin = settlingMargin();
        QHash<QUuid, double> tops;
        std::vector<Ghost> ghosts;
        for (int i = std::max(0, first - margin); i <= std::min(rowCount() - 1, last + margin); ++i) {
            const QuarantineItem& item = row(i);
            double top = rowTop(i);
            if (auto it = oldTops_.constFind(item.id); it != oldTops_.cend()) top = *it + (top - *it) * t;
            if (!removed.contains(item.id)) tops.insert(item.id, top);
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
    rowsChanged();
}

void QuarantineListView::setSelection(const QSet<QUuid>& selected)
{
    selected_ = selected;
    viewport()->update();
}

int QuarantineListView::partAt(int index, const QRectF& rect, const QPointF& pos, bool hovered) const
{
    const QuarantineItem& item = row(index);
    return static_cast<int>(
        QuarantineRow(item, selected_.contains(item.id), hovered ? 1.0 : 0.0, Clock::shared().now()).hitTest(rect, pos, hovered));
}

void QuarantineListView::partClicked(int index, int part)
{
    const QuarantineItem item = row(index);
    switch (static_cast<QuarantineRow::Part>(part)) {
    case QuarantineRow::Part::selectionBox:
    case QuarantineRow::Part::body: emit toggleRequested(item.id); break;
    // The row goes when the store removes the record; the results are the store's to report.
    case QuarantineRow::Part::restoreButton: service_.restore(item); break;
    case QuarantineRow::Part::deleteButton: service_.permanentlyDelete(item); break;
    case QuarantineRow::Part::none: break;
    }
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

    // Settled rows sit on a fixed stride: only the ones in view are visited; while a change
    // settles, also those a screenful away, which may be sliding in.
    auto [first, last] = rowsInView();
    if (settling) {
        first = std::max(0, first - settlingMargin());
        last = std::min(rowCount() - 1, last + settlingMargin());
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
        QuarantineRow(item, selected_.contains(item.id), hoverPresence(item.id), now).paint(p, r);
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
