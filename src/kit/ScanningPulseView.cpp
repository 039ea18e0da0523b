/*
 * Paints the scanning placeholder as one block centred vertically: a 130-high graphic of two
 * pulsing rings, a turning arc, a radial glow and the symbol, then the status line and an optional
 * caption below it. Two AnimatedValues drive the motion: ringPhase_ runs 0 to 1 and sets both the
 * ring scale and the ring opacity, and rotation_ runs 0 to 360 degrees. Their changed() signals,
 * and the status roll's, each ask for a repaint. showEvent restarts both loops and hideEvent
 * resets them; once freezeAt has pinned a moment, neither event touches the values again.
 */
#include "kit/ScanningPulseView.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/ConicGradient.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace {
constexpr double kGraphicHeight = 130, kSpacing = 16;
constexpr double kRingDiameter = 90, kArcDiameter = 74, kGlowDiameter = 68;
// Durations in seconds handed to Motion; freezeAt uses the same values so that a frozen frame
// matches the running loop.
constexpr double kRingPeriod = 1.6, kTurnPeriod = 1.1;
// Widest layer: the second ring at its largest scale, stroke included.
constexpr double kGraphicWidth = (kRingDiameter + 1.5) * (1.35 + 0.25);
QFont statusFont() { return AppFonts::font(12, QFont::Medium); }
QFont captionFont() { return AppFonts::font(10); }
}  // namespace

ScanningPulseView::ScanningPulseView(const QString& icon, const QString& status, std::optional<QString> caption,
                                     const QColor& accent, QWidget* parent)
    : QWidget(parent), icon_(icon), status_(new NumericTextRoll(status, this)), caption_(std::move(caption)),
      accent_(accent), ringPhase_(new AnimatedValue(0.0, this)), rotation_(new AnimatedValue(0.0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Every change of the status roll, the ring phase or the rotation repaints the whole view.
    for (QObject* source : {static_cast<QObject*>(status_), static_cast<QObject*>(ringPhase_),
                            static_cast<QObject*>(rotation_)})
        connect(source, SIGNAL(changed()), this, SLOT(update()));
}

// The 0.2 ease-out lets the roll animate the text change; the layout is not told, because the
// status height comes from font metrics alone.
void ScanningPulseView::setStatus(const QString& status) { status_->setText(status, Motion::easeOut(0.2)); }

void ScanningPulseView::setCaption(std::optional<QString> caption)
{
    caption_ = std::move(caption);
    // A caption adds a spacing and a caption line to contentHeight, so the size hints change when
    // it appears or goes away.
    updateGeometry();
    update();
}

// At phase 0.5 the scale is 0.6 + 0.75 × 0.5 = 0.975 and the opacity is 0.35.
double ScanningPulseView::ringScale() const { return 0.6 + (1.35 - 0.6) * ringPhase_->value(); }
double ScanningPulseView::ringOpacity() const { return 0.7 * (1.0 - ringPhase_->value()); }

void ScanningPulseView::showEvent(QShowEvent*)
{
    // Every showing starts both motions from their initial values.
    if (frozen_) return;
    // Jumping to 0 first makes each showing begin with the smallest, brightest ring and an
    // unturned arc, rather than where the last loop stopped.
    ringPhase_->jumpTo(0.0);
    rotation_->jumpTo(0.0);
    ringPhase_->repeatForever(0.0, 1.0, Motion::easeOut(kRingPeriod), false);
    rotation_->repeatForever(0.0, 360.0, Motion::linear(kTurnPeriod), false);
}

void ScanningPulseView::hideEvent(QHideEvent*)
{
    // A frozen view keeps its chosen frame even when it is hidden.
    if (frozen_) return;
    ringPhase_->jumpTo(0.0);
    rotation_->jumpTo(0.0);
}

void ScanningPulseView::freezeAt(double seconds)
{
    frozen_ = true;
    // Example: at 2.0 s the ring loop is 0.4 s in, giving progress 0.25, which the same easing
    // curve maps to the phase the running loop would hold; the arc is 0.9 s into its turn, 360 ×
    // 0.9 / 1.1 ≈ 294.5 degrees.
    const double ring = std::fmod(seconds, kRingPeriod) / kRingPeriod;
    ringPhase_->jumpTo(Motion::easeOut(kRingPeriod).curve().valueForProgress(ring));
    rotation_->jumpTo(360.0 * std::fmod(seconds, kTurnPeriod) / kTurnPeriod);
}

double ScanningPulseView::contentHeight() const
{
    double h = kGraphicHeight + kSpacing + QFontMetricsF(statusFont()).height();
    if (caption_) h += kSpacing + QFontMetricsF(captionFont()).height();
    return h;
}

// 400 is only a preferred width; the height adds 40 of margin above and below the content.
QSize ScanningPulseView::sizeHint() const { return {400, static_cast<int>(std::ceil(contentHeight())) + 2 * 40}; }

QSize ScanningPulseView::minimumSizeHint() const
{
    // The minimum is just wide enough for the widest ring, ceil(91.5 × 1.6) = 147, and has no
    // vertical margin.
    return {static_cast<int>(std::ceil(kGraphicWidth)), static_cast<int>(std::ceil(contentHeight()))};
}

void ScanningPulseView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // If the widget is shorter than the content, top goes negative and the block overflows equally
    // at both edges.
    const double top = (height() - contentHeight()) / 2.0;
    const QPointF c(width() / 2.0, top + kGraphicHeight / 2.0);

    // Rings: the second is always 0.25 larger and 0.25 fainter than the first.
    for (int i = 0; i < 2; ++i) {
        const double scale = ringScale() + 0.25 * i;
        const double opacity = ringOpacity() - 0.25 * i;
        // The second ring's opacity, 0.7(1 − phase) − 0.25, reaches zero at a phase of about
        // 0.643, so it is skipped for the rest of each pulse.
        if (opacity <= 0.0) continue;
        p.save();
        p.setOpacity(opacity);
        p.translate(c);
        // Scaling the painter rather than the radius also scales the 1.5 pen, so the rings thicken
        // as they grow.
        p.scale(scale, scale);
        p.setPen(QPen(SystemColors::opacity(accent_, 0.35), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), kRingDiameter / 2.0, kRingDiameter / 2.0);
        p.restore();
    }

    // Arc: 72 % of the circle from angle 0, fading in from its tail, turned by `rotation`.
    {
        p.save();
        p.translate(c);
        p.rotate(rotation_->value());
        const double r = kArcDiameter / 2.0;
        const QRectF box(-r, -r, 2 * r, 2 * r);
        QPainterPath arc;
        arc.arcMoveTo(box, 0);
        // The negative sweep of 259.2 degrees runs clockwise on screen, since Qt counts positive
        // angles counter-clockwise.
        arc.arcTo(box, 0, -360.0 * 0.72);
        // Transparent to full accent once around. The last hundredth turns clear again so the
        // round cap behind the tail (which reaches back past angle 0) does not pick up the full
        // colour from the gradient's seam.
        const QConicalGradient g = ConicGradient::clockwise(
            QPointF(0, 0), 0,
            {{0.0, SystemColors::opacity(accent_, 0.0)}, {0.98, SystemColors::opacity(accent_, 0.98)},
             {0.99, SystemColors::opacity(accent_, 0.0)}, {1.0, SystemColors::opacity(accent_, 0.0)}});
        p.setPen(QPen(QBrush(g), 3, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
        p.restore();
    }

    // Glow.
    {
        QRadialGradient g(c, kGlowDiameter / 2.0);
        g.setColorAt(0.0, SystemColors::opacity(accent_, 0.18));
        g.setColorAt(1.0, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, kGlowDiameter / 2.0, kGlowDiameter / 2.0);
    }

    // The symbol is drawn after the glow so that it sits on top of it.
    Symbols::paint(p, c, icon_, 24, accent_);

    double y = top + kGraphicHeight + kSpacing;
    const double statusH = QFontMetricsF(statusFont()).height();
    status_->paint(p, QRectF(0, y, width(), statusH), Qt::AlignHCenter, statusFont(), ColorPalette::secondaryText());
    y += statusH + kSpacing;
    if (caption_) {
        p.setFont(captionFont());
        p.setPen(SystemColors::opacity(ColorPalette::subtleText(), 0.5));
        p.drawText(QRectF(0, y, width(), QFontMetricsF(captionFont()).height()), Qt::AlignHCenter | Qt::AlignVCenter,
                   *caption_);
    }
}
