/*
 * Paints a dot and a word whose text and colours follow from the kind and the paused flag. The
 * scale value repaints the widget on every change. pulse() alone picks between pulsing and
 * resting, and it runs when the widget is shown and when the paused flag flips. A completed
 * indicator never pulses: it starts at scale 1 and pulse() returns at once for it.
 */
#include "scanner/ScanStatusIndicator.h"

#include "foundation/ColorPalette.h"
#include "kit/AnimatedValue.h"
#include "kit/AppFonts.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {
constexpr double kDot = 6, kSpacing = 5, kRest = 0.7, kPeak = 1.3, kPulseSeconds = 0.8;
QFont textFont() { return AppFonts::font(10, QFont::Medium); }
}  // namespace

ScanStatusIndicator::ScanStatusIndicator(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind), scale_(new AnimatedValue(kind == Kind::running ? kRest : 1.0, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(scale_, &AnimatedValue::changed, this, qOverload<>(&QWidget::update));
}

void ScanStatusIndicator::showEvent(QShowEvent*)
{
    // Set before pulse(), because pulse() only rests the dot while the widget has not been shown.
    shown_ = true;
    pulse();
}

void ScanStatusIndicator::setPaused(bool paused)
{
    // An unchanged value returns here, so a model refresh that repeats the paused state does not
    // restart the pulse.
    if (paused == paused_) return;
    paused_ = paused;
    pulse();
    // The word changes between "Scanning..." and "Paused", so the width hint changes; the widget's
    // size policy is fixed, and the layout only resizes it after this call.
    updateGeometry();
    update();
}

void ScanStatusIndicator::pulse()
{
    if (kind_ != Kind::running) return;
    if (paused_ || !shown_) scale_->jumpTo(kRest);
    else scale_->repeatForever(kRest, kPeak, Motion::easeInOut(kPulseSeconds), true);
}

QString ScanStatusIndicator::text() const
{
    if (kind_ == Kind::completed) return QString::fromLatin1(kCompleted);
    return QString::fromLatin1(paused_ ? kPaused : kScanning);
}

QColor ScanStatusIndicator::dotColor() const
{
    if (kind_ == Kind::completed) return SystemColors::green();
    return paused_ ? ColorPalette::warning() : ColorPalette::accent();
}

QColor ScanStatusIndicator::textColor() const
{
    if (kind_ == Kind::completed) return SystemColors::opacity(SystemColors::green(), 0.8);
    return paused_ ? ColorPalette::warning() : ColorPalette::secondaryText();
}

double ScanStatusIndicator::dotScale() const { return scale_->value(); }

QSize ScanStatusIndicator::sizeHint() const
{
    const QFontMetricsF fm(textFont());
    // The width is the dot, the gap and the text; the height is the taller of the dot and one
    // line. A text advance of 60.2 gives ceil(6 + 5 + 60.2) = 72.
    return {int(std::ceil(kDot + kSpacing + fm.horizontalAdvance(text()))), int(std::ceil(std::max(kDot, fm.height())))};
}

void ScanStatusIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    // The diameter grows around the dot's centre at x = 3: at the peak scale of 1.3 it is 7.8
    // wide.
    const double d = kDot * dotScale();
    p.setPen(Qt::NoPen);
    p.setBrush(dotColor());
    p.drawEllipse(QRectF(kDot / 2.0 - d / 2.0, cy - d / 2.0, d, d));
    const QFontMetricsF fm(textFont());
    p.setFont(textFont());
    p.setPen(textColor());
    // The baseline is one ascent below the top of a line centred on cy, so the word sits level
    // with the dot.
    p.drawText(QPointF(kDot + kSpacing, cy - fm.height() / 2.0 + fm.ascent()), text());
}
