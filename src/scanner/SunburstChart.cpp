#include "scanner/SunburstChart.h"

#include "foundation/ByteFormatter.h"
#include "foundation/ColorPalette.h"
#include "foundation/Paths.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"
#include "scan/ScanViewModel.h"
#include "scanner/HoverFades.h"
#include "scanner/SunburstRenderer.h"

#include <QElapsedTimer>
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
    const double shift = std::floor((aFrom - bFrom) / 360.0) * 360.0;
    for (double k : {-360.0, 0.0, 360.0, 720.0}) {
        const double from = bFrom + shift + k, to = bTo + shift + k;
        if (from <= aTo && aFrom <= to) return true;
    }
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
    connect(&viewModel_, &ScanViewModel::hoverChanged, this, [this] {
        const auto& hovered = viewModel_.hoveredNode();
        hover_->setHovered(hovered ? std::optional<uint64_t>(hovered->id()) : std::nullopt);
    });
    if (const auto& hovered = viewModel_.hoveredNode()) hover_->setHovered(hovered->id());
    const auto& focused = viewModel_.focusedNode();
    if (focused) focusedId_ = focused->id();
    relayout();
}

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
    qDeleteAll(ringReveal_);
    ringReveal_.clear();
    revealProgress_->jumpTo(0.0);
    for (int d = 0; d <= layout_.parameters().maxDepth; ++d) {
        auto* ring = new AnimatedValue(0.0, this);
        connect(ring, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
        ringReveal_.push_back(ring);
        const double delay = kRingStagger * d;
        if (delay <= 0 || !AnimatedValue::animationsEnabled()) {
            ring->animateTo(1.0, Motion::easeOut(kRingRevealSeconds));
        } else {
            QTimer::singleShot(int(std::lround(delay * 1000)), ring,
                               [ring] { ring->animateTo(1.0, Motion::easeOut(kRingRevealSeconds)); });
        }
    }
    revealProgress_->animateTo(1.0, Motion::easeOut(kLabelRevealSeconds));
    update();
}

void SunburstChart::showEvent(QShowEvent*)
{
    if (shownOnce_) return;
    shownOnce_ = true;
    startRevealAnimation();
}

void SunburstChart::followFocus()
{
    const auto& focused = viewModel_.focusedNode();
    const std::optional<uint64_t> id = focused ? std::optional<uint64_t>(focused->id()) : std::nullopt;
    relayout();
    if (id == focusedId_) return;
    focusedId_ = id;
    if (shownOnce_) startRevealAnimation();
}

void SunburstChart::relayout()
{
    const auto& focused = viewModel_.focusedNode();
    const auto& root = viewModel_.rootNode();
    hasFocus_ = focused.has_value();
    showsUpButton_ = focused && (!root || root->id() != focused->id());
    if (focused) {
        auto lock = focused->readLock();
        segments_ = layout_.buildSegments(focused);
        sizeText_ = ByteFormatter::format(focused->size());
        nameText_ = Paths::display(focused->name());
    } else {
        segments_.clear();
        sizeText_.clear();
        nameText_.clear();
    }
    ++layoutGeneration_;
    update();
}

std::optional<size_t> SunburstChart::segmentAt(const QPointF& position) const
{
    return layout_.hitTest(segments_, position, SunburstLayout::geometry(size()), ringReveal());
}

QPointF SunburstChart::pointOnSegment(size_t index) const
{
    const SunburstSegmentData& s = segments_.at(index);
    const auto g = SunburstLayout::geometry(size());
    const auto r = layout_.radii(s.depth, g.maxRadius);
    const double angle = (s.startAngle + s.sweepAngle * ringProgress(s.depth) / 2.0) * M_PI / 180.0;
    const double radius = (r.inner + r.outer) / 2.0;
    return g.center + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

bool SunburstChart::overlapsLaterSegment(size_t index) const
{
    const SunburstSegmentData& s = segments_[index];
    const double end = s.startAngle + s.sweepAngle * ringProgress(s.depth);
    for (size_t j = index + 1; j < segments_.size(); ++j) {
        const SunburstSegmentData& t = segments_[j];
        if (std::abs(t.depth - s.depth) > 1) continue;
        if (anglesMeet(s.startAngle, end, t.startAngle, t.startAngle + t.sweepAngle * ringProgress(t.depth))) return true;
    }
    return false;
}

void SunburstChart::paintPicture(QImage& image, double ratio, const std::vector<size_t>& indices, bool withHover)
{
    const auto g = SunburstLayout::geometry(size());
    std::vector<SunburstRenderer::Shape> shapes;
    shapes.reserve(indices.size());
    for (size_t i : indices) {
        const SunburstSegmentData& s = segments_[i];
        const auto radii = layout_.radii(s.depth, g.maxRadius);
        const double shown = s.sweepAngle * ringProgress(s.depth);
        if (!(radii.inner < radii.outer) || !(radii.inner < g.maxRadius) || !(shown > kMinimumShownSweep)) continue;
        const double hovered = withHover ? hover_->amount(s.id) : 0.0;
        const double expansion = 3.0 * hovered;
        SunburstRenderer::Shape shape;
        shape.inner = std::max(radii.inner - expansion, 1.0);
        shape.outer = std::min(radii.outer + expansion, g.maxRadius + 10.0);
        shape.startAngle = s.startAngle;
        shape.sweep = shown;
        shape.fill = SystemColors::opacity(SunburstLayout::segmentColor(s.colorIndex, s.depth), 0.7 + 0.25 * hovered);
        shape.stroke = SystemColors::opacity(Qt::white, 0.08 + 0.42 * hovered);
        shape.strokeWidth = 0.5 + 1.0 * hovered;
        shape.group = hovered > 0 ? -1 : s.depth;
        shapes.push_back(shape);
    }
    const SunburstRenderer::Stats stats = SunburstRenderer::paint(image, ratio, g.center, shapes);
    lastPaint_.painted += stats.painted;
    lastPaint_.rimOnly += stats.rimOnly;
}

void SunburstChart::paintEvent(QPaintEvent*)
{
    QElapsedTimer timer;
    timer.start();
    lastPaint_ = {};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = Shapes::continuousRoundedRect(QRectF(rect()), kCornerRadius);
    p.fillPath(clip, chartBackground());
    p.setClipPath(clip);

    // Hovered segments go over the cached picture when nothing painted after them overlaps them;
    // otherwise they are painted in their place in the picture.
    std::vector<size_t> lit;
    for (uint64_t id : hover_->lit())
        for (size_t i = 0; i < segments_.size(); ++i)
            if (segments_[i].id == id) lit.push_back(i);
    std::sort(lit.begin(), lit.end());
    const bool onTop = std::none_of(lit.begin(), lit.end(), [&](size_t i) { return overlapsLaterSegment(i); });

    const double ratio = devicePixelRatioF();
    PictureKey key{layoutGeneration_, size(), ratio, ringReveal(), {}, {}};
    for (size_t i : lit) {
        if (onTop) key.left.push_back(segments_[i].id);
        else key.hover.emplace_back(segments_[i].id, hover_->amount(segments_[i].id));
    }
    if (key != pictureKey_) {
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (picture_.size() != pixels) picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        std::vector<size_t> all;
        all.reserve(segments_.size());
        for (size_t i = 0; i < segments_.size(); ++i)
            if (!onTop || !std::binary_search(lit.begin(), lit.end(), i)) all.push_back(i);
        paintPicture(picture_, ratio, all, !onTop);
        picture_.setDevicePixelRatio(ratio);
        pictureKey_ = key;
        lastPaint_.redrewPicture = true;
    }
    p.drawImage(QPointF(0, 0), picture_);
    if (onTop && !lit.empty()) {
        if (overlay_.size() != picture_.size()) overlay_ = QImage(picture_.size(), QImage::Format_ARGB32_Premultiplied);
        overlay_.fill(Qt::transparent);
        paintPicture(overlay_, ratio, lit, true);
        overlay_.setDevicePixelRatio(ratio);
        p.drawImage(QPointF(0, 0), overlay_);
    }
    paintCenterLabel(p);
    lastPaint_.milliseconds = double(timer.nsecsElapsed()) / 1e6;
}

QRectF SunburstChart::centerButtonRect() const
{
    if (!hasFocus_ || !showsUpButton_) return {};
    const QSizeF button = Symbols::size(14);
    const double total = button.height() + kLabelSpacing + QFontMetricsF(sizeFont()).height() + kLabelSpacing +
                         QFontMetricsF(nameFont()).height();
    const QPointF c = SunburstLayout::geometry(size()).center;
    return {c.x() - button.width() / 2.0, c.y() - total / 2.0, button.width(), button.height()};
}

void SunburstChart::paintCenterLabel(QPainter& p)
{
    if (!hasFocus_) return;
    p.save();
    p.setOpacity(std::clamp(revealProgress(), 0.0, 1.0));
    const QPointF c = SunburstLayout::geometry(size()).center;
    const double side = layout_.parameters().innerRadius * 1.6;
    const QFontMetricsF sizeMetrics(sizeFont()), nameMetrics(nameFont());
    const QSizeF button = Symbols::size(14);
    double total = sizeMetrics.height() + kLabelSpacing + nameMetrics.height();
    if (showsUpButton_) total += button.height() + kLabelSpacing;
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
        y += fm.height() + kLabelSpacing;
    };
    line(sizeText_, sizeFont(), sizeMetrics, ColorPalette::primaryText());
    line(nameText_, nameFont(), nameMetrics, ColorPalette::subtleText());
    p.restore();
}

void SunburstChart::pointAt(const QPointF& position)
{
    const std::optional<size_t> index = segmentAt(position);
    std::optional<FileNode> node;
    if (index) node = segments_[*index].node;
    const auto& hovered = viewModel_.hoveredNode();
    const bool same = node ? (hovered && hovered->id() == node->id()) : !hovered;
    if (same) return;
    viewModel_.setHoveredNode(node);
    if (node) viewModel_.setSelectedNode(node);
}

void SunburstChart::mouseMoveEvent(QMouseEvent* event) { pointAt(event->position()); }

void SunburstChart::leaveEvent(QEvent*) { viewModel_.setHoveredNode(std::nullopt); }

void SunburstChart::mousePressEvent(QMouseEvent* event)
{
    pressedOnButton_ = centerButtonRect().contains(event->position());
}

void SunburstChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (pressedOnButton_) {
        pressedOnButton_ = false;
        if (centerButtonRect().contains(event->position())) viewModel_.drillUp();
        return;
    }
    const std::optional<size_t> index = segmentAt(event->position());
    if (!index) return;
    // Copied: drilling rebuilds the segments.
    const FileNode node = segments_[*index].node;
    if (node.isDirectory()) viewModel_.drillDown(node);  // which ignores the synthetic "__" folders
    else viewModel_.setSelectedNode(node);
}
