#include "quarantine/QuarantineListView.h"

#include "foundation/Clock.h"
#include "kit/SlimScrollBar.h"
#include "quarantine/QuarantineService.h"

#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
Motion openingMotion() { return Motion::spring(0.35, 0.8); }
}  // namespace

QuarantineListView::QuarantineListView(QuarantineService& service, QWidget* parent)
    : UniformRowList({QuarantineRow::height(), kRowSpacing, kPadH, kPadV, (QuarantineRow::height() + kRowSpacing) / 2},
                     {{int(QuarantineRow::Part::restoreButton), QuarantineRow::kRestoreToolTip},
                      {int(QuarantineRow::Part::deleteButton), QuarantineRow::kDeleteToolTip}},
                     parent),
      service_(service)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::apply(verticalScrollBar());
    viewport()->setMouseTracking(true);
    // Rows only: the screen is painted beneath the list on every frame.
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QAbstractScrollArea { background: transparent; }"));
}

double QuarantineListView::removalSeconds(double closing, size_t rows)
{
    // At the whole ease-out each, the places of a long batch would close far slower than it opens
    // them: the room still closing at the list's top would grow with its pace (to half a screen
    // at 200 records a second). Shortening with the cube of the excess keeps it within about a
    // row between the screen's refreshes at any pace.
    const double load = std::max(0.0, closing) + static_cast<double>(rows);
    if (load <= kCalmClosingRows) return kRemovalSeconds;
    const double share = kCalmClosingRows / load;
    return kRemovalSeconds * share * share * share;
}

double QuarantineListView::Place::height(double stride) const
{
    const double p = wave->place->value();
    if (wave->closing) return from * (1.0 - std::clamp(p, 0.0, 1.0));
    return std::max(0.0, stride * p);  // a spring: a little more than a row while it overshoots
}

double QuarantineListView::Place::opacity() const
{
    if (wave->closing) return fromOpacity * (1.0 - std::clamp(wave->leave->value(), 0.0, 1.0));
    return std::clamp(wave->place->value(), 0.0, 1.0);
}

std::shared_ptr<QuarantineListView::Wave> QuarantineListView::startWave(bool closing, const Motion& placeMotion)
{
    auto wave = std::make_shared<Wave>(Wave{new AnimatedValue(0.0, this), closing ? new AnimatedValue(0.0, this) : nullptr, closing});
    connect(wave->place, &AnimatedValue::changed, this, [this, w = wave.get()] { waveMoved(w); });
    waves_.push_back(wave);
    wave->place->animateTo(1.0, placeMotion);
    if (wave->leave) {
        connect(wave->leave, &AnimatedValue::changed, viewport(), qOverload<>(&QWidget::update));
        wave->leave->animateTo(1.0, Motion::easeOut(kRemovalSeconds));
    }
    return wave;
}

void QuarantineListView::retire(const Wave& wave)
{
    for (AnimatedValue* value : {wave.place, wave.leave}) {
        if (!value) continue;
        value->disconnect(this);
        value->disconnect(viewport());
        value->jumpTo(value->target());  // a slide its closed place hides needs no more frames
        value->deleteLater();            // it may be the sender
    }
}

void QuarantineListView::waveMoved(const Wave* wave)
{
    viewport()->update();
    if (!wave->place->isAnimating()) dropSettledWaves();
}

void QuarantineListView::dropSettledWaves()
{
    // Their rows are at their places (a closed place hides what is left of its row's slide).
    std::erase_if(places_, [](const Place& p) { return !p.wave->place->isAnimating(); });
    std::erase_if(waves_, [this](const std::shared_ptr<Wave>& wave) {
        if (wave->place->isAnimating()) return false;
        retire(*wave);
        return true;
    });
}

void QuarantineListView::land()
{
    places_.clear();
    for (const auto& wave : waves_) retire(*wave);
    waves_.clear();
}

void QuarantineListView::setRows(QuarantineItemList records, std::vector<size_t> order)
{
    land();
    records_ = std::move(records);
    order_ = std::move(order);
    rowsChanged();
}

void QuarantineListView::changeRows(QuarantineItemList records, std::vector<size_t> order, const RowChange& change)
{
    const bool addsUp = std::ssize(order) == rowCount() - std::ssize(change.removed) + std::ssize(change.added) &&
                        (change.removed.empty() || (change.removed.front() >= 0 && change.removed.back() < rowCount()));
    if (!AnimatedValue::animationsEnabled() || (change.removed.empty() && change.added.empty()) || !addsUp) {
        setRows(std::move(records), std::move(order));
        return;
    }
    dropSettledWaves();
    const double s = stride();
    const std::vector<int>& removed = change.removed;
    const std::vector<int>& added = change.added;
    double closing = 0;
    for (const Place& p : places_)
        if (!p.opensRow()) closing += p.height(s) / s;
    const std::shared_ptr<Wave> closingWave =
        removed.empty() ? nullptr : startWave(true, Motion::easeOut(removalSeconds(closing, removed.size())));
    const std::shared_ptr<Wave> openingWave = added.empty() ? nullptr : startWave(false, openingMotion());

    // The places in the old list's order, each with the first old row it lies above (an opening
    // one: its own row); a removed row becomes a closing place of the height it is drawn with.
    struct Anchored {
        int oldRow;
        Place place;
    };
    std::vector<Anchored> flow;
    flow.reserve(places_.size() + removed.size());
    size_t k = 0;
    auto takeUntil = [&](int row) {
        for (; k < places_.size() && (places_[k].before < row || (places_[k].before == row && !places_[k].opensRow())); ++k)
            flow.push_back({places_[k].before, places_[k]});
    };
    for (int r : removed) {
        takeUntil(r);
        Place ghost{0, closingWave, s, 1.0, row(r)};
        if (k < places_.size() && places_[k].before == r) {  // still fading in
            ghost.from = places_[k].height(s);
            ghost.fromOpacity = places_[k].opacity();
            ++k;
        }
        flow.push_back({r + 1, std::move(ghost)});
    }
    takeUntil(rowCount() + 1);

    // Old row → new place: the rows before it that went, and the added rows that now come before it.
    size_t gone = 0, came = 0;
    std::vector<Place> places;
    places.reserve(flow.size() + added.size());
    for (Anchored& a : flow) {
        while (gone < removed.size() && removed[gone] < a.oldRow) ++gone;
        const auto survivor = static_cast<size_t>(a.oldRow) - gone;
        while (came < added.size() && static_cast<size_t>(added[came]) <= survivor + came) ++came;
        a.place.before = static_cast<int>(survivor + came);
        places.push_back(std::move(a.place));
    }
    for (int at : added) places.push_back(Place{at, openingWave});
    // Closing places above the row they lie before; a stable sort keeps their order among themselves.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.before != b.before ? a.before < b.before : (!a.opensRow() && b.opensRow());
    });
    places_ = std::move(places);
    records_ = std::move(records);
    order_ = std::move(order);
    rowsChanged();
}

void QuarantineListView::seekTransition(double seconds)
{
    for (const auto& wave : std::vector(waves_)) {
        if (wave->leave) wave->leave->seek(seconds);
        wave->place->seek(seconds);
    }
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

size_t QuarantineListView::firstPlaceAt(int boundary) const
{
    return static_cast<size_t>(
        std::partition_point(places_.begin(), places_.end(), [boundary](const Place& p) { return p.before < boundary; }) -
        places_.begin());
}

double QuarantineListView::drawnTopAt(int boundary, const std::vector<double>& offsets) const
{
    return rowTop(boundary) + offsets[firstPlaceAt(boundary)];
}

void QuarantineListView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    drawn_.clear();
    const double scroll = verticalScrollBar()->value();
    const double bottom = scroll + viewport()->height();
    const double width = std::max(0.0, viewport()->width() - 2 * kPadH);
    const double h = QuarantineRow::height();
    const double s = stride();
    const QRectF visible(viewport()->rect());
    const Date now = Clock::shared().now();
    const int n = rowCount();

    // The rows lie one after another, each place as high as its motion has made it: what the moving
    // places before a row add to where it rests says where it is drawn, so nothing overlaps and
    // nothing is left open above the rows.
    std::vector<double> offsets(places_.size() + 1, 0.0);
    for (size_t k = 0; k < places_.size(); ++k) {
        const Place& place = places_[k];
        offsets[k + 1] = offsets[k] + place.height(s) - (place.opensRow() ? s : 0.0);
    }
    // The last boundary at or above the view's top: only what lies from there on is visited.
    int first = 0;
    for (int hi = n; first < hi;) {
        const int mid = first + (hi - first + 1) / 2;
        if (drawnTopAt(mid, offsets) <= scroll) first = mid;
        else hi = mid - 1;
    }

    auto draw = [&](const QuarantineItem& item, double top, double slot, double x, double opacity, double hover, bool leaving) {
        const double shown = std::min(h, slot);
        if (shown <= 0 || opacity <= 0) return;
        const QRectF part(x, top - scroll, width, shown);
        if (!part.intersects(visible)) return;
        p.setOpacity(opacity);
        // A place narrower than a row shows the row's top only.
        if (shown < h) p.setClipRect(part);
        QuarantineRow(item, selected_.contains(item.id), hover, now).paint(p, QRectF(x, top - scroll, width, h));
        if (shown < h) p.setClipping(false);
        drawn_.push_back({item.id, part, opacity, leaving});
    };
    int i = first;
    size_t k = firstPlaceAt(first);
    double y = rowTop(first) + offsets[k];
    while (y < bottom) {
        // Removed rows slide out towards the trailing edge while fading and their places close.
        for (; k < places_.size() && places_[k].before == i && !places_[k].opensRow(); ++k) {
            const Place& place = places_[k];
            const double slot = place.height(s);
            const double moved = std::clamp(place.wave->leave->value(), 0.0, 1.0);
            draw(*place.item, y, slot, kPadH + moved * width, place.opacity(), 0.0, true);
            y += slot;
        }
        if (i >= n) break;
        double slot = s, opacity = 1.0;
        if (k < places_.size() && places_[k].before == i) {  // added: fades in while its place opens
            slot = places_[k].height(s);
            opacity = places_[k].opacity();
            ++k;
        }
        const QuarantineItem& item = row(i);
        draw(item, y, slot, kPadH, opacity, hoverPresence(item.id), false);
        y += slot;
        ++i;
    }
}
