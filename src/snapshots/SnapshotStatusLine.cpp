/*
 * Shows or hides a one-line success note. setMessage picks between entering with an animation,
 * repainting in place and leaving with an animation. paintEvent draws a horizontal green band
 * fading from 10% to 4%, a check mark and the elided message. Its height is fixed by the taller of
 * symbol and font plus vertical padding.
 */
#include "snapshots/SnapshotStatusLine.h"

#include "foundation/ColorPalette.h"
#include "kit/AppFonts.h"
#include "kit/SlideFade.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr double kPadH = 16, kPadV = 10, kGap = 8, kSymbolSize = 12;
// Named apart from QWidget::font(), which a bare call inside the widget would reach instead.
QFont messageFont() { return AppFonts::font(12, QFont::Medium); }
// The platform's default animation.
const Motion kMotion = Motion::easeInOut(0.35);
}  // namespace

// Starts hidden, so it takes no layout space until the first non-empty message.
SnapshotStatusLine::SnapshotStatusLine(QWidget* parent) : QWidget(parent) { hide(); }

void SnapshotStatusLine::setMessage(const QString& message)
{
    if (!message.isEmpty()) {
        // Read before show(): only a line that was hidden plays the entry animation, and a new
        // message on a visible line just repaints.
        const bool comes = isHidden();
        message_ = message;
        show();
        update();
        if (comes) SlideFadeEffect::enter(this, kMotion, sizeHint().height());
    } else if (!isHidden()) {
        LeavingPicture::leave(this, kMotion, height());
        hide();
    }
}

QSize SnapshotStatusLine::sizeHint() const
{
    const double h = std::max(Symbols::size(kSymbolSize).height(), QFontMetricsF(messageFont()).height());
    // A 15-pixel font line over a 14-pixel symbol gives ceil(20 + 15) = 35.
    return {400, static_cast<int>(std::ceil(2 * kPadV + h))};
}

void SnapshotStatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, SystemColors::opacity(ColorPalette::success(), 0.10));
    band.setColorAt(1, SystemColors::opacity(ColorPalette::success(), 0.04));
    p.fillRect(rect(), band);
    const double symbol = Symbols::size(kSymbolSize).width();
    Symbols::paint(p, QPointF(kPadH + symbol / 2, height() / 2.0), QStringLiteral("checkmark.circle.fill"), kSymbolSize,
                   ColorPalette::success());
    p.setFont(messageFont());
    p.setPen(ColorPalette::success());
    const double left = kPadH + symbol + kGap;
    // Text starts after padding, symbol and gap, and is elided to the width it is drawn in,
    // leaving 16 free on the right.
    p.drawText(QRectF(left, 0, width() - left - kPadH, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(messageFont()).elidedText(message_, Qt::ElideRight, width() - left - kPadH));
}
