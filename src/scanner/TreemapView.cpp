/*
 * Shows the focused folder's children as animated treemap tiles. relayout fetches the display
 * items under the tree's read lock and hands them to placeTiles. placeTiles lays them out and
 * starts a move from each tile's shown position, matching tiles across layouts by id. items_,
 * rects_ and rectIds_ run in parallel by index, while from_ is keyed by id. Painting reads
 * animationProgress_ for grow-in, move_ for motion and hover_ for highlight, and pointer events go
 * back to the view model through ChartPointer.
 */
#include "scanner/TreemapView.h"

#include "foundation/ByteFormatter.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "scan/ScanViewModel.h"
#include "scanner/ChartPointer.h"
#include "scanner/HoverFades.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {
constexpr double kCornerRadius = 8;
constexpr double kTileRadius = 4;
constexpr double kHoverSeconds = 0.12;
constexpr double kMoveSeconds = 0.3;
constexpr double kFirstGrowSeconds = 1.0;
constexpr double kGrowSeconds = 0.8;

QColor chartBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }
// Interpolates each component linearly: at t=0.5 from width 100 to 200 the width is 150.
QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}
}  // namespace

// Grow-in progress starts at 0 so no tile shows before the first show. Move starts at 1, so no
// tile is in motion.
TreemapView::TreemapView(ScanViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      animationProgress_(new AnimatedValue(0.0, this)),
      move_(new AnimatedValue(1.0, this)),
      hover_(new HoverFades(kHoverSeconds, this))
{
    setMouseTracking(true);
    for (AnimatedValue* v : {animationProgress_, move_}) connect(v, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(hover_, &HoverFades::changed, this, qOverload<>(&QWidget::update));
    connect(&viewModel_, &ScanViewModel::progressChanged, this, &TreemapView::relayout);
    connect(&viewModel_, &ScanViewModel::rootChanged, this, &TreemapView::relayout);
    connect(&viewModel_, &ScanViewModel::focusChanged, this, &TreemapView::followFocus);
    connect(&viewModel_, &ScanViewModel::hoverChanged, this, [this] {
        const auto& hovered = viewModel_.hoveredNode();
        hover_->setHovered(hovered ? std::optional<uint64_t>(hovered->id()) : std::nullopt);
    });
    // Copying the current hovered and focused nodes keeps a later followFocus for the same node
    // from replaying the grow-in.
    if (const auto& hovered = viewModel_.hoveredNode()) hover_->setHovered(hovered->id());
    if (const auto& focused = viewModel_.focusedNode()) focusedId_ = focused->id();
    relayout();
}

double TreemapView::animationProgress() const { return animationProgress_->value(); }

void TreemapView::seekGrowIn(double seconds) { animationProgress_->seek(seconds); }

void TreemapView::showEvent(QShowEvent*)
{
    // Only the first show starts the one-second grow-in; later shows keep the progress as it
    // stands.
    if (shownOnce_) return;
    shownOnce_ = true;
    animationProgress_->animateTo(1.0, Motion::easeInOut(kFirstGrowSeconds));
}

void TreemapView::followFocus()
{
    const auto& focused = viewModel_.focusedNode();
    const std::optional<uint64_t> id = focused ? std::optional<uint64_t>(focused->id()) : std::nullopt;
    // The layout is rebuilt even for the same node, because its children may have changed.
    relayout();
    if (id == focusedId_) return;
    focusedId_ = id;
    // Before the first show, the grow-in that showEvent starts covers the new focus.
    if (!shownOnce_) return;
    animationProgress_->jumpTo(0.0);
    animationProgress_->animateTo(1.0, Motion::easeInOut(kGrowSeconds));
}

void TreemapView::relayout()
{
    const auto& focused = viewModel_.focusedNode();
    if (focused) {
        // The lock is held across the layout as well, because computeTreemap reads node sizes
        // again.
        auto lock = focused->readLock();
        items_ = TreemapLayout::displayItems(focused);
        // The tiles' node sizes are read again by the layout: under the same lock.
        placeTiles();
    } else {
        items_.clear();
        placeTiles();
    }
}

void TreemapView::resizeEvent(QResizeEvent*)
{
    // With no items there is nothing to resize. Otherwise the tree's lock is taken through the
    // first tile's node.
    if (!items_.empty()) {
        auto lock = items_.front().node.readLock();
        placeTiles();
    }
}

void TreemapView::placeTiles()
{
    // Tiles keep their identity by id: each moves on from where it is shown now.
    std::map<uint64_t, QRectF> shown;
    // Snapshotting the shown positions before rects_ is replaced lets an interrupted move continue
    // from where it is. A tile halfway from width 100 to 200 restarts from width 150.
    for (size_t i = 0; i < rects_.size(); ++i) shown[rectIds_[i]] = shownRect(i);
    std::vector<QRectF> next = TreemapLayout::computeTreemap(items_, QRectF(QPointF(0, 0), QSizeF(size())));
    std::map<uint64_t, QRectF> from;
    for (size_t i = 0; i < items_.size(); ++i) {
        const auto it = shown.find(items_[i].id);
        // Only tiles present in both layouts whose rectangle changed get a start; new tiles appear
        // in place.
        if (it != shown.end() && it->second != next[i]) from[items_[i].id] = it->second;
    }
    from_ = std::move(from);
    rects_ = std::move(next);
    rectIds_.clear();
    for (const TreemapItem& item : items_) rectIds_.push_back(item.id);
    // Moving tiles restart at 0 and ease to 1 over 0.3 s. With none moving, move_ stays at 1.
    move_->jumpTo(from_.empty() ? 1.0 : 0.0);
    if (!from_.empty()) move_->animateTo(1.0, Motion::easeOut(kMoveSeconds));
    update();
}

QRectF TreemapView::shownRect(size_t index) const
{
    const auto it = from_.find(rectIds_[index]);
    return it == from_.end() ? rects_[index] : lerp(it->second, rects_[index], move_->value());
}

void TreemapView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything drawn lies inside the rounded background, so no clip path (slow to paint through)
    // is needed.
    p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kCornerRadius), chartBackground());
    // Clipping to the widget keeps grown or scaled tiles inside it.
    p.setClipRect(rect());
    if (items_.empty()) return;
    // Names are read from the tree: under its lock while a walk may still write it.
    auto lock = items_.front().node.readLock();
    for (size_t i = 0; i < items_.size(); ++i) paintTile(p, i);
}

void TreemapView::paintTile(QPainter& p, size_t index)
{
    const TreemapItem& item = items_[index];
    const QRectF r = TreemapLayout::insetRect(shownRect(index));
    if (!TreemapLayout::isDrawn(r)) return;
    const double hovered = hover_->amount(item.id);
    // This must come after the isDrawn check; tiles that have not started growing are skipped.
    const double progress = TreemapLayout::tileProgress(animationProgress(), index);
    if (progress <= 0) return;
    const QColor color = TreemapLayout::blockColor(item.colorIndex);

    p.save();
    // The tile grows about its centre from 40 % to full size and fades in with it; at progress 0.5
    // the scale is 0.7.
    const double scale = 0.4 + 0.6 * progress;
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    p.setOpacity(progress);

    const QPainterPath tile = Shapes::continuousRoundedRect(r, kTileRadius);
    // The fill alpha runs from 0.35 to 0.7 as hover goes from 0 to 1.
    p.fillPath(tile, SystemColors::opacity(color, 0.35 + 0.35 * hovered));
    if (hovered > 0) {
        QLinearGradient shine(r.topLeft(), r.bottomLeft());
        shine.setColorAt(0, SystemColors::opacity(color, 0.3 * hovered));
        shine.setColorAt(1, SystemColors::opacity(color, 0.05 * hovered));
        p.fillPath(tile, shine);
    }
    QPen outline(SystemColors::opacity(color, 0.2 + 0.7 * hovered), 0.5 + 1.5 * hovered, Qt::SolidLine, Qt::FlatCap,
                 Qt::MiterJoin);
    outline.setMiterLimit(10);
    p.strokePath(tile, outline);

    // The label stays inside its tile.
    p.setClipRect(r, Qt::IntersectClip);
    const double fontSize = TreemapLayout::labelFontSize(r);
    const QString name = Paths::display(item.node.name());
    switch (TreemapLayout::label(r)) {
    case TreemapLayout::Label::full: {
        if (progress <= 0.4) break;
        // The label appears only after progress 0.4 and reaches full opacity at 1; at 0.7 its
        // opacity is 0.35.
        p.setOpacity(progress * (progress - 0.4) / 0.6);
        const double pad = 6;
        const QFont nameFont = AppFonts::font(fontSize, QFont::DemiBold);
        const QFont sizeFont = AppFonts::font(std::max(fontSize - 2, 8.0), QFont::Bold);
        const QFontMetricsF nameMetrics(nameFont), sizeMetrics(sizeFont);
        const double iconPoints = std::max(fontSize - 3, 8.0);
        const bool folder = item.node.isDirectory();
        const double icon = folder ? Symbols::size(iconPoints).width() : 0;
        // The row is as tall as the taller of the name and the folder icon, and both are centred
        // on it.
        const double rowHeight = std::max(nameMetrics.height(), folder ? Symbols::size(iconPoints).height() : 0.0);
        double x = r.left() + pad;
        const double rowCenter = r.top() + pad + rowHeight / 2.0;
        if (folder) {
            Symbols::paint(p, {x + icon / 2.0, rowCenter}, QStringLiteral("folder.fill"), iconPoints,
                           SystemColors::opacity(color, 0.7));
            x += icon + 4;
        }
        p.setFont(nameFont);
        p.setPen(SystemColors::opacity(Qt::white, 0.85 + 0.15 * hovered));
        p.drawText(QPointF(x, rowCenter - nameMetrics.height() / 2.0 + nameMetrics.ascent()),
                   nameMetrics.elidedText(name, Qt::ElideRight, std::max(0.0, r.right() - pad - x)));
        const double sizeTop = r.top() + pad + rowHeight + 2;
        p.setFont(sizeFont);
        p.setPen(SystemColors::opacity(color, 0.7 + 0.3 * hovered));
        p.drawText(QPointF(r.left() + pad, sizeTop + sizeMetrics.ascent()),
                   sizeMetrics.elidedText(ByteFormatter::format(item.node.size()), Qt::ElideRight, r.width() - 2 * pad));
        break;
    }
    case TreemapLayout::Label::compact: {
        if (progress <= 0.5) break;
        // A compact label waits for progress 0.5; at 0.75 its opacity is 0.375.
        p.setOpacity(progress * (progress - 0.5) * 2.0);
        const double pad = 3;
        const QFont font = AppFonts::font(8, QFont::Medium);
        const QFontMetricsF metrics(font);
        p.setFont(font);
        p.setPen(SystemColors::opacity(Qt::white, 0.55));
        p.drawText(QPointF(r.left() + pad, r.top() + pad + metrics.ascent()),
                   metrics.elidedText(name, Qt::ElideRight, r.width() - 2 * pad));
        break;
    }
    case TreemapLayout::Label::none: break;
    }
    p.restore();
}

void TreemapView::mouseMoveEvent(QMouseEvent* event)
{
    // Hits are tested against the target layout, not the moving rectangles shown mid-animation.
    const std::optional<size_t> index = TreemapLayout::hitTest(rects_, event->position());
    ChartPointer::pointAt(viewModel_, index ? std::optional<FileNode>(items_[*index].node) : std::nullopt);
}

void TreemapView::leaveEvent(QEvent*)
{
    // Clearing only when something is hovered avoids a hover change when nothing was hovered.
    if (viewModel_.hoveredNode()) viewModel_.setHoveredNode(std::nullopt);
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const std::optional<size_t> index = TreemapLayout::hitTest(rects_, event->position());
    if (!index) return;
    // Copied: drilling lays the tiles out again. "Other" and every "__" folder stay shut.
    const FileNode node = items_[*index].node;
    ChartPointer::click(viewModel_, node);
}
