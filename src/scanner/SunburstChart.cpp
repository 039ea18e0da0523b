/*
 * Draws the focused node of the scan tree as rings of segments around a centre label with an
 * optional up button, and turns pointer moves and clicks into hover, drill and click actions on
 * the view model. Model signals run relayout(), which rebuilds the segments under the focused
 * node's read lock and raises layoutGeneration_. paintEvent builds a PictureKey from that
 * generation, the size, the pixel ratio and the hover, then paints one image per ring, either at
 * once or on a one-thread pool. Rings fade in one after another on the first show and on each
 * change of focus. Hovered segments are either drawn over the cached images or painted into them.
 */
#include "scanner/SunburstChart.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/MainThread.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "scan/ScanViewModel.h"
#include "scanner/ChartPointer.h"
#include "scanner/HoverFades.h"
#include "scanner/SunburstRenderer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kCornerRadius = 8;
constexpr double kHoverSeconds = 0.1;
constexpr double kRingRevealSeconds = 0.7;
constexpr double kRingStagger = 0.12;
constexpr double kLabelRevealSeconds = 1.2;
constexpr double kMinimumShownSweep = 0.01;
constexpr double kLabelSpacing = 2;
const char* const kUpSymbol = "chevron.up.circle.fill";

QColor chartBackground() { return QColor::fromRgbF(0.06f, 0.06f, 0.10f); }
QFont sizeFont() { return AppFonts::font(16, QFont::Bold); }
QFont nameFont() { return AppFonts::font(9, QFont::Medium); }

// Whether two angular ranges meet, whatever turn of the circle each lies on.
bool anglesMeet(double aFrom, double aTo, double bFrom, double bTo)
{
    // The shift moves b onto the turn of a at or just below aFrom. For a = [350, 370] and b = [-5,
    // 5], the shift is 0, and k = 360 gives [355, 365], which meets a.
    const double shift = std::floor((aFrom - bFrom) / 360.0) * 360.0;
    for (double k : {-360.0, 0.0, 360.0, 720.0}) {
        const double from = bFrom + shift + k, to = bTo + shift + k;
        if (from <= aTo && aFrom <= to) return true;
    }
    // A range of a full turn or more meets anything; this test is the last fallback.
    return aTo - aFrom >= 360.0 || bTo - bFrom >= 360.0;
}
}  // namespace

SunburstChart::SunburstChart(ScanViewModel& viewModel, SunburstLayout::Parameters parameters, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      layout_(parameters),
      revealProgress_(new AnimatedValue(0.0, this)),
      hover_(new HoverFades(kHoverSeconds, this))
{
    setMouseTracking(true);
    setMinimumSize(40, 40);
    connect(revealProgress_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
    connect(hover_, &HoverFades::changed, this, qOverload<>(&QWidget::update));
    connect(&viewModel_, &ScanViewModel::progressChanged, this, &SunburstChart::relayout);
    connect(&viewModel_, &ScanViewModel::rootChanged, this, &SunburstChart::relayout);
    connect(&viewModel_, &ScanViewModel::focusChanged, this, &SunburstChart::followFocus);
    // The model's hover is passed on as a node id, or as nothing, so the fades follow the hovered
    // node.
    connect(&viewModel_, &ScanViewModel::hoverChanged, this, [this] {
        const auto& hovered = viewModel_.hoveredNode();
        hover_->setHovered(hovered ? std::optional<uint64_t>(hovered->id()) : std::nullopt);
    });
    // The current hover and focus are read here, so the chart starts in step without waiting for a
    // signal.
    if (const auto& hovered = viewModel_.hoveredNode()) hover_->setHovered(hovered->id());
    const auto& focused = viewModel_.focusedNode();
    // Recorded before relayout, so a later followFocus() restarts the reveal only when the focused
    // id really differs.
    if (focused) focusedId_ = focused->id();
    relayout();
}

// A picture still being painted is dropped with the chart (its job holds no part of it).
SunburstChart::~SunburstChart() = default;

double SunburstChart::revealProgress() const { return revealProgress_->value(); }

std::vector<double> SunburstChart::ringReveal() const
{
    std::vector<double> out;
    out.reserve(ringReveal_.size());
    for (const AnimatedValue* v : ringReveal_) out.push_back(v->value());
    return out;
}

void SunburstChart::startRevealAnimation()
{
    // The old ring values are deleted; their pending delay timers used them as context, so those
    // timers are dropped with them.
    qDeleteAll(ringReveal_);
    ringReveal_.clear();
    revealProgress_->jumpTo(0.0);
    // One value for each depth from 0 to maxDepth: with maxDepth 4 there are five rings, and the
    // last one starts 0.48 s after the first.
    for (int d = 0; d <= layout_.parameters().maxDepth; ++d) {
        auto* ring = new AnimatedValue(0.0, this);
        connect(ring, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
        ringReveal_.push_back(ring);
        const double delay = kRingStagger * d;
        // Depth 0 has no delay, and with animations off no timers are used at all; in both cases
        // the ring is asked to animate at once.
        if (delay <= 0 || !AnimatedValue::animationsEnabled()) {
            ring->animateTo(1.0, Motion::easeOut(kRingRevealSeconds));
        } else {
            // The delay in milliseconds: depth 3 waits lround(360) = 360 ms before it starts.
            QTimer::singleShot(int(std::lround(delay * 1000)), ring,
                               [ring] { ring->animateTo(1.0, Motion::easeOut(kRingRevealSeconds)); });
        }
    }
    // The centre label fades in over 1.2 s alongside the rings.
    revealProgress_->animateTo(1.0, Motion::easeOut(kLabelRevealSeconds));
    update();
}

void SunburstChart::seekReveal(double seconds)
{
    // Moves every ring value and the label value to the same time.
    for (AnimatedValue* ring : ringReveal_) ring->seek(seconds);
    revealProgress_->seek(seconds);
}

void SunburstChart::showEvent(QShowEvent*)
{
    // The reveal plays on the first show only; later shows keep the rings as they are.
    if (shownOnce_) return;
    shownOnce_ = true;
    startRevealAnimation();
}

void SunburstChart::followFocus()
{
    const auto& focused = viewModel_.focusedNode();
    const std::optional<uint64_t> id = focused ? std::optional<uint64_t>(focused->id()) : std::nullopt;
    relayout();
    // The relayout above runs on every focus signal; the reveal restarts only when the focused id
    // differs, and only after the chart has been shown.
    if (id == focusedId_) return;
    focusedId_ = id;
    if (shownOnce_) startRevealAnimation();
}

void SunburstChart::relayout()
{
    const auto& focused = viewModel_.focusedNode();
    const auto& root = viewModel_.rootNode();
    hasFocus_ = focused.has_value();
    // The up button shows whenever the focus is not the root; with no root loaded, any focus shows
    // it.
    showsUpButton_ = focused && (!root || root->id() != focused->id());
    if (focused) {
        // The lock is held while the segments and both texts are read from the focused node.
        auto lock = focused->readLock();
        segments_ = layout_.buildSegments(focused);
        sizeText_ = ByteFormatter::format(focused->size());
        nameText_ = Paths::display(focused->name());
    } else {
        segments_.clear();
        sizeText_.clear();
        nameText_.clear();
    }
    // Raising the generation makes every earlier PictureKey differ, so the next paint asks for new
    // pictures and the older ones fail pictureIsCurrent().
    ++layoutGeneration_;
    update();
}

std::optional<size_t> SunburstChart::segmentAt(const QPointF& position) const
{
    // The hit test is given each ring's reveal progress along with the segments and the geometry
    // for the current size.
    return layout_.hitTest(segments_, position, SunburstLayout::geometry(size()), ringReveal());
}

QPointF SunburstChart::pointOnSegment(size_t index) const
{
    const SunburstSegmentData& s = segments_.at(index);
    const auto g = SunburstLayout::geometry(size());
    const auto r = layout_.radii(s.depth, g.maxRadius);
    // Aims at the middle of the part of the sweep revealed so far: a start of 30, a sweep of 60
    // and a progress of 0.5 give 30 + 15 = 45 degrees.
    const double angle = (s.startAngle + s.sweepAngle * ringProgress(s.depth) / 2.0) * M_PI / 180.0;
    const double radius = (r.inner + r.outer) / 2.0;
    // Screen y grows downward, so positive angles turn clockwise, the same way the arcs are laid
    // out.
    return g.center + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

bool SunburstChart::overlapsLaterSegment(size_t index) const
{
    // Rings are painted with their whole sweeps.
    const SunburstSegmentData& s = segments_[index];
    for (size_t j = index + 1; j < segments_.size(); ++j) {
        const SunburstSegmentData& t = segments_[j];
        // Only segments on the same ring or on the ring just inside or outside are tested.
        if (std::abs(t.depth - s.depth) > 1) continue;
        if (anglesMeet(s.startAngle, s.startAngle + s.sweepAngle, t.startAngle, t.startAngle + t.sweepAngle)) return true;
    }
    return false;
}

std::vector<SunburstRenderer::Shape> SunburstChart::shapesFor(const std::vector<size_t>& indices, bool withHover) const
{
    const auto g = SunburstLayout::geometry(size());
    std::vector<SunburstRenderer::Shape> shapes;
    shapes.reserve(indices.size());
    for (size_t i : indices) {
        const SunburstSegmentData& s = segments_[i];
        const auto radii = layout_.radii(s.depth, g.maxRadius);
        // Skips segments with empty or inverted radii, those starting at or beyond the maximum
        // radius, and slivers of 0.01 degrees or less.
        if (!(radii.inner < radii.outer) || !(radii.inner < g.maxRadius) || !(s.sweepAngle > kMinimumShownSweep)) continue;
        const double hovered = withHover ? hover_->amount(s.id) : 0.0;
        const double expansion = 3.0 * hovered;
        SunburstRenderer::Shape shape;
        // A fully hovered segment grows by 3 px each way, held at least 1 from the centre and at
        // most 10 past the maximum radius.
        shape.inner = std::max(radii.inner - expansion, 1.0);
        shape.outer = std::min(radii.outer + expansion, g.maxRadius + 10.0);
        shape.startAngle = s.startAngle;
        shape.sweep = s.sweepAngle;
        // With no hover, the fill is at 0.7 opacity and the stroke is white at 0.08 with a width
        // of 0.5; fully hovered, they are 0.95, 0.5 and 1.5.
        shape.fill = SystemColors::opacity(SunburstLayout::segmentColor(s.colorIndex, s.depth), 0.7 + 0.25 * hovered);
        shape.stroke = SystemColors::opacity(Qt::white, 0.08 + 0.42 * hovered);
        shape.strokeWidth = 0.5 + 1.0 * hovered;
        // Hovered shapes get group -1 instead of their depth, which sets them apart from the other
        // shapes of their ring.
        shape.group = hovered > 0 ? -1 : s.depth;
        shapes.push_back(shape);
    }
    return shapes;
}

SunburstChart::Pictures SunburstChart::paintPictures(const PictureJob& job, std::vector<QImage> images)
{
    QElapsedTimer timer;
    timer.start();
    Pictures out;
    out.key = job.key;
    out.focus = job.focus;
    // One image per ring; a buffer handed in is reused when its size matches, and a new one is
    // allocated otherwise.
    images.resize(job.rings.size());
    for (size_t d = 0; d < job.rings.size(); ++d) {
        QImage& picture = images[d];
        if (picture.size() != job.pixels) picture = QImage(job.pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        const SunburstRenderer::Stats stats = SunburstRenderer::paint(picture, job.ratio, job.center, job.rings[d]);
        // The ratio is set after painting, so drawing the image at (0, 0) maps its device pixels
        // back onto the widget's logical size.
        picture.setDevicePixelRatio(job.ratio);
        out.painted += stats.painted;
        out.rimOnly += stats.rimOnly;
    }
    out.images = std::move(images);
    // The time spent is kept with the pictures and reported by the paint that first shows them.
    out.milliseconds = double(timer.nsecsElapsed()) / 1e6;
    return out;
}

void SunburstChart::install(Pictures pictures)
{
    pictures_ = std::move(pictures);
    // The count tells paintEvent that a new set of pictures arrived, so their statistics are
    // reported once.
    ++picturesInstalled_;
}

bool SunburstChart::pictureIsCurrent() const
{
    // Compares only the focus and the layout generation; size and hover do not matter here.
    return pictures_.focus == focusedId_ && pictures_.key.layoutGeneration == layoutGeneration_;
}

void SunburstChart::startNextJob()
{
    // Only one job runs at a time. Because paintEvent overwrites pendingJob_, a job still waiting
    // is replaced by a newer one and only the latest waiting job runs.
    if (!pendingJob_ || painting_) return;
    PictureJob job = std::move(*pendingJob_);
    pendingJob_.reset();
    // Its own thread, so the renderer's bands can fill the shared pool without waiting on it.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        // A single thread, so the picture jobs never run side by side.
        p->setMaxThreadCount(1);
        return p;
    }();
    painting_ = true;
    // The job is moved into the worker's callable and painted into fresh buffers, since the images
    // on screen stay in use meanwhile.
    MainThread::offMain(*pool, this, [job = std::move(job)] { return paintPictures(job, {}); }, [this](Pictures done) {
        painting_ = false;
        // A newer picture than the one shown, even when a newer one still is on its way.
        if (done.key == requestedKey_) requestedKey_.reset();
        install(std::move(done));
        // Starts any job that was queued while this one was painting.
        startNextJob();
        update();
    });
}

void SunburstChart::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    // The paint statistics start from zero on every paint and are filled in as the parts are
    // drawn.
    lastPaint_ = {};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything drawn lies inside the rounded background, so no clip path (slow to paint through)
    // is needed.
    p.fillPath(Shapes::continuousRoundedRect(QRectF(rect()), kCornerRadius), chartBackground());
    // Clips to the widget, so shapes that grow under hover do not draw outside it.
    p.setClipRect(rect());

    // Hovered segments go over the cached picture when nothing painted after them overlaps them;
    // otherwise they are painted in their place in the picture.
    std::vector<size_t> lit;
    // Maps the lit ids to segment indices; they are sorted so the ring split below can
    // binary-search them.
    for (uint64_t id : hover_->lit())
        for (size_t i = 0; i < segments_.size(); ++i)
            if (segments_[i].id == id) lit.push_back(i);
    std::sort(lit.begin(), lit.end());
    // The hover goes on top only when no lit segment is overlapped by a segment painted after it.
    const bool onTop = std::none_of(lit.begin(), lit.end(), [&](size_t i) { return overlapsLaterSegment(i); });

    // Each ring is painted whole into a picture of its own and fades in with its reveal.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const int rings = layout_.parameters().maxDepth + 1;
    PictureKey key{layoutGeneration_, size(), ratio, {}, {}};
    for (size_t i : lit) {
        // On top, only the lit ids enter the key. Baked in, each hover amount enters it, so every
        // step of a hover fade changes the key and needs new pictures.
        if (onTop) key.left.push_back(segments_[i].id);
        else key.hover.emplace_back(segments_[i].id, hover_->amount(segments_[i].id));
    }
    // No job is made when the key matches the pictures on screen or the pictures already asked
    // for.
    if (key != pictures_.key && key != requestedKey_) {
        PictureJob job{key, focusedId_, std::vector<std::vector<SunburstRenderer::Shape>>(static_cast<size_t>(rings)), pixels,
                       ratio, SunburstLayout::geometry(size()).center};
        std::vector<std::vector<size_t>> byRing(static_cast<size_t>(rings));
        for (size_t i = 0; i < segments_.size(); ++i)
            if (!onTop || !std::binary_search(lit.begin(), lit.end(), i)) byRing[size_t(segments_[i].depth)].push_back(i);
        size_t count = 0;
        for (int d = 0; d < rings; ++d) {
            // Hover styling goes into the pictures only when it cannot go on top.
            job.rings[size_t(d)] = shapesFor(byRing[size_t(d)], !onTop);
            count += job.rings[size_t(d)].size();
        }
        // A ring of many segments is painted on a worker while the last picture stays on screen;
        // a small one (or any, when nothing animates) at once, reusing the buffers.
        if (count <= kSegmentsPaintedAtOnce || !AnimatedValue::animationsEnabled()) {
            install(paintPictures(job, std::move(pictures_.images)));
            requestedKey_.reset();
        } else {
            // Otherwise the key is remembered and the job queued, and the pictures on screen stay
            // until the worker finishes.
            requestedKey_ = key;
            pendingJob_ = std::move(job);
            startNextJob();
        }
    }
    // A picture of another focus is never shown, not even faintly.
    const bool current = pictures_.focus == focusedId_ && !pictures_.images.empty();
    for (int d = 0; current && d < rings && size_t(d) < pictures_.images.size(); ++d) {
        // Each ring is drawn at its own reveal progress, clamped to 0..1; a ring not yet started
        // is skipped.
        const double reveal = std::clamp(ringProgress(d), 0.0, 1.0);
        if (reveal <= 0) continue;
        p.setOpacity(reveal);
        p.drawImage(QPointF(0, 0), pictures_.images[size_t(d)]);
        // Without the on-top overlay, the hover is already painted into the picture.
        if (!onTop) continue;
        std::vector<size_t> ringLit;
        for (size_t i : lit)
            if (segments_[i].depth == d) ringLit.push_back(i);
        if (ringLit.empty()) continue;
        // The overlay buffer is kept between paints; its ratio is reset to 1 while painting and
        // set back afterwards, as in paintPictures().
        if (overlay_.size() != pixels) overlay_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        overlay_.setDevicePixelRatio(1.0);
        overlay_.fill(Qt::transparent);
        const SunburstRenderer::Stats stats =
            SunburstRenderer::paint(overlay_, ratio, SunburstLayout::geometry(size()).center, shapesFor(ringLit, true));
        lastPaint_.painted += stats.painted;
        overlay_.setDevicePixelRatio(ratio);
        p.drawImage(QPointF(0, 0), overlay_);
    }
    p.setOpacity(1.0);
    paintCenterLabel(p);
    // The statistics of a newly installed set of pictures are added once, on the first paint that
    // shows them.
    if (picturesInstalled_ != picturesPainted_) {
        picturesPainted_ = picturesInstalled_;
        lastPaint_.redrewPicture = true;
        lastPaint_.pictureMilliseconds = pictures_.milliseconds;
        lastPaint_.painted += pictures_.painted;
        lastPaint_.rimOnly += pictures_.rimOnly;
    }
    // The total covers the whole paint, including any pictures painted on the spot.
    lastPaint_.milliseconds = double(timer.nsecsElapsed()) / 1e6;
}

QRectF SunburstChart::centerButtonRect() const
{
    // An empty rectangle when there is no button, so contains() is false for every point.
    if (!hasFocus_ || !showsUpButton_) return {};
    const QSizeF button = Symbols::size(14);
    const double total = button.height() + kLabelSpacing + QFontMetricsF(sizeFont()).height() + kLabelSpacing +
                         QFontMetricsF(nameFont()).height();
    const QPointF c = SunburstLayout::geometry(size()).center;
    // Uses the same stacking as paintCenterLabel(): the button sits at the top of the centred
    // block of button, size line and name line.
    return {c.x() - button.width() / 2.0, c.y() - total / 2.0, button.width(), button.height()};
}

void SunburstChart::paintCenterLabel(QPainter& p)
{
    if (!hasFocus_) return;
    p.save();
    // The label fades in with the reveal progress, clamped to 0..1.
    p.setOpacity(std::clamp(revealProgress(), 0.0, 1.0));
    const QPointF c = SunburstLayout::geometry(size()).center;
    // Both lines are elided to 1.6 times the inner radius, so they stay inside the centre hole.
    const double side = layout_.parameters().innerRadius * 1.6;
    const QFontMetricsF sizeMetrics(sizeFont()), nameMetrics(nameFont());
    const QSizeF button = Symbols::size(14);
    double total = sizeMetrics.height() + kLabelSpacing + nameMetrics.height();
    if (showsUpButton_) total += button.height() + kLabelSpacing;
    // Centres the block on the chart's centre: its top is half the total height above it.
    double y = c.y() - total / 2.0;
    if (showsUpButton_) {
        Symbols::paint(p, {c.x(), y + button.height() / 2.0}, QString::fromLatin1(kUpSymbol), 14,
                       SystemColors::opacity(ColorPalette::accent(), 0.7));
        y += button.height() + kLabelSpacing;
    }
    auto line = [&](const QString& text, const QFont& font, const QFontMetricsF& fm, const QColor& color) {
        const QString shown = fm.elidedText(text, Qt::ElideRight, side);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(c.x() - fm.horizontalAdvance(shown) / 2.0, y + fm.ascent()), shown);
        // Each line moves y down by its height plus the label spacing, so the name follows the
        // size.
        y += fm.height() + kLabelSpacing;
    };
    line(sizeText_, sizeFont(), sizeMetrics, ColorPalette::primaryText());
    line(nameText_, nameFont(), nameMetrics, ColorPalette::subtleText());
    p.restore();
}

void SunburstChart::pointAt(const QPointF& position)
{
    const std::optional<size_t> index = segmentAt(position);
    // No segment under the pointer is passed on as nothing.
    ChartPointer::pointAt(viewModel_, index ? std::optional<FileNode>(segments_[*index].node) : std::nullopt);
}

void SunburstChart::mouseMoveEvent(QMouseEvent* event) { pointAt(event->position()); }

// Leaving the widget clears the model's hover.
void SunburstChart::leaveEvent(QEvent*) { viewModel_.setHoveredNode(std::nullopt); }

void SunburstChart::mousePressEvent(QMouseEvent* event)
{
    // Remembers whether the press started on the up button; the release below drills up only if it
    // also ends on it.
    pressedOnButton_ = centerButtonRect().contains(event->position());
}

void SunburstChart::mouseReleaseEvent(QMouseEvent* event)
{
    // Only left-button releases act.
    if (event->button() != Qt::LeftButton) return;
    if (pressedOnButton_) {
        pressedOnButton_ = false;
        // The press flag is cleared before the check, so a release outside the button cancels the
        // drill and clicks nothing.
        if (centerButtonRect().contains(event->position())) viewModel_.drillUp();
        return;
    }
    const std::optional<size_t> index = segmentAt(event->position());
    // A release over empty space or the centre does nothing.
    if (!index) return;
    // Copied: drilling rebuilds the segments.
    const FileNode node = segments_[*index].node;
    ChartPointer::click(viewModel_, node);
}
