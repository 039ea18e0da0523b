/*
 * Draws a progress card for a running batch: a spinner, an "N of M" status, the byte count and a
 * filled bar. The two texts live in NumericTextRoll objects, and the bar fraction and spinner
 * phase live in AnimatedValue objects; every changed() signal from them schedules a repaint.
 * setProgress decides whether new numbers spring or jump. paintEvent reads the animated values
 * rather than the stored integers, so a repaint mid-spring shows an in-between fill.
 */
#include "kit/OperationProgressBar.h"

#include "foundation/ColorPalette.h"
#include "foundation/FileStyleByteFormatter.h"
#include "kit/AppFonts.h"
#include "kit/ShadowPainter.h"
#include "kit/Shapes.h"
#include "kit/Spinner.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr char16_t kOf[] = u" of ";
constexpr char16_t kEllipsis[] = u"\u2026";
constexpr double kPadH = 14, kPadV = 10, kStackSpacing = 6, kRowSpacing = 6, kBarHeight = 5, kRadius = 10;
// The platform's default spacing between the status and the byte text.
constexpr double kMinGap = 8;
QFont statusFont() { return AppFonts::font(11, QFont::DemiBold); }
QFont bytesFont() { return AppFonts::font(11, QFont::Bold); }
Motion completedSpring() { return Motion::spring(0.35, 0.85); }

QString bytesText(uint64_t bytes)
{
    // The file-style formatter takes a signed count; larger counts are shown at its maximum.
    const auto clamped = static_cast<int64_t>(std::min<uint64_t>(bytes, static_cast<uint64_t>(INT64_MAX)));
    return FileStyleByteFormatter::format(clamped);
}
}  // namespace

OperationProgressBar::OperationProgressBar(const QString& label, int64_t completed, int64_t total,
                                           uint64_t bytesProcessed, const QColor& tint, QWidget* parent)
    : QWidget(parent), label_(label), completed_(completed), total_(total), bytesProcessed_(bytesProcessed),
      tint_(tint), status_(new NumericTextRoll(statusText(label, completed, total), this)),
      bytes_(new NumericTextRoll(bytesText(bytesProcessed), this)),
      fraction_(new AnimatedValue(fraction(completed, total), this)), spin_(new AnimatedValue(0.0, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each change of the four animated parts repaints the card, which is what drives the spinner
    // and the springing bar frame by frame.
    for (QObject* source : {static_cast<QObject*>(status_), static_cast<QObject*>(bytes_),
                            static_cast<QObject*>(fraction_), static_cast<QObject*>(spin_)})
        connect(source, SIGNAL(changed()), this, SLOT(update()));
}

QString OperationProgressBar::statusText(const QString& label, int64_t completed, int64_t total)
{
    // Label "Copying" with 3 and 10 gives "Copying 3 of 10" followed by one ellipsis character.
    return label + QLatin1Char(' ') + QString::number(completed) + QString::fromUtf16(kOf) + QString::number(total) +
           QString::fromUtf16(kEllipsis);
}

double OperationProgressBar::fraction(int64_t completed, int64_t total)
{
    // A total of 0 or less gives 0 instead of dividing; 3 of 4 gives 0.75, and 5 of 4 gives 1.25.
    return total >= 1 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
}

double OperationProgressBar::fillWidth(double areaWidth, int64_t completed, int64_t total)
{
    // Works from the target numbers, unlike paintEvent's animated fraction: 1 of 100 in a 200-wide
    // area gives 2, which is raised to 4.
    return std::max(kMinimumFill, areaWidth * fraction(completed, total));
}

void OperationProgressBar::setProgress(const QString& label, int64_t completed, int64_t total,
                                       uint64_t bytesProcessed)
{
    // The whole view animates changes of `completed`; other changes land at once.
    const bool animate = completed != completed_;
    label_ = label;
    completed_ = completed;
    total_ = total;
    bytesProcessed_ = bytesProcessed;
    const QString status = statusText(label, completed, total);
    const QString bytes = bytesText(bytesProcessed);
    if (animate) {
        status_->setText(status, completedSpring());
        bytes_->setText(bytes, completedSpring());
        fraction_->animateTo(fraction(completed, total), completedSpring());
    } else {
        status_->setTextImmediately(status);
        bytes_->setTextImmediately(bytes);
        fraction_->jumpTo(fraction(completed, total));
    }
    // Text widths feed sizeHint, so the layout measures again after each update.
    updateGeometry();
}

void OperationProgressBar::setTint(const QColor& tint)
{
    tint_ = tint;
    update();
}

void OperationProgressBar::showEvent(QShowEvent*)
{
    // Cycles the spinner phase from 0 to 1 once per Spinner::kPeriod while shown; hiding puts it
    // back to 0.
    spin_->repeatForever(0.0, 1.0, Motion::linear(Spinner::kPeriod), false);
}

void OperationProgressBar::hideEvent(QHideEvent*) { spin_->jumpTo(0.0); }

double OperationProgressBar::rowHeight() const
{
    return std::max({Spinner::side(Spinner::ControlSize::Small), QFontMetricsF(statusFont()).height(),
                     QFontMetricsF(bytesFont()).height()});
}

QSize OperationProgressBar::sizeHint() const
{
    // Wide enough for both texts in full with the gap between them; below this width, paintEvent
    // clips the status.
    const double w = kPadH + Spinner::side(Spinner::ControlSize::Small) + kRowSpacing +
                     status_->width(statusFont()) + kMinGap + bytes_->width(bytesFont()) + kPadH;
    const double h = kPadV + rowHeight() + kStackSpacing + kBarHeight + kPadV;
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

// Shrinks to 68 pixels wide (two paddings plus 40) but keeps the full content height.
QSize OperationProgressBar::minimumSizeHint() const { return {static_cast<int>(2 * kPadH + 40), sizeHint().height()}; }

void OperationProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.fillPath(Shapes::continuousRoundedRect(r, kRadius), SystemColors::opacity(Qt::white, 0.03));
    p.setPen(QPen(SystemColors::opacity(tint_, 0.15), 1));
    p.setBrush(Qt::NoBrush);
    // The outline uses a radius half a pixel smaller than the fill's, on the rectangle strokeRect
    // gives for a 1-pixel pen.
    p.drawPath(Shapes::continuousRoundedRect(Shapes::strokeRect(r, 1), kRadius - 0.5));

    const QRectF inner = r.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    const double rowH = rowHeight();
    const double spinner = Spinner::side(Spinner::ControlSize::Small);
    const double cy = inner.top() + rowH / 2.0;
    Spinner::paint(p, {inner.left() + spinner / 2.0, cy}, Spinner::ControlSize::Small, ColorPalette::secondaryText(),
                   spin_->value());
    const double bytesW = bytes_->width(bytesFont());
    bytes_->paint(p, QRectF(inner.right() - bytesW, inner.top(), bytesW, rowH), Qt::AlignRight, bytesFont(), tint_);
    const double statusX = inner.left() + spinner + kRowSpacing;
    p.save();
    // Bytes are laid out first, so the status can be clipped to stop kMinGap before them; the max
    // with 0 keeps the clip width from going negative when the card is too narrow.
    p.setClipRect(QRectF(statusX, r.top(), std::max(0.0, inner.right() - bytesW - kMinGap - statusX), r.height()));
    status_->paint(p, QRectF(statusX, inner.top(), inner.width(), rowH), Qt::AlignLeft, statusFont(),
                   ColorPalette::primaryText());
    p.restore();

    const QRectF area(inner.left(), inner.top() + rowH + kStackSpacing, inner.width(), kBarHeight);
    p.fillPath(Shapes::capsule(area), SystemColors::opacity(Qt::white, 0.06));
    // Uses the animated fraction, so the fill follows the spring; it is at least kMinimumFill
    // wide, and a fraction above 1 draws past the track.
    const double fillW = std::max(kMinimumFill, area.width() * fraction_->value());
    const QRectF fill(area.left(), area.top(), fillW, kBarHeight);
    const QPainterPath fillShape = Shapes::capsule(fill);
    // A tint glow at 50% sits beneath the fill, and the fill shades from 90% to 60% tint across
    // its own width.
    ShadowPainter::drawShadow(p, fillShape, SystemColors::opacity(tint_, 0.5), 4);
    QLinearGradient g(fill.topLeft(), fill.topRight());
    g.setColorAt(0, SystemColors::opacity(tint_, 0.9));
    g.setColorAt(1, SystemColors::opacity(tint_, 0.6));
    p.fillPath(fillShape, g);
}
