/*
 * Paints the black view of a screen-cleaning session from two pushed values: the unlock and the
 * hold progress. Each paint fills the widget black, then draws either the faint hint near the
 * bottom or, while progress is above zero, a capsule track with an orange fill and the holding
 * text beneath it. barRect places the track from the same constants and font the paint uses.
 */
#include "cleanmode/ScreenCleanActiveView.h"

#include "kit/AppFonts.h"
#include "kit/Shapes.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {
constexpr double kHintBottom = 24, kHoldingBottom = 40, kHoldingSpacing = 10, kBarHeight = 6;
QFont hintFont() { return AppFonts::font(10); }
QFont holdingFont() { return AppFonts::font(11); }
}  // namespace

ScreenCleanActiveView::ScreenCleanActiveView(QWidget* parent) : QWidget(parent)
{
    // Each paint covers every pixel with black, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ScreenCleanActiveView::setUnlock(const CleaningUnlock& unlock)
{
    unlock_ = unlock;
    update();
}

void ScreenCleanActiveView::setHoldProgress(double progress)
{
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

QString ScreenCleanActiveView::shownText() const { return isHolding() ? kHoldingText : unlock_.blackScreenHint(); }

QRectF ScreenCleanActiveView::barRect() const
{
    if (!isHolding()) return {};
    const double textHeight = QFontMetricsF(holdingFont()).height();
    // The holding text's line ends kHoldingBottom above the bottom edge, and the bar sits
    // kHoldingSpacing above that line.
    const double top = height() - kHoldingBottom - textHeight - kHoldingSpacing - kBarHeight;
    return {(width() - kBarWidth) / 2.0, top, kBarWidth, kBarHeight};
}

void ScreenCleanActiveView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = shownText();
    if (!isHolding()) {
        const QFontMetricsF fm(hintFont());
        p.setFont(hintFont());
        p.setPen(SystemColors::opacity(Qt::white, 0.12));
        p.drawText(QRectF(0, height() - kHintBottom - fm.height(), width(), fm.height()), Qt::AlignCenter, text);
        return;
    }
    const QRectF bar = barRect();
    p.fillPath(Shapes::capsule(bar), SystemColors::opacity(Qt::white, 0.15));
    // Progress is held to 0…1, and a non-zero fill is widened to the bar's height so the capsule
    // stays round: 1% of 220 is 2.2, drawn 6 wide.
    const double filled = bar.width() * std::clamp(progress_, 0.0, 1.0);
    if (filled > 0) p.fillPath(Shapes::capsule(QRectF(bar.topLeft(), QSizeF(std::max(filled, bar.height()), bar.height()))),
                               SystemColors::orange());
    const QFontMetricsF fm(holdingFont());
    p.setFont(holdingFont());
    p.setPen(SystemColors::opacity(Qt::white, 0.5));
    p.drawText(QRectF(0, bar.bottom() + kHoldingSpacing, width(), fm.height()), Qt::AlignCenter, text);
}
