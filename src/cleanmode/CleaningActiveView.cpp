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
    seconds_->setTextImmediately(secondsText());
    if (!isFrameTimerRunning()) update();
}

void CleaningActiveView::setHoldProgress(double progress, const Motion& motion)
{
    progress_ = progress;
    bar_->animateTo(progress, motion);
    seconds_->setText(secondsText(), Motion::easeInOut(0.15));
    // While the frame timer runs it draws the change; no extra frames.
    if (!isFrameTimerRunning()) update();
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
    if (!isFrameTimerRunning()) update();
}

void CleaningActiveView::freezeAt(double seconds)
{
    if (seconds < 0) {
        frozenAt_.reset();
        if (isVisible() && !isFrameTimerRunning()) scheduleFrame();
        return;
    }
    frozenAt_ = seconds;
    frozenNow_ = Clock::shared().now().secondsSinceReferenceDate();
    frameTimer_.cancel();
    update();
}

double CleaningActiveView::nowSeconds() const
{
    return frozenAt_ ? frozenNow_ : Clock::shared().now().secondsSinceReferenceDate();
}

double CleaningActiveView::pulseSeconds() const
{
    return frozenAt_ ? *frozenAt_ : Clock::shared().monotonicSeconds() - pulseStart_;
}

void CleaningActiveView::scheduleFrame()
{
    frameTimer_ = Clock::shared().schedule(kFrameSeconds, this, [this] {
        update();
        scheduleFrame();
    });
}

void CleaningActiveView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!frozenAt_ && !isFrameTimerRunning()) scheduleFrame();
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
}

CleaningActiveView::Layout CleaningActiveView::layout() const
{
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
    Layout l;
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

void CleaningActiveView::paintBackdrop(QPainter& p)
{
    // The backdrop and its glow never move: drawn once per size and copied in every frame.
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
    p.drawImage(QPointF(0, 0), backdrop_);
    p.restore();
}

const QImage& CleaningActiveView::bubbleSprite(const CleanBubble& b, double ratio)
{
    auto it = sprites_.find(b.id);
    if (it != sprites_.end() && it->devicePixelRatio() == ratio) return *it;
    // At the screen's own density, so most frames place it pixel for pixel; a point of room for the rim.
    const double s = b.size;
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
    fill.setColorAt(0, opacity(b.color, 0.15));
    fill.setColorAt(0.5, opacity(b.color, 0.05));
    fill.setColorAt(1, clear(b.color));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(r);
    QLinearGradient rim(r.topLeft(), r.bottomRight());
    rim.setColorAt(0, opacity(b.color, 0.3));
    rim.setColorAt(1, opacity(b.color, 0.08));
    p.setPen(QPen(QBrush(rim), s > 30 ? 1.5 : 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    p.translate(-0.15 * s, -0.2 * s);
    p.rotate(-30);
    p.setPen(Qt::NoPen);
    p.setBrush(opacity(Qt::white, 0.2));
    p.drawEllipse(QRectF(-0.125 * s, -0.075 * s, 0.25 * s, 0.15 * s));
    p.end();
    return *sprites_.insert(b.id, sprite);
}

void CleaningActiveView::paintBubbles(QPainter& p, double now)
{
    if (!bubbles_) return;
    const double h = height();
    const double ratio = devicePixelRatioF();
    // A gradient per bubble per frame costs far more than placing a finished picture.
    p.save();
    const QTransform base = p.transform();
    for (const CleanBubble& b : *bubbles_) {
        const CleanBubble::Placement placed = b.placement(now, h);
        if (placed.opacity <= 0) continue;
        const QImage& sprite = bubbleSprite(b, ratio);
        const QSizeF logical = sprite.deviceIndependentSize();
        // Unscaled for most of the rise: a plain copy. Only the last swell is filtered.
        const bool swelling = placed.scale != 1.0;
        p.setRenderHint(QPainter::SmoothPixmapTransform, swelling);
        QTransform at = QTransform::fromTranslate(placed.center.x(), placed.center.y());
        if (swelling) at.scale(placed.scale, placed.scale);
        p.setTransform(at * base);
        p.setOpacity(placed.opacity);
        p.drawImage(QPointF(-logical.width() / 2, -logical.height() / 2), sprite);
    }
    p.restore();
    // Pictures of bubbles that are gone go with them.
    if (sprites_.size() > static_cast<qsizetype>(bubbles_->size())) {
        QSet<QUuid> live;
        for (const CleanBubble& b : *bubbles_) live.insert(b.id);
        sprites_.removeIf([&live](const auto& entry) { return !live.contains(entry.key()); });
    }
}

void CleaningActiveView::drawLayer(QPainter& p, Layer& layer, const QRectF& rect, int variant,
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

void CleaningActiveView::paintIcon(QPainter& p, const QRectF& rect, double t) const
{
    const QPointF c = rect.center();
    p.setPen(Qt::NoPen);
    p.setBrush(opacity(SystemColors::cyan(), 0.03 + 0.05 * autoreversing(t, 2.5)));
    p.drawEllipse(c, kIconSize / 2, kIconSize / 2);

    // The ring turns as a picture: stroking an angular gradient costs more than the rest of a frame.
    const double turn = 360.0 * std::fmod(std::max(0.0, t) / 10.0, 1.0);
    const double side = kRingSize + 4;
    if (ring_.image.isNull() || ring_.image.devicePixelRatio() != devicePixelRatioF()) {
        const double ratio = devicePixelRatioF();
        const int pixels = static_cast<int>(std::ceil(side * ratio));
        ring_.image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        ring_.image.setDevicePixelRatio(ratio);
        ring_.image.fill(Qt::transparent);
        QPainter rp(&ring_.image);
        rp.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(pixels / ratio / 2, pixels / ratio / 2);
        const QGradientStops ringStops = {{0.0, opacity(SystemColors::cyan(), 0.3)},
                                          {1.0 / 3, opacity(SystemColors::purple(), 0.2)},
                                          {2.0 / 3, opacity(SystemColors::pink(), 0.2)},
                                          {1.0, opacity(SystemColors::cyan(), 0.3)}};
        rp.setPen(QPen(QBrush(ConicGradient::clockwise(centre, 0, ringStops)), 1.5));
        rp.setBrush(Qt::NoBrush);
        rp.drawEllipse(centre, kRingSize / 2, kRingSize / 2);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(c);
    p.rotate(turn);
    const QSizeF ringSize = ring_.image.deviceIndependentSize();
    p.drawImage(QPointF(-ringSize.width() / 2, -ringSize.height() / 2), ring_.image);
    p.restore();

    const double scale = 0.94 + 0.12 * autoreversing(t, 2.0);
    QLinearGradient symbolFill(0, 0, 1, 1);
    symbolFill.setColorAt(0, opacity(SystemColors::cyan(), 0.8));
    symbolFill.setColorAt(1, opacity(SystemColors::purple(), 0.6));
    p.save();
    p.translate(c);
    p.scale(scale, scale);
    Symbols::paintGradient(p, QPointF(0, 0), QStringLiteral("bubbles.and.sparkles.fill"), kSymbolSize, symbolFill);
    p.restore();
}

void CleaningActiveView::paintHoldBox(QPainter& p, const QRectF& box) const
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

void CleaningActiveView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintBackdrop(p);
    p.setRenderHint(QPainter::Antialiasing);
    paintBubbles(p, nowSeconds());

    const Layout l = layout();
    paintIcon(p, l.icon, pulseSeconds());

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

    paintHoldBox(p, l.box);
}
