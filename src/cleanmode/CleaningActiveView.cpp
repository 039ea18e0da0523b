#include "cleanmode/CleaningActiveView.h"

#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/ConicGradient.h"
#include "kit/NumericTextRoll.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QPaintEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
using SystemColors::opacity;

constexpr double kIconSize = 110, kRingSize = 105, kSymbolSize = 40;
constexpr double kGapAfterIcon = 24, kGapAfterTitle = 8, kGapAfterMessage = 60, kMessageLineSpacing = 3;
constexpr double kBoxPadH = 32, kBoxPadV = 28, kBoxSpacing = 16, kBoxRadius = 16;
constexpr double kBarHeight = 12, kBarRadius = 6, kDotSize = 20, kDotBlur = 6, kHintTracking = 2;
constexpr double kGlowSize = 900, kGlowInner = 30, kGlowOuter = 500;

QFont titleFont() { return AppFonts::font(28, QFont::Bold); }
QFont messageFont() { return AppFonts::font(14); }
QFont hintFont()
{
    QFont f = AppFonts::font(11, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kHintTracking);
    return f;
}
QFont secondsFont() { return AppFonts::font(36, QFont::Bold); }

QColor clear(const QColor& c) { return opacity(c, 0.0); }

// A value that eases from 0 to 1 over `period` seconds and back, forever.
double autoreversing(double t, double period)
{
    const double phase = std::fmod(std::max(0.0, t), 2 * period) / period;
    const double x = phase <= 1 ? phase : 2 - phase;
    return Motion::easeInOut(period).curve().valueForProgress(x);
}

QStringList messageLines() { return CleaningActiveView::kMessage.split(QLatin1Char('\n')); }

QPointF onDevicePixels(QPointF at, double ratio) { return {std::round(at.x() * ratio) / ratio, std::round(at.y() * ratio) / ratio}; }

double messageHeight()
{
    const QFontMetricsF fm(messageFont());
    const auto lines = messageLines().size();
    return lines * fm.height() + (lines - 1) * kMessageLineSpacing;
}
}  // namespace

CleaningActiveView::CleaningActiveView(QWidget* parent)
    : QWidget(parent), bar_(new AnimatedValue(0.0, this)), seconds_(new NumericTextRoll(QString(), this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    seconds_->setTextImmediately(secondsText());
    connect(bar_, &AnimatedValue::changed, this, &CleaningActiveView::boxChanged);
    connect(seconds_, &NumericTextRoll::changed, this, &CleaningActiveView::boxChanged);
}

void CleaningActiveView::boxChanged()
{
    // While the frame timer runs it draws the change with its next frame; no extra frames.
    boxChanged_ = true;
    if (!isFrameTimerRunning()) update(boxArea());
}

void CleaningActiveView::setBubbles(const std::vector<CleanBubble>* bubbles)
{
    bubbles_ = bubbles;
    if (!isFrameTimerRunning()) update();
}

void CleaningActiveView::setUnlock(const CleaningUnlock& unlock)
{
    unlock_ = unlock;
    boxChrome_ = {};
    layout_.reset();  // the hint's width sets the box's
    seconds_->setTextImmediately(secondsText());
    update();
}

void CleaningActiveView::setHoldProgress(double progress, const Motion& motion)
{
    progress_ = progress;
    bar_->animateTo(progress, motion);
    seconds_->setText(secondsText(), Motion::easeInOut(0.15));
    boxChanged();
}

double CleaningActiveView::shownBarProgress() const { return bar_->value(); }

QString CleaningActiveView::secondsText() const
{
    if (progress_ > 0)
        return QString::number(std::max(0.0, std::ceil(unlock_.holdSeconds * (1.0 - progress_))), 'f', 0);
    return QString::number(unlock_.wholeSeconds());
}

void CleaningActiveView::restartPulse()
{
    pulseStart_ = Clock::shared().monotonicSeconds();
    framePulse_ = 0;
    if (!isFrameTimerRunning()) update(iconArea());
}

void CleaningActiveView::freezeAt(double seconds)
{
    if (seconds < 0) {
        frozenAt_.reset();
        if (isVisible() && !isFrameTimerRunning()) {
            frameNow_ = Clock::shared().now().secondsSinceReferenceDate();
            framePulse_ = Clock::shared().monotonicSeconds() - pulseStart_;
            bubblesShown_ = bubbleRegion(frameNow_);
            update();
            scheduleFrame();
        }
        return;
    }
    frozenAt_ = seconds;
    frozenNow_ = Clock::shared().now().secondsSinceReferenceDate();
    frameTimer_.cancel();
    update();
}

double CleaningActiveView::nowSeconds() const
{
    if (frozenAt_) return frozenNow_;
    return isFrameTimerRunning() ? frameNow_ : Clock::shared().now().secondsSinceReferenceDate();
}

double CleaningActiveView::pulseSeconds() const
{
    if (frozenAt_) return *frozenAt_;
    return isFrameTimerRunning() ? framePulse_ : Clock::shared().monotonicSeconds() - pulseStart_;
}

void CleaningActiveView::scheduleFrame()
{
    frameTimer_ = Clock::shared().schedule(kFrameSeconds, this, [this] {
        nextFrame();
        scheduleFrame();
    });
}

QRegion CleaningActiveView::nextFrame()
{
    if (frameAction_) frameAction_();
    frameNow_ = Clock::shared().now().secondsSinceReferenceDate();
    framePulse_ = Clock::shared().monotonicSeconds() - pulseStart_;
    // Where bubbles were and where they are now; the icon, which always moves; the box if it changed.
    QRegion dirty = bubblesShown_;
    bubblesShown_ = bubbleRegion(frameNow_);
    dirty += bubblesShown_;
    dirty += iconArea();
    if (boxChanged_) dirty += boxArea();
    boxChanged_ = false;
    update(dirty);
    return dirty;
}

void CleaningActiveView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!frozenAt_ && !isFrameTimerRunning()) {
        // The whole view is drawn on showing, at this moment.
        frameNow_ = Clock::shared().now().secondsSinceReferenceDate();
        framePulse_ = Clock::shared().monotonicSeconds() - pulseStart_;
        bubblesShown_ = bubbleRegion(frameNow_);
        scheduleFrame();
    }
}

void CleaningActiveView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    frameTimer_.cancel();
}

void CleaningActiveView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    backdrop_ = QImage();
    layout_.reset();
    // A resize repaints everything, at the frame's moment.
    bubblesShown_ = bubbleRegion(nowSeconds());
}

bool CleaningActiveView::event(QEvent* event)
{
    if (event->type() == QEvent::ContentsRectChange) {
        layout_.reset();
        update();
    }
    return QWidget::event(event);
}

const CleaningActiveView::Layout& CleaningActiveView::layout() const
{
    // Measuring the texts costs more than drawing a frame: laid out once per size and hint.
    if (layout_) return *layout_;
    const QRectF safe = contentsRect();
    const QFontMetricsF hint(hintFont());
    const double boxContentWidth = std::max({kBarWidth, hint.horizontalAdvance(unlock_.holdBoxHint()),
                                             QFontMetricsF(secondsFont()).horizontalAdvance(QStringLiteral("30"))});
    // The glow dot may stand out of the bar's row: the box keeps its height while the key is held.
    const double boxHeight = 2 * kBoxPadV + hint.height() + kBoxSpacing + kBarHeight + kBoxSpacing +
                             QFontMetricsF(secondsFont()).height();
    const double boxWidth = boxContentWidth + 2 * kBoxPadH;
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double total = kIconSize + kGapAfterIcon + titleHeight + kGapAfterTitle + messageHeight() + kGapAfterMessage + boxHeight;
    const double cx = safe.center().x();
    double y = safe.top() + std::max(0.0, (safe.height() - total) / 2);
    Layout& l = layout_.emplace();
    l.icon = QRectF(cx - kIconSize / 2, y, kIconSize, kIconSize);
    y += kIconSize + kGapAfterIcon;
    l.title = QRectF(safe.left(), y, safe.width(), titleHeight);
    y += titleHeight + kGapAfterTitle;
    l.message = QRectF(safe.left(), y, safe.width(), messageHeight());
    y += messageHeight() + kGapAfterMessage;
    l.box = QRectF(cx - boxWidth / 2, y, boxWidth, boxHeight);
    return l;
}

QRectF CleaningActiveView::holdBoxRect() const { return layout().box; }

// The icon's picture is a point wider than the disc and placed on whole pixels.
QRect CleaningActiveView::iconArea() const { return layout().icon.toAlignedRect().adjusted(-2, -2, 2, 2); }

// The box and what may stand out of it: its outline's layer, the glow dot's blur.
QRect CleaningActiveView::boxArea() const { return layout().box.toAlignedRect().adjusted(-2, -2, 2, 2); }

QRectF CleaningActiveView::barRect() const
{
    const QRectF box = layout().box;
    const double top = box.top() + kBoxPadV + QFontMetricsF(hintFont()).height() + kBoxSpacing;
    return {box.center().x() - kBarWidth / 2, top, kBarWidth, kBarHeight};
}

std::optional<QRectF> CleaningActiveView::glowDotRect() const
{
    if (progress_ <= 0) return std::nullopt;
    const QRectF bar = barRect();
    const double x = bar.left() + std::max(0.0, bar_->value() * kBarWidth - kDotSize / 2);
    return QRectF(x, bar.center().y() - kDotSize / 2, kDotSize, kDotSize);
}

void CleaningActiveView::paintBackdrop(QPainter& p, const QRect& area)
{
    // The backdrop and its glow never move: drawn once per size and copied where a frame repaints.
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (backdrop_.size() != pixels || backdrop_.devicePixelRatio() != ratio) {
        backdrop_ = QImage(pixels, QImage::Format_RGB32);
        backdrop_.setDevicePixelRatio(ratio);
        backdrop_.fill(QColor::fromRgbF(0.02f, 0.02f, 0.04f));
        QPainter bp(&backdrop_);
        bp.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        QRadialGradient glow(c, kGlowOuter, c, kGlowInner);
        glow.setColorAt(0, opacity(SystemColors::cyan(), 0.05));
        glow.setColorAt(0.5, opacity(SystemColors::purple(), 0.03));
        glow.setColorAt(1, clear(SystemColors::purple()));
        bp.setPen(Qt::NoPen);
        bp.setBrush(glow);
        bp.drawEllipse(c, kGlowSize / 2, kGlowSize / 2);
    }
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF from(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
    p.drawImage(QRectF(area), backdrop_, from);
    p.restore();
}

namespace {
// A bubble's picture at `ratio` pixels a point, a point of room for the rim. Safe on any thread.
QImage drawBubbleSprite(double s, const QColor& color, double ratio)
{
    // At the screen's own density, so most frames place it pixel for pixel.
    const double side = s + 2;
    const double density = ratio;
    const int pixels = static_cast<int>(std::ceil(side * density));
    QImage sprite(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    sprite.setDevicePixelRatio(density);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(pixels / density / 2, pixels / density / 2);
    const QRectF r(-s / 2, -s / 2, s, s);
    QRadialGradient fill(QPointF(r.left() + 0.35 * s, r.top() + 0.35 * s), s / 2);
    fill.setColorAt(0, opacity(color, 0.15));
    fill.setColorAt(0.5, opacity(color, 0.05));
    fill.setColorAt(1, clear(color));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r);
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0, opacity(color, 0.3));
    rim.setColorAt(1, opacity(color, 0.08));
    p.setPen(QPen(QBrush(rim), s > 30 ? 1.5 : 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.translate(-0.15 * s, -0.2 * s);
    p.rotate(-30);
    p.setPen(Qt::NoPen);
    p.setBrush(opacity(Qt::white, 0.2));
    p.drawEllipse(QRectF(-0.125 * s, -0.075 * s, 0.25 * s, 0.15 * s));
    p.end();
    return sprite;
}

// The side in points of that picture.
double spriteSide(double s, double ratio) { return std::ceil((s + 2) * ratio) / ratio; }
}  // namespace

void CleaningActiveView::prepareSprite(const CleanBubble& b, double ratio)
{
    const auto it = sprites_.constFind(b.id);
    if (it != sprites_.cend() && it->ratio == ratio) return;
    sprites_.insert(b.id, {QtConcurrent::run(drawBubbleSprite, b.size, b.color, ratio), QImage(), ratio});
}

const QImage& CleaningActiveView::sprite(const QUuid& id)
{
    Sprite& s = sprites_[id];
    // Only a picture asked for at once (the first frame of a session) waits for its drawing.
    if (s.image.isNull() && s.drawing.isValid()) s.image = s.drawing.result();
    return s.image;
}

const std::vector<CleaningActiveView::PlacedBubble>& CleaningActiveView::placeBubbles(double now)
{
    // A frame places its bubbles once, for the region it repaints and for the paint itself.
    const double h = height();
    const double ratio = devicePixelRatioF();
    const bool sameFrame = isFrameTimerRunning() && now == placedAt_ && h == placedHeight_ && ratio == placedRatio_;
    if (sameFrame) return placed_;
    placedAt_ = now;
    placedHeight_ = h;
    placedRatio_ = ratio;
    std::vector<PlacedBubble>& placed = placed_;
    placed.clear();
    if (!bubbles_) return placed;
    placed.reserve(bubbles_->size());
    for (const CleanBubble& b : *bubbles_) {
        const CleanBubble::Placement at = b.placement(now, h);
        if (at.opacity <= 0) continue;
        prepareSprite(b, ratio);
        const double side = spriteSide(b.size, ratio);
        const double half = side * at.scale / 2;
        const QRectF area(onDevicePixels(at.center - QPointF(half, half), ratio), QSizeF(half, half) * 2);
        placed.push_back({b.id, QSizeF(side, side), at.center, at.opacity, at.scale, area.toAlignedRect().adjusted(-1, -1, 1, 1)});
    }
    // Pictures of bubbles that are gone go with them.
    if (sprites_.size() > static_cast<qsizetype>(bubbles_->size())) {
        QSet<QUuid> live;
        for (const CleanBubble& b : *bubbles_) live.insert(b.id);
        sprites_.removeIf([&live](const auto& entry) { return !live.contains(entry.key()); });
    }
    return placed;
}

QRegion CleaningActiveView::bubbleRegion(double now)
{
    // United pairwise: adding rectangles one by one to a growing region costs the square of their number.
    std::vector<QRegion> parts;
    for (const PlacedBubble& b : placeBubbles(now)) parts.emplace_back(b.area);
    while (parts.size() > 1) {
        std::vector<QRegion> joined;
        joined.reserve(parts.size() / 2 + 1);
        for (size_t i = 0; i + 1 < parts.size(); i += 2) joined.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2) joined.push_back(parts.back());
        parts = std::move(joined);
    }
    return parts.empty() ? QRegion() : parts.front() & rect();
}

void CleaningActiveView::drawLayer(QPainter& p, Layer& layer, const QRectF& rect, size_t variant,
                                   const std::function<void(QPainter&)>& draw) const
{
    // On whole device pixels, so each frame is a plain copy.
    const double ratio = devicePixelRatioF();
    const QRectF snapped(std::floor(rect.left() * ratio) / ratio, std::floor(rect.top() * ratio) / ratio,
                         std::ceil(rect.width() * ratio + 1) / ratio, std::ceil(rect.height() * ratio + 1) / ratio);
    if (layer.image.isNull() || layer.rect != snapped || layer.variant != variant || layer.image.devicePixelRatio() != ratio) {
        layer.image = QImage((snapped.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(ratio);
        layer.image.fill(Qt::transparent);
        QPainter lp(&layer.image);
        lp.setRenderHint(QPainter::Antialiasing);
        lp.translate(-snapped.topLeft());
        draw(lp);
        layer.rect = snapped;
        layer.variant = variant;
    }
    p.drawImage(snapped.topLeft(), layer.image);
}

void CleaningActiveView::paintIcon(QPainter& p, const QRectF& rect, double t)
{
    const double ratio = devicePixelRatioF();
    const double side = kIconSize + 2;
    const QPointF c = rect.center();
    // The icon of a frame is put together once, then copied into each part of the repaint it
    // crosses: every part shows the same pixels, and a turned picture is filtered only once.
    if (icon_.image.isNull() || icon_.image.devicePixelRatio() != ratio || iconAt_ != t) {
        const int pixels = static_cast<int>(std::ceil(side * ratio));
        if (icon_.image.isNull() || icon_.image.devicePixelRatio() != ratio) {
            icon_.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            icon_.image.setDevicePixelRatio(ratio);
        }
        icon_.image.fill(Qt::transparent);
        iconAt_ = t;
        QPainter ip(&icon_.image);
        const QPointF centre(side / 2, side / 2);
        // In bands low enough that Qt keeps each draw on this thread (it hands 96 lines or more to
        // its thread pool, which costs more than these draws).
        const double band = 64 / ratio;
        for (double top = 0; top < side; top += band) {
            ip.setClipRect(QRectF(0, top, side, band));
            paintIconLayers(ip, centre, t);
        }
    }
    p.drawImage(onDevicePixels(c - QPointF(side, side) / 2, ratio), icon_.image);
}

void CleaningActiveView::paintIconLayers(QPainter& p, QPointF c, double t)
{
    // Three pictures drawn once, moved each frame: the disc fades, the ring turns, the symbol swells.
    // The moved ones are filtered but have no antialiased edge of their own (their clear borders
    // give the edge): an antialiased shape is three spans a line, which doubles what Qt counts.
    const double ratio = devicePixelRatioF();
    const auto sprite = [ratio](Layer& layer, double side, double density, const std::function<void(QPainter&, QPointF)>& draw) {
        if (!layer.image.isNull() && layer.image.devicePixelRatio() == density * ratio) return;
        const int pixels = static_cast<int>(std::ceil(side * density * ratio));
        layer.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        layer.image.setDevicePixelRatio(density * ratio);
        layer.image.fill(Qt::transparent);
        QPainter lp(&layer.image);
        lp.setRenderHint(QPainter::Antialiasing);
        const double logical = pixels / (density * ratio);
        draw(lp, QPointF(logical / 2, logical / 2));
    };
    const auto place = [&](const QImage& image, double angle, double scale) {
        const QSizeF s = image.deviceIndependentSize();
        if (angle == 0 && scale == 1) {
            p.drawImage(onDevicePixels(c - QPointF(s.width(), s.height()) / 2, ratio), image);
            return;
        }
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(c);
        if (angle != 0) p.rotate(angle);
        if (scale != 1) p.scale(scale, scale);
        p.drawImage(QPointF(-s.width() / 2, -s.height() / 2), image);
        p.restore();
    };

    sprite(disc_, kIconSize + 2, 1, [](QPainter& lp, QPointF centre) {
        lp.setPen(Qt::NoPen);
        lp.setBrush(SystemColors::cyan());
        lp.drawEllipse(centre, kIconSize / 2, kIconSize / 2);
    });
    p.save();
    p.setOpacity(0.03 + 0.05 * autoreversing(t, 2.5));
    place(disc_.image, 0, 1);
    p.restore();

    // Stroking an angular gradient costs more than the rest of a frame.
    sprite(ring_, kRingSize + 4, 1, [](QPainter& lp, QPointF centre) {
        const QGradientStops ringStops = {{0.0, opacity(SystemColors::cyan(), 0.3)},
                                          {1.0 / 3, opacity(SystemColors::purple(), 0.2)},
                                          {2.0 / 3, opacity(SystemColors::pink(), 0.2)},
                                          {1.0, opacity(SystemColors::cyan(), 0.3)}};
        lp.setPen(QPen(QBrush(ConicGradient::clockwise(centre, 0, ringStops)), 1.5));
        lp.setBrush(Qt::NoBrush);
        lp.drawEllipse(centre, kRingSize / 2, kRingSize / 2);
    });
    place(ring_.image, 360.0 * std::fmod(std::max(0.0, t) / 10.0, 1.0), 1);

    // At twice the screen's density, so the swell down to 0.94 stays sharp.
    const double symbolSide = Symbols::size(kSymbolSize).width() + 2;
    sprite(symbol_, symbolSide, 2, [](QPainter& lp, QPointF centre) {
        QLinearGradient symbolFill(0, 0, 1, 1);
        symbolFill.setColorAt(0, opacity(SystemColors::cyan(), 0.8));
        symbolFill.setColorAt(1, opacity(SystemColors::purple(), 0.6));
        Symbols::paintGradient(lp, centre, QStringLiteral("bubbles.and.sparkles.fill"), kSymbolSize, symbolFill);
    });
    place(symbol_.image, 0, 0.94 + 0.12 * autoreversing(t, 2.0));
}

void CleaningActiveView::paintHoldBox(QPainter& p, const QRectF& box) const
{
    // At rest the box is one picture; while the bar moves or the seconds roll it is drawn afresh.
    if (!bar_->isAnimating() && !seconds_->isRolling()) {
        const size_t shows = qHash(QStringLiteral("%1|%2|%3").arg(progress_ > 0).arg(bar_->value(), 0, 'g', 17).arg(seconds_->text()));
        drawLayer(p, box_, QRectF(boxArea()), shows, [&](QPainter& lp) { paintHoldBoxContent(lp, box); });
        return;
    }
    paintHoldBoxContent(p, box);
}

void CleaningActiveView::paintHoldBoxContent(QPainter& p, const QRectF& box) const
{
    const bool holding = progress_ > 0;
    drawLayer(p, boxChrome_, box, holding ? 1 : 0, [&](QPainter& lp) {
        lp.fillPath(Shapes::continuousRoundedRect(box, kBoxRadius), opacity(Qt::white, 0.02));
        lp.setPen(QPen(holding ? opacity(SystemColors::cyan(), 0.2) : opacity(Qt::white, 0.03), 1));
        lp.setBrush(Qt::NoBrush);
        lp.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(box, 1), kBoxRadius - 0.5));
        const QFontMetricsF hint(hintFont());
        lp.setFont(hintFont());
        lp.setPen(opacity(Qt::white, 0.3));
        // Letter spacing also follows the last letter; the line is centred on its letters alone.
        const QString hintText = unlock_.holdBoxHint();
        const double hintWidth = hint.horizontalAdvance(hintText) - kHintTracking;
        lp.drawText(QPointF(box.center().x() - hintWidth / 2, box.top() + kBoxPadV + hint.ascent()), hintText);
    });

    const QRectF bar = barRect();
    p.fillPath(Shapes::continuousRoundedRect(bar, kBarRadius), opacity(Qt::white, 0.04));
    const double filled = std::max(0.0, bar_->value() * kBarWidth);
    if (filled > 0) {
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, opacity(SystemColors::cyan(), 0.7));
        g.setColorAt(1, opacity(SystemColors::purple(), 0.6));
        p.fillPath(Shapes::continuousRoundedRect(QRectF(bar.topLeft(), QSizeF(filled, kBarHeight)), kBarRadius), g);
    }
    if (const auto dot = glowDotRect()) {
        QPainterPath circle;
        circle.addEllipse(*dot);
        ShadowPainter::drawShadow(p, circle, opacity(SystemColors::cyan(), 0.5), kDotBlur);
    }

    const QFontMetricsF secondsMetrics(secondsFont());
    const QRectF secondsRect(box.left(), bar.bottom() + kBoxSpacing, box.width(), secondsMetrics.height());
    seconds_->paint(p, secondsRect, Qt::AlignHCenter, secondsFont(),
                    holding ? opacity(SystemColors::cyan(), 0.8) : opacity(Qt::white, 0.1));
}

void CleaningActiveView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const Layout& l = layout();
    const double now = nowSeconds(), t = pulseSeconds();
    const std::vector<PlacedBubble>& bubbles = placeBubbles(now);
    const double ratio = devicePixelRatioF();
    const QRect icon = iconArea(), box = boxArea();
    const QRect texts = l.title.united(l.message).toAlignedRect().adjusted(-1, -1, 2, 2);
    const QRegion& repainted = event->region();
    // Every draw is clipped to one rectangle: under such a clip the raster engine copies a picture
    // line by line, under a clip of several rectangles it sends every draw through its span path.
    // The backdrop goes rectangle by rectangle of the repaint; a bubble and the icon, which a frame
    // repaints whole, to their own places; the texts and the box to the parts of the repaint they cross.
    for (const QRect& r : repainted) {
        p.setClipRect(r);
        paintBackdrop(p, r);
    }
    // Unscaled for most of the rise: a plain copy, on whole device pixels (Qt rounds a copy's
    // place, but drops one whose unrounded top lies below the clip's last line). Only the last
    // swell is filtered.
    for (const PlacedBubble& b : bubbles) {
        if (!repainted.intersects(b.area)) continue;
        const QSizeF& logical = b.side;
        const QImage& picture = sprite(b.id);
        p.save();
        p.setClipRect(b.area);
        p.setOpacity(b.opacity);
        if (b.scale != 1.0) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.translate(b.center);
            p.scale(b.scale, b.scale);
            p.drawImage(QPointF(-logical.width() / 2, -logical.height() / 2), picture);
        } else {
            p.drawImage(onDevicePixels(b.center - QPointF(logical.width(), logical.height()) / 2, ratio), picture);
        }
        p.restore();
    }
    if (repainted.intersects(icon)) {
        p.setClipRect(icon);
        paintIcon(p, l.icon, t);
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (const QRect& r : repainted) {
        if (r.intersects(texts)) {
            p.setClipRect(r);
            drawLayer(p, texts_, l.title.united(l.message), 0, [&](QPainter& lp) {
                QPainterPath title;
                const QFontMetricsF titleMetrics(titleFont());
                const double titleWidth = titleMetrics.horizontalAdvance(kTitle);
                const double titleLeft = l.title.center().x() - titleWidth / 2;
                title.addText(QPointF(titleLeft, l.title.top() + titleMetrics.ascent()), titleFont(), kTitle);
                QLinearGradient titleFill(titleLeft, 0, titleLeft + titleWidth, 0);
                titleFill.setColorAt(0, opacity(SystemColors::cyan(), 0.8));
                titleFill.setColorAt(1, opacity(SystemColors::purple(), 0.6));
                lp.fillPath(title, titleFill);

                const QFontMetricsF messageMetrics(messageFont());
                lp.setFont(messageFont());
                lp.setPen(opacity(Qt::white, 0.35));
                double y = l.message.top();
                for (const QString& line : messageLines()) {
                    lp.drawText(QRectF(l.message.left(), y, l.message.width(), messageMetrics.height()), Qt::AlignCenter, line);
                    y += messageMetrics.height() + kMessageLineSpacing;
                }
            });
        }
        if (r.intersects(box)) {
            p.setClipRect(r);
            paintHoldBox(p, l.box);
        }
    }
}
